/*
 * Counts the pixels of a bitmap into bins for luminance, red, green, blue and the three colours
 * combined, derives statistics from them and paints warning colours over very bright or very dark
 * pixels. A measurement clears the bins, fills them in one pass over the region, and only then
 * computes maxima, sums, means, deviations and medians, each step resting on the one before. All
 * of it lands in m_Result, which also carries the single-pixel probe. A measurement of the whole
 * bitmap that counted something is copied to m_SavedResult, from which it can be restored later.
 */
#include "panels/KVTCtrlHistogram.h"

#include <algorithm>
#include <cmath>

#include "HubRegistration.h"
#include "panels/KVTCtrlLiveview.h"
#include "panels/LiveViewNotifyCodes.h"
#include "panels/PanelControlIds.h"
#include "session/NotifyListener.h"

namespace {

// Warning colours are kept as red, green, blue whatever the bitmap's layout; PaintPixel does the
// reordering.
constexpr std::uint8_t kDefaultWhiteColour[3] = {255, 0, 0};
constexpr std::uint8_t kDefaultBlackColour[3] = {0, 0, 255};

struct Rgb {
    std::uint32_t r = 0, g = 0, b = 0;
};

// A premultiplied channel restored, in single precision and kept to its low 8 bits; nothing is left of a pixel
// without coverage.
std::uint32_t Unpremultiply(std::uint8_t channel, std::uint8_t alpha)
{
    // Returning early also avoids a division by zero.
    if (alpha == 0)
        return 0;
    const float scale = static_cast<float>(alpha) / 255.0f;
    // Channel 64 under alpha 128 gives 127. A channel above its alpha overshoots and wraps: 200
    // under alpha 128 gives 398, kept as 142, so the result still fits a byte and can index the
    // bins.
    return static_cast<std::uint32_t>(static_cast<float>(channel) / scale) & 0xFFu;
}

Rgb ReadPixel(const std::uint8_t* p, std::uint32_t format)
{
    switch (format) {
    case kHistogramRGB:
    // The padding byte is ignored, so the layouts with and without it read alike.
    case kHistogramRGBX: return {p[0], p[1], p[2]};
    case kHistogramXRGB: return {p[1], p[2], p[3]};
    case kHistogramBGR:
    case kHistogramBGRX: return {p[2], p[1], p[0]};
    case kHistogramXBGR: return {p[3], p[2], p[1]};
    case kHistogramARGBPremultiplied:
        // Alpha comes first in this layout and last in the next, which is why the divisor is p[0]
        // here and p[3] there.
        return {Unpremultiply(p[1], p[0]), Unpremultiply(p[2], p[0]), Unpremultiply(p[3], p[0])};
    case kHistogramBGRAPremultiplied:
        return {Unpremultiply(p[2], p[3]), Unpremultiply(p[1], p[3]), Unpremultiply(p[0], p[3])};
    default: return {};
    }
}

// The colour written in the pixel's own layout; a fourth byte becomes opaque.
void PaintPixel(std::uint8_t* p, std::uint32_t format, const std::uint8_t* colour)
{
    const std::uint8_t r = colour[0], g = colour[1], b = colour[2];
    switch (format) {
    case kHistogramRGB: p[0] = r, p[1] = g, p[2] = b; break;
    case kHistogramXRGB:
    // With alpha at 255 a premultiplied colour equals the plain one, so these layouts need no
    // scaling when painted.
    case kHistogramARGBPremultiplied: p[0] = 255, p[1] = r, p[2] = g, p[3] = b; break;
    case kHistogramRGBX: p[0] = r, p[1] = g, p[2] = b, p[3] = 255; break;
    case kHistogramBGR: p[0] = b, p[1] = g, p[2] = r; break;
    case kHistogramBGRX:
    case kHistogramBGRAPremultiplied: p[0] = b, p[1] = g, p[2] = r, p[3] = 255; break;
    case kHistogramXBGR: p[0] = 255, p[1] = b, p[2] = g, p[3] = r; break;
    default: break;
    }
}

// The weights add up to 10000, so white gives exactly 255 and the result never exceeds a byte.
// Pure red gives 2989 * 255 / 10000 = 76, the fraction dropped.
std::uint32_t Luminance(const Rgb& c) { return (2989u * c.r + 5866u * c.g + 1145u * c.b) / 10000u; }

std::uint64_t LargestInner(const std::uint64_t* bins)
{
    // The first and last levels are left out, so a pile of fully black or fully white pixels does
    // not raise the maximum.
    return *std::max_element(bins + 1, bins + kHistogramLevels - 1);
}

std::uint64_t LevelSum(const std::uint64_t* bins)
{
    std::uint64_t sum = 0;
    for (unsigned i = 0; i < kHistogramLevels; ++i)
        sum += i * bins[i];
    return sum;
}

double SquaredDeviation(const std::uint64_t* bins, double mean)
{
    double sum = 0;
    for (unsigned i = 0; i < kHistogramLevels; ++i)
        sum += static_cast<double>(bins[i]) * (i - mean) * (i - mean);
    return sum;
}

// The first level at which the cumulative count reaches half, with that count; level 0 and no count when none does.
void Median(const std::uint64_t* bins, std::uint64_t half, std::uint64_t* level, std::uint64_t* cumulative)
{
    std::uint64_t sum = 0;
    for (unsigned i = 0; i < kHistogramLevels; ++i) {
        sum += bins[i];
        // With 2 pixels at level 10, 4 at level 20 and 1 at level 30, half of 7 is 3; the count is
        // 2 at level 10 and 6 at level 20, so the median is 20 with a cumulative count of 6.
        if (sum >= half) {
            *level = i;
            *cumulative = sum;
            return;
        }
    }
}

// Every field from the maxima to the medians back to zero.
void ClearStatistics(HistogramData& data)
{
    // The bins and the probe are left as they are; the bins have ClearBins, and a picked pixel
    // outlives a new measurement.
    data.maxima = {};
    data.levelSums = {};
    data.pixelCount = data.runningTotal = 0;
    data.cumulative = {};
    data.means = data.squaredDeviations = data.standardDeviations = {};
    data.medians = {};
}

void ClearBins(HistogramData& data)
{
    for (std::uint64_t* bins : {data.luminance, data.red, data.green, data.blue, data.combined})
        std::fill(bins, bins + kHistogramLevels, 0);
}

void CopyKeepingValid(HistogramData& to, const HistogramData& from)
{
    // The assignment replaces the whole structure, probe colours included, so the target's own
    // valid flag is set aside first and put back after.
    const std::uint8_t valid = to.probe.valid;
    to = from;
    to.probe.valid = valid;
}

}  // namespace

// Gives 0 for an unknown format, which callers take as the sign to read no pixel.
unsigned HistogramBytesPerPixel(std::uint32_t format)
{
    switch (format) {
    case kHistogramRGB:
    case kHistogramBGR: return 3;
    case kHistogramXRGB:
    case kHistogramRGBX:
    case kHistogramBGRX:
    case kHistogramXBGR:
    case kHistogramARGBPremultiplied:
    case kHistogramBGRAPremultiplied: return 4;
    default: return 0;
    }
}

// The warnings start with their default thresholds and colours but switched off. Registering comes
// last, so the hub receives a panel whose warnings are already set up.
KVTCtrlHistogram::KVTCtrlHistogram() : KVTController(PANEL_ID_HISTOGRAM)
{
    ResetWhiteWarn();
    ResetBlackWarn();
    KVTCtrlLiveview::GetInstance()->SetHistogramPanel(this);
}

KVTCtrlHistogram::~KVTCtrlHistogram()
{
    liveview::WithdrawFromHub(this, &KVTCtrlLiveview::GetHistogramPanel, &KVTCtrlLiveview::SetHistogramPanel);
}

// Passes the listed codes to the callback and drops the rest. No measurement starts here; that
// takes a call to CalcHistogram.
void KVTCtrlHistogram::OnNotify(std::uint64_t code, std::uint64_t)
{
    switch (code) {
    case NOTIFY_LIVEVIEW_FRAME:
    case NOTIFY_DISCONNECTED:
    case NOTIFY_IMAGE_CAPTURED:
    case NOTIFY_PROPERTY_WRITTEN:
    case LV_NOTIFY_WHITE_BLACK_WARN_ON:
    case LV_NOTIFY_WHITE_BLACK_WARN_OFF:
    case LV_NOTIFY_HOST_CODE: ReportToCallback(code); break;
    default: break;
    }
}

// Source and destination share stride and format. Only warned pixels are written, so the
// destination must already hold the picture if the others are to show it. Rejected arguments
// return before anything is cleared and leave the previous result standing.
void KVTCtrlHistogram::CalcHistogram(const std::uint8_t* source, std::uint8_t* destination, std::uint64_t width,
                                     std::uint64_t height, std::uint64_t stride, std::uint32_t format,
                                     bool useImageArea)
{
    if (!source || !destination || width == 0 || height == 0 || stride == 0)
        return;
    // An unknown format gives 0, which skips the stride test and the pixel loop; the result then
    // ends up as that of an empty picture. Dividing the stride, rather than multiplying the width,
    // cannot overflow.
    const unsigned bytesPerPixel = HistogramBytesPerPixel(format);
    // A row reaches no further than its stride; a smaller stride would read into the next row and past the end.
    if (bytesPerPixel != 0 && width > stride / bytesPerPixel)
        return;

    float x = 0, y = 0, w = static_cast<float>(width), h = static_cast<float>(height);
    if (useImageArea) {
        // Without a hub or a display rectangle the region stays empty: the last column and row
        // become -1 and no pixel qualifies.
        x = y = w = h = 0;
        KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
        if (!hub || !hub->GetImageDisplayRect(&x, &y, &w, &h, static_cast<float>(width), static_cast<float>(height)))
            x = y = w = h = 0;
    }
    // Both bounds are inclusive. With x = 10 and w = 100 columns 10 to 109 count; with x = 10.5
    // they are 11 to 109.
    const float lastColumn = x + w - 1, lastRow = y + h - 1;

    HistogramData& data = m_Result;
    ClearBins(data);
    ClearStatistics(data);
    if (bytesPerPixel != 0) {
        for (std::uint64_t r = 0; r < height; ++r) {
            const float row = static_cast<float>(r);
            if (row < y || row > lastRow)
                continue;
            const std::uint8_t* in = source + r * stride;
            std::uint8_t* out = destination + r * stride;
            for (std::uint64_t c = 0; c < width; ++c, in += bytesPerPixel, out += bytesPerPixel) {
                const float column = static_cast<float>(c);
                if (column < x || column > lastColumn)
                    continue;
                const Rgb rgb = ReadPixel(in, format);
                const std::uint32_t luminance = Luminance(rgb);
                // Each counted pixel adds one to every one of these four sets, so they share one
                // total, which the statistics below rely on.
                ++data.red[rgb.r];
                ++data.green[rgb.g];
                ++data.blue[rgb.b];
                ++data.luminance[luminance];
                // Both thresholds are inclusive, and white is tested first, so it wins where the
                // two ranges overlap. The pixel has been counted by now, so painting does not
                // alter its own count.
                if (m_WhiteWarn.enabled && luminance >= m_WhiteWarn.threshold)
                    PaintPixel(out, format, m_WhiteWarn.colour);
                else if (m_BlackWarn.enabled && luminance <= m_BlackWarn.threshold)
                    PaintPixel(out, format, m_BlackWarn.colour);
            }
        }
    }
    for (unsigned i = 0; i < kHistogramLevels; ++i)
        data.combined[i] = data.red[i] + data.green[i] + data.blue[i];

    data.maxima.luminance = LargestInner(data.luminance);
    data.maxima.red = LargestInner(data.red);
    data.maxima.green = LargestInner(data.green);
    data.maxima.blue = LargestInner(data.blue);
    // The added 1 keeps the overall maximum above zero even for empty bins, so it can serve as a
    // divisor.
    data.maxima.overall = std::max(
        {data.maxima.luminance, data.maxima.red, data.maxima.green, data.maxima.blue, std::uint64_t{1}});

    data.levelSums.luminance = LevelSum(data.luminance);
    data.levelSums.red = LevelSum(data.red);
    data.levelSums.green = LevelSum(data.green);
    data.levelSums.blue = LevelSum(data.blue);
    data.levelSums.combined = LevelSum(data.combined);
    for (unsigned i = 0; i < kHistogramLevels; ++i)
        data.runningTotal += data.luminance[i];
    // With nothing counted the pixel count is set to 1 while the running total stays 0. Leaving
    // here avoids dividing by zero, keeps the cleared statistics and does not touch the saved
    // result.
    if (data.runningTotal == 0) {
        data.pixelCount = 1;
        return;
    }

    const std::uint64_t n = data.pixelCount = data.runningTotal;
    // The combined bins hold three entries per pixel, hence the threefold count. One pixel of 30,
    // 60, 90 has a combined level sum of 180 and a mean of 60.
    const double count = static_cast<double>(n), count3 = 3.0 * count;
    data.means.luminance = static_cast<double>(data.levelSums.luminance) / count;
    data.means.red = static_cast<double>(data.levelSums.red) / count;
    data.means.green = static_cast<double>(data.levelSums.green) / count;
    data.means.blue = static_cast<double>(data.levelSums.blue) / count;
    data.means.combined = static_cast<double>(data.levelSums.combined) / count3;

    data.squaredDeviations.luminance = SquaredDeviation(data.luminance, data.means.luminance);
    data.squaredDeviations.red = SquaredDeviation(data.red, data.means.red);
    data.squaredDeviations.green = SquaredDeviation(data.green, data.means.green);
    data.squaredDeviations.blue = SquaredDeviation(data.blue, data.means.blue);
    data.squaredDeviations.combined = SquaredDeviation(data.combined, data.means.combined);
    // The divisor is the full count, not one less, so a single pixel gives a deviation of 0 rather
    // than a division by zero.
    data.standardDeviations.luminance = std::sqrt(data.squaredDeviations.luminance / count);
    data.standardDeviations.red = std::sqrt(data.squaredDeviations.red / count);
    data.standardDeviations.green = std::sqrt(data.squaredDeviations.green / count);
    data.standardDeviations.blue = std::sqrt(data.squaredDeviations.blue / count);
    data.standardDeviations.combined = std::sqrt(data.squaredDeviations.combined / count3);

    Median(data.luminance, n / 2, &data.medians.luminance, &data.cumulative.luminance);
    Median(data.red, n / 2, &data.medians.red, &data.cumulative.red);
    Median(data.green, n / 2, &data.medians.green, &data.cumulative.green);
    Median(data.blue, n / 2, &data.medians.blue, &data.cumulative.blue);
    // Half of the threefold count: 5 pixels make 15 entries, and the median is where the seventh
    // is reached.
    Median(data.combined, 3 * n / 2, &data.medians.combined, &data.cumulative.combined);

    // Measuring only the image area leaves the last saved whole-bitmap result in place for
    // RestoreResult.
    if (!useImageArea)
        SaveResult();
}

// A missing bitmap or a position outside it leaves the former probe unchanged. An unknown format
// still yields a valid probe, with all its values zero.
void KVTCtrlHistogram::PickPixel(const std::uint8_t* source, std::uint64_t width, std::uint64_t height,
                                 std::uint64_t stride, std::uint64_t x, std::uint64_t y, std::uint32_t format)
{
    if (!source || width == 0 || height == 0 || x >= width || y >= height)
        return;
    HistogramProbe& probe = m_Result.probe;
    probe = {};
    probe.valid = 1;
    const unsigned bytesPerPixel = HistogramBytesPerPixel(format);
    if (bytesPerPixel == 0)
        return;
    const Rgb rgb = ReadPixel(source + y * stride + x * bytesPerPixel, format);
    probe.red = rgb.r;
    probe.green = rgb.g;
    probe.blue = rgb.b;
    probe.luminance = Luminance(rgb);
    probe.sum = rgb.r + rgb.g + rgb.b;
}

void KVTCtrlHistogram::Clear()
{
    // The probe, the warnings and the saved result survive this.
    ClearBins(m_Result);
    ClearStatistics(m_Result);
}

void KVTCtrlHistogram::SetWhiteWarn(std::uint32_t threshold, const std::uint8_t* colour)
{
    // A threshold beyond the last level or a null colour is ignored as a whole, so an earlier
    // warning stays in force. Otherwise the three colour bytes are copied, and the warning applies
    // from the next CalcHistogram on.
    if (threshold >= kHistogramLevels || !colour)
        return;
    m_WhiteWarn.threshold = threshold;
    std::copy(colour, colour + 3, m_WhiteWarn.colour);
    m_WhiteWarn.enabled = 1;
}

void KVTCtrlHistogram::SetBlackWarn(std::uint32_t threshold, const std::uint8_t* colour)
{
    if (threshold >= kHistogramLevels || !colour)
        return;
    m_BlackWarn.threshold = threshold;
    std::copy(colour, colour + 3, m_BlackWarn.colour);
    m_BlackWarn.enabled = 1;
}

// Resetting also switches the warning off; SetWhiteWarn is what turns it on again.
void KVTCtrlHistogram::ResetWhiteWarn()
{
    m_WhiteWarn.threshold = kDefaultWhiteThreshold;
    std::copy(kDefaultWhiteColour, kDefaultWhiteColour + 3, m_WhiteWarn.colour);
    m_WhiteWarn.enabled = 0;
}

void KVTCtrlHistogram::ResetBlackWarn()
{
    m_BlackWarn.threshold = kDefaultBlackThreshold;
    std::copy(kDefaultBlackColour, kDefaultBlackColour + 3, m_BlackWarn.colour);
    m_BlackWarn.enabled = 0;
}

void KVTCtrlHistogram::SaveResult() { CopyKeepingValid(m_SavedResult, m_Result); }

// The bins and statistics of the last save replace the current ones, while the current probe keeps
// its valid flag.
void KVTCtrlHistogram::RestoreResult() { CopyKeepingValid(m_Result, m_SavedResult); }
