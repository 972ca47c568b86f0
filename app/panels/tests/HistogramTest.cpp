// The histogram panel on bitmaps of the test's own: the bins and statistics, the eight pixel layouts and the
// warning colours painted in each, the thresholds, the saved whole-frame result, the refused bitmaps, the probe,
// the codes it passes on and its registration with the live-view hub.
#include <array>
#include <cmath>

#include "AidsTestSupport.h"
#include "panels/aids/KVTCtrlHistogram.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "session/NotifyListener.h"

using aidstest::CodeLog;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Both arrays are in R, G, B order, the order the warning setters take whatever the bitmap's
// layout. They also equal the panel's default warning colours, which the reset test relies on.
constexpr std::uint8_t kRed[3] = {255, 0, 0}, kBlue[3] = {0, 0, 255};

// Each test gets a new panel on a new fixture, so it starts with both warnings off, their default
// thresholds and no saved result. Within one test the panel keeps its warnings and its saved
// result from one measurement to the next.
class Histogram : public aidstest::WithHub {
protected:
    void SetUp() override
    {
        // The hub comes first, because a panel registers with it as soon as it is made.
        WithHub::SetUp();
        m_panel = RefHolder<KVTCtrlHistogram>::Adopt(new KVTCtrlHistogram());
    }
    void TearDown() override
    {
        // The panel goes before the hub, since it withdraws its registration on the way out. The
        // registration test has already reset this holder, so the call must also work on an empty
        // one.
        m_panel.reset();
        WithHub::TearDown();
    }
    // Measures an R, G, B bitmap of one row; the destination starts as a copy.
    Bytes MeasureRow(const Bytes& rgb, bool imageArea = false)
    {
        // Only pixels that match a warning are written, so starting from a copy lets an unpainted
        // pixel compare equal to its source.
        Bytes destination = rgb;
        // The stride is the whole vector, so the row has no padding. Pass a multiple of three
        // bytes: a remainder would be taken as padding and not counted.
        m_panel->CalcHistogram(rgb.data(), destination.data(), rgb.size() / 3, 1, rgb.size(), kHistogramRGB, imageArea);
        return destination;
    }
    // This refers to the panel's live result and is no copy: the next measurement, pick, restore
    // or clear shows through it.
    const HistogramData& Result() const { return m_panel->m_Result; }

    RefHolder<KVTCtrlHistogram> m_panel;
};

// One pixel of colour r, g, b in a layout; the ignored byte is 0x77, alpha 255.
Bytes Pixel(std::uint32_t format, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    switch (format) {
    case kHistogramRGB: return {r, g, b};
    case kHistogramXRGB: return {0x77, r, g, b};
    case kHistogramRGBX: return {r, g, b, 0x77};
    case kHistogramBGR: return {b, g, r};
    case kHistogramBGRX: return {b, g, r, 0x77};
    case kHistogramXBGR: return {0x77, b, g, r};
    // With alpha 255 the premultiplied and the plain colour are the same, so the expected values
    // hold for these two layouts as well.
    case kHistogramARGBPremultiplied: return {255, r, g, b};
    case kHistogramBGRAPremultiplied: return {b, g, r, 255};
    default: return {r, g, b, 0x77};
    }
}

}  // namespace

TEST_F(Histogram, AWhiteAndABlackPixelGiveTheirBinsMeansAndMediansWithLevels0And255LeftOutOfTheMaxima)
{
    MeasureRow({255, 255, 255, 0, 0, 0});
    const HistogramData& d = Result();
    EXPECT_EQ(d.luminance[255], 1u);
    EXPECT_EQ(d.luminance[0], 1u);
    // The combined histogram takes all three channels of a pixel, so one white pixel adds 3 at
    // level 255 and the level sum below is 3 x 255 = 765.
    EXPECT_EQ(d.combined[255], 3u);
    EXPECT_EQ(d.combined[0], 3u);
    EXPECT_EQ(d.maxima.luminance + d.maxima.red + d.maxima.green + d.maxima.blue, 0u);
    // The overall maximum stays at 1 even though each channel's maximum is 0; a measurement that
    // counts no pixel gives 1 too.
    EXPECT_EQ(d.maxima.overall, 1u);
    EXPECT_EQ(d.pixelCount, 2u);
    EXPECT_EQ(d.runningTotal, 2u);
    EXPECT_EQ(d.levelSums.luminance, 255u);
    EXPECT_EQ(d.levelSums.combined, 765u);
    EXPECT_DOUBLE_EQ(d.means.luminance, 127.5);
    EXPECT_DOUBLE_EQ(d.means.combined, 127.5);
    // The variance is divided by the number of samples: both pixels lie 127.5 from the mean, which
    // gives 127.5. Dividing by one less would give about 180.3 for the luminance.
    EXPECT_DOUBLE_EQ(d.standardDeviations.luminance, 127.5);
    EXPECT_DOUBLE_EQ(d.standardDeviations.combined, 127.5);
    EXPECT_EQ(d.medians.luminance, 0u) << "half of 2 is reached at level 0";
    // The cumulative count belongs to the median level: 1 of the 2 pixels, not the total.
    EXPECT_EQ(d.cumulative.luminance, 1u);
    EXPECT_EQ(d.medians.combined, 0u) << "half of 6 is reached at level 0";
    EXPECT_EQ(d.cumulative.combined, 3u);

    // A grey ramp: every inner level counts in the maxima, and the median is the first level reaching half.
    Bytes ramp;
    // Six pixels with a level sum of 280. Half of six is 3, which the three pixels at level 10
    // reach by themselves.
    for (std::uint8_t level : {10, 10, 10, 20, 30, 200})
        ramp.insert(ramp.end(), {level, level, level});
    MeasureRow(ramp);
    EXPECT_EQ(Result().maxima.luminance, 3u);
    // The combined histogram has 9 entries at level 10, yet the overall maximum is 3: it is taken
    // from the single channels and the luminance.
    EXPECT_EQ(Result().maxima.overall, 3u);
    EXPECT_EQ(Result().medians.luminance, 10u);
    EXPECT_EQ(Result().medians.red, 10u);
    EXPECT_DOUBLE_EQ(Result().means.green, 280.0 / 6);
}

TEST_F(Histogram, EachLayoutIsReadAndPaintedInItsOwnByteOrderAndAFourthBytePaintedOpaque)
{
    // Three different values, so that any two swapped channels show in the painted bytes.
    const std::uint8_t colour[3] = {1, 2, 3};
    m_panel->SetWhiteWarn(250, colour);
    struct Case {
        std::uint32_t format;
        Bytes painted;  // the white pixel after the measurement
    };
    const Case cases[] = {
        {kHistogramRGB, {1, 2, 3}},
        {kHistogramXRGB, {255, 1, 2, 3}},
        {kHistogramRGBX, {1, 2, 3, 255}},
        {kHistogramBGR, {3, 2, 1}},
        {kHistogramBGRX, {3, 2, 1, 255}},
        {kHistogramXBGR, {255, 3, 2, 1}},
        {kHistogramARGBPremultiplied, {255, 1, 2, 3}},
        {kHistogramBGRAPremultiplied, {3, 2, 1, 255}},
    };
    for (const Case& c : cases) {
        // Two pixels (white, then 10/20/30) and three bytes of row padding.
        Bytes row = Pixel(c.format, 255, 255, 255);
        const Bytes second = Pixel(c.format, 10, 20, 30);
        row.insert(row.end(), second.begin(), second.end());
        row.insert(row.end(), {0xAA, 0xAA, 0xAA});
        Bytes destination = row;
        // The stride is two pixels plus the padding, 9 or 11 bytes, so the width and not the
        // stride must decide where the row's pixels end.
        m_panel->CalcHistogram(row.data(), destination.data(), 2, 1, row.size(), c.format, false);
        const std::size_t bpp = second.size();
        EXPECT_EQ(Bytes(destination.begin(), destination.begin() + bpp), c.painted) << "format " << c.format;
        EXPECT_EQ(Bytes(destination.begin() + bpp, destination.end()), Bytes(row.begin() + bpp, row.end()))
            << "format " << c.format << ": the other pixel and the padding stay";
        // The levels 10, 20 and 30 tell the channels apart: reading blue first as red would put
        // the second pixel in red[30].
        EXPECT_EQ(Result().red[255] + Result().red[10], 2u) << "format " << c.format;
        EXPECT_EQ(Result().green[20], 1u) << "format " << c.format;
        EXPECT_EQ(Result().blue[30], 1u) << "format " << c.format;
        // The weighted sum is 29890 + 117320 + 34350 = 181560, and the integer division gives
        // level 18. That is far below the threshold of 250, so this pixel stays unpainted.
        EXPECT_EQ(Result().luminance[(2989 * 10 + 5866 * 20 + 1145 * 30) / 10000], 1u) << "format " << c.format;
    }
    // A code that is no layout counts and paints nothing.
    for (std::uint32_t format : {0u, 9u}) {
        // Eight bytes hold two pixels of either three or four bytes, and they are white with the
        // warning still on, so any painting would show.
        Bytes row(8, 255), destination = row;
        m_panel->CalcHistogram(row.data(), destination.data(), 2, 1, row.size(), format, false);
        EXPECT_EQ(destination, row);
        EXPECT_EQ(Result().runningTotal, 0u);
        // The pixel count is 1 although nothing was counted; the running total is the value that
        // tells an empty measurement.
        EXPECT_EQ(Result().pixelCount, 1u);
    }
}

TEST_F(Histogram, ThresholdsCountInclusivelyAndTheWhiteWarningWinsWhereBothMatch)
{
    m_panel->SetWhiteWarn(250, kRed);
    m_panel->SetBlackWarn(5, kBlue);
    // A grey pixel's luminance is its level.
    struct Case {
        std::uint8_t level;
        const std::uint8_t* painted;  // null: left as it was
    };
    // Each threshold is tested on its own level and on the neighbour just outside it: 250 and 249,
    // 5 and 6.
    const Case defaults[] = {{255, kRed}, {250, kRed}, {249, nullptr}, {6, nullptr}, {5, kBlue}, {0, kBlue}};
    for (const Case& c : defaults) {
        // The luminance weights 2989, 5866 and 1145 add up to 10000, so equal channels keep their
        // level exactly.
        const Bytes out = MeasureRow({c.level, c.level, c.level});
        const Bytes expected = c.painted ? Bytes(c.painted, c.painted + 3) : Bytes{c.level, c.level, c.level};
        EXPECT_EQ(out, expected) << "level " << int(c.level);
    }
    // With code 4 the same colours are written blue first.
    Bytes bgr = {255, 255, 255, 0, 0, 0}, destination = bgr;
    m_panel->CalcHistogram(bgr.data(), destination.data(), 2, 1, 6, kHistogramBGR, false);
    EXPECT_EQ(destination, (Bytes{0, 0, 255, 255, 0, 0}));

    // The thresholds now overlap: every level from 100 to 200 matches both warnings.
    m_panel->SetWhiteWarn(100, kRed);
    m_panel->SetBlackWarn(200, kBlue);
    EXPECT_EQ(MeasureRow({150, 150, 150}), Bytes(kRed, kRed + 3)) << "both match: white";
}

TEST_F(Histogram, AWarningIsSetOnlyWithAThresholdBelow256AndAColourAndResetToItsDefaults)
{
    // A copy, taken before any setter runs: a warning has its threshold and colour even while it
    // is off.
    const HistogramWarning before = m_panel->GetWhiteWarn();
    EXPECT_EQ(before.threshold, 250u);
    EXPECT_EQ(Bytes(before.colour, before.colour + 3), Bytes(kRed, kRed + 3));
    EXPECT_FALSE(before.enabled);
    EXPECT_EQ(m_panel->GetBlackWarn().threshold, 5u);
    EXPECT_EQ(Bytes(m_panel->GetBlackWarn().colour, m_panel->GetBlackWarn().colour + 3), Bytes(kBlue, kBlue + 3));

    const std::uint8_t green[3] = {0, 255, 0};
    // 256 is the first threshold refused. A refused call must leave the threshold as it was and
    // must not turn the warning on.
    m_panel->SetWhiteWarn(256, green);
    m_panel->SetWhiteWarn(200, nullptr);
    m_panel->SetBlackWarn(256, green);
    EXPECT_EQ(m_panel->GetWhiteWarn().threshold, 250u);
    EXPECT_FALSE(m_panel->GetWhiteWarn().enabled);
    EXPECT_FALSE(m_panel->GetBlackWarn().enabled);

    // The ends of the range, 255 and 0, are valid; a black threshold of 0 does not mean "unset".
    m_panel->SetWhiteWarn(255, green);
    m_panel->SetBlackWarn(0, green);
    EXPECT_TRUE(m_panel->GetWhiteWarn().enabled && m_panel->GetBlackWarn().enabled);
    // The default red has 0 in this channel, so 255 shows that the new colour was taken.
    EXPECT_EQ(m_panel->GetWhiteWarn().colour[1], 255);
    m_panel->ResetWhiteWarn();
    m_panel->ResetBlackWarn();
    EXPECT_EQ(m_panel->GetWhiteWarn().threshold, 250u);
    EXPECT_EQ(m_panel->GetWhiteWarn().colour[0], 255);
    EXPECT_EQ(m_panel->GetBlackWarn().threshold, 5u);
    EXPECT_FALSE(m_panel->GetWhiteWarn().enabled || m_panel->GetBlackWarn().enabled);
}

TEST_F(Histogram, PremultipliedColoursAreRestoredAndAPixelWithoutCoverageCountsAtLevel0)
{
    for (std::uint32_t format : {kHistogramARGBPremultiplied, kHistogramBGRAPremultiplied}) {
        const bool argb = format == kHistogramARGBPremultiplied;
        // Alpha 0 with colour in it, then alpha 128 with every channel 100.
        Bytes row = argb ? Bytes{0, 50, 60, 70, 128, 100, 100, 100} : Bytes{70, 60, 50, 0, 100, 100, 100, 128};
        Bytes destination = row;
        m_panel->CalcHistogram(row.data(), destination.data(), 2, 1, row.size(), format, false);
        // The bytes 50, 60 and 70 under alpha 0 are ignored, so the pixel is counted as black and
        // not left out.
        EXPECT_EQ(Result().red[0], 1u) << format;
        EXPECT_EQ(Result().green[0], 1u) << format;
        EXPECT_EQ(Result().blue[0], 1u) << format;
        // 100 x 255 / 128 = 199.2, counted at level 199.
        EXPECT_EQ(Result().red[199], 1u) << format;
        EXPECT_EQ(Result().blue[199], 1u) << format;
    }
}

TEST_F(Histogram, OnlyAWholeFrameResultIsSavedAndRestoringBeforeAnyGivesZeros)
{
    // Before any whole-frame result the saved one is all zeros.
    m_panel->PickPixel(std::array<std::uint8_t, 3>{1, 2, 3}.data(), 1, 1, 3, 0, 0, kHistogramRGB);
    // The pick has just put red 1 into the live probe, so the zero below comes from the restore.
    m_panel->RestoreResult();
    EXPECT_EQ(Result().probe.red, 0u);
    EXPECT_EQ(Result().runningTotal, 0u);
    EXPECT_EQ(Result().red[10], 0u);
    // A saved result that was never filled has pixel count 0, while a measurement that counts
    // nothing leaves 1.
    EXPECT_EQ(Result().pixelCount, 0u);

    MeasureRow({10, 10, 10, 10, 10, 10, 200, 200, 200});
    EXPECT_EQ(Result().maxima.luminance, 2u);
    // The hub knows no picture rectangle without a camera: the image-area form counts nothing.
    MeasureRow({60, 60, 60}, true);
    EXPECT_EQ(Result().runningTotal, 0u);
    EXPECT_EQ(Result().pixelCount, 1u);
    EXPECT_EQ(Result().maxima.overall, 1u);
    EXPECT_EQ(Result().luminance[60], 0u);
    EXPECT_DOUBLE_EQ(Result().means.luminance, 0);

    // Another pick changes the live probe after the save, so the restore has something to undo.
    m_panel->PickPixel(std::array<std::uint8_t, 3>{1, 2, 3}.data(), 1, 1, 3, 0, 0, kHistogramRGB);
    m_panel->RestoreResult();
    EXPECT_EQ(Result().runningTotal, 3u);
    EXPECT_EQ(Result().luminance[10], 2u);
    EXPECT_EQ(Result().maxima.luminance, 2u) << "each channel's maximum comes back";
    EXPECT_EQ(Result().maxima.red, 2u);
    EXPECT_EQ(Result().probe.red, 0u) << "the probe comes back as saved";
    EXPECT_EQ(Result().probe.valid, 1) << "but its valid flag stays";

    m_panel->Clear();
    EXPECT_EQ(Result().luminance[10], 0u);
    EXPECT_EQ(Result().runningTotal, 0u);
    EXPECT_EQ(Result().probe.valid, 1);
}

TEST_F(Histogram, ABitmapWithoutPixelsOrWithAStrideShorterThanItsRowsChangesNothing)
{
    // The marker for the refused calls: red[10] is 1 now, and an accepted measurement of the white
    // bitmap would make it 0.
    MeasureRow({10, 20, 30});
    Bytes bitmap(4 * 3 * 2, 255), destination = bitmap;
    const std::uint8_t colour[3] = {9, 9, 9};
    // With threshold 0 every pixel matches, so an accepted call would also show in the
    // destination.
    m_panel->SetWhiteWarn(0, colour);
    struct Case {
        const std::uint8_t* source;
        std::uint8_t* destination;
        std::uint64_t width, height, stride;
    };
    const Case refused[] = {
        {bitmap.data(), destination.data(), 4, 2, 11},  // a row of 12 bytes
        {nullptr, destination.data(), 4, 2, 12},
        {bitmap.data(), nullptr, 4, 2, 12},
        {bitmap.data(), destination.data(), 0, 2, 12},
        {bitmap.data(), destination.data(), 4, 0, 12},
        {bitmap.data(), destination.data(), 4, 2, 0},
        {bitmap.data(), destination.data(), UINT64_MAX / 2, 1, 12},  // width x 3 beyond any stride
    };
    for (const Case& c : refused) {
        m_panel->CalcHistogram(c.source, c.destination, c.width, c.height, c.stride, kHistogramRGB, false);
        EXPECT_EQ(Result().red[10], 1u) << c.width << "x" << c.height << " stride " << c.stride;
        EXPECT_EQ(destination, bitmap);
    }
    // The same bitmap with its true stride of 12 is accepted, which shows that the calls above
    // failed through their arguments alone.
    m_panel->CalcHistogram(bitmap.data(), destination.data(), 4, 2, 12, kHistogramRGB, false);
    EXPECT_EQ(Result().red[255], 8u);
    EXPECT_EQ(destination, Bytes(destination.size(), 9));
}

TEST_F(Histogram, APickedPixelIsReadInItsLayoutAndOnlyInsideTheBitmapWithRowsOfItsStride)
{
    const Bytes bitmap = {0, 0, 0, 0, 0, 0, /* row 1 */ 0, 0, 0, 30, 20, 10};
    // Row 1, column 1 starts at byte 1 x 6 + 1 x 3 = 9, and the bytes 30, 20, 10 there are blue,
    // green, red.
    m_panel->PickPixel(bitmap.data(), 2, 2, 6, 1, 1, kHistogramBGR);
    // A copy, so the later picks do not change the values checked here.
    HistogramProbe probe = Result().probe;
    EXPECT_EQ(probe.valid, 1);
    EXPECT_EQ(probe.red, 10u);
    EXPECT_EQ(probe.green, 20u);
    EXPECT_EQ(probe.blue, 30u);
    EXPECT_EQ(probe.sum, 60u);
    EXPECT_EQ(probe.luminance, (2989u * 10 + 5866u * 20 + 1145u * 30) / 10000);

    // Positions count from 0, so 2 is the first one outside in both directions. Past the end of
    // row 0 the bytes of row 1 follow, so a check of the buffer's size alone would not catch that
    // case.
    m_panel->PickPixel(bitmap.data(), 2, 2, 6, 2, 0, kHistogramBGR);
    m_panel->PickPixel(bitmap.data(), 2, 2, 6, 0, 2, kHistogramBGR);
    m_panel->PickPixel(nullptr, 2, 2, 6, 0, 0, kHistogramBGR);
    EXPECT_EQ(Result().probe.red, 10u) << "outside: unchanged";
    // A stride shorter than a row's 6 bytes is refused, as the measurement refuses it: rows would overlap, and the
    // last row would reach past a bitmap of height x stride bytes.
    m_panel->PickPixel(bitmap.data(), 2, 2, 5, 1, 1, kHistogramBGR);
    m_panel->PickPixel(bitmap.data(), 2, 2, 0, 1, 1, kHistogramBGR);
    EXPECT_EQ(Result().probe.red, 10u) << "a stride below a row's bytes: unchanged";
    // An unknown layout is handled differently from a refused position or stride: it replaces the
    // old probe instead of keeping it.
    m_panel->PickPixel(bitmap.data(), 2, 2, 6, 1, 1, 0);
    EXPECT_EQ(Result().probe.valid, 1);
    EXPECT_EQ(Result().probe.red + Result().probe.sum, 0u) << "no layout: a valid probe of zeros";
}

TEST_F(Histogram, PassesOnlyItsCodesToItsHostAndWithdrawsFromTheHubWhenItGoes)
{
    CodeLog reports;
    reports.Listen(m_panel.get());
    const std::uint64_t codes[] = {NOTIFY_LIVEVIEW_FRAME,
                                   NOTIFY_DISCONNECTED,
                                   NOTIFY_CONNECTED,
                                   NOTIFY_CAMERA_SETTINGS_CHANGED,
                                   NOTIFY_IMAGE_CAPTURED,
                                   NOTIFY_PROPERTY_WRITTEN,
                                   LV_NOTIFY_OVERLAY_ALPHA,
                                   LV_NOTIFY_WHITE_BLACK_WARN_ON,
                                   LV_NOTIFY_WHITE_BLACK_WARN_OFF,
                                   LV_NOTIFY_LIVEVIEW_STARTED,
                                   LV_NOTIFY_HOST_CODE};
    for (std::uint64_t code : codes)
        m_panel->OnNotify(code, 0);
    // Seven of the eleven codes come through, in the order they were sent. They are written as
    // numbers, so a changed value of a constant fails here too.
    EXPECT_EQ(reports.codes, (std::vector<long>{3, 7, 102, 103, 4097, 4098, 32769}));

    EXPECT_EQ(m_hub->GetHistogramPanel(), m_panel.get());
    // The hub holds one histogram panel, and the newest one made takes the place of the earlier.
    auto other = RefHolder<KVTCtrlHistogram>::Adopt(new KVTCtrlHistogram());
    EXPECT_EQ(m_hub->GetHistogramPanel(), other.get());
    // The older panel goes while the newer one is registered; clearing the hub's entry without
    // comparing it would drop the newer panel.
    m_panel.reset();
    EXPECT_EQ(m_hub->GetHistogramPanel(), other.get()) << "only its own registration is withdrawn";
    other.reset();
    EXPECT_EQ(m_hub->GetHistogramPanel(), nullptr);
}
