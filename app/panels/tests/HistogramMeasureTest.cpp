// The histogram's measurement against the plain pixel-by-pixel loop over the same bitmaps: every layout, regions
// whole, partial, fractional and at or beyond the edges, tight and padded strides, widths that leave pixels over
// after groups of four, with the warnings off and on; the bins, every figure and the painted destination must be
// the same. Then the panel's own path over a photo-like frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "AidsTestSupport.h"
#include "HistogramReference.h"
#include "PhotoLikeFrame.h"
#include "panels/aids/HistogramMeasure.h"
#include "panels/aids/KVTCtrlHistogram.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Means, deviations and the other floating-point figures are compared exactly, without a
// tolerance. The fast measurement therefore has to round as the plain loop does, and reordering
// its floating-point additions can be enough to fail here.
void ExpectSame(const HistogramData& fast, const HistogramData& plain, const std::string& what)
{
    // The index in a failure message follows this order: 0 luminance, 1 red, 2 green, 3 blue, 4
    // combined.
    const std::uint64_t* const a[5] = {fast.luminance, fast.red, fast.green, fast.blue, fast.combined};
    const std::uint64_t* const b[5] = {plain.luminance, plain.red, plain.green, plain.blue, plain.combined};
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(std::equal(a[k], a[k] + kHistogramLevels, b[k])) << what << ": histogram " << k;
    EXPECT_EQ(fast.runningTotal, plain.runningTotal) << what;
    EXPECT_EQ(fast.pixelCount, plain.pixelCount) << what;
    // The maxima are separate members, so they are gathered into arrays first. Their fifth figure
    // is the overall maximum, not one of the combined histogram.
    const std::uint64_t maxA[] = {fast.maxima.luminance, fast.maxima.red, fast.maxima.green, fast.maxima.blue,
                                  fast.maxima.overall};
    const std::uint64_t maxB[] = {plain.maxima.luminance, plain.maxima.red, plain.maxima.green, plain.maxima.blue,
                                  plain.maxima.overall};
    EXPECT_TRUE(std::equal(std::begin(maxA), std::end(maxA), maxB)) << what << ": maxima";
    // Generic, because some of these groups hold whole numbers and others doubles under the same
    // five member names.
    auto channels = [&](const char* name, const auto& x, const auto& y) {
        EXPECT_EQ(x.luminance, y.luminance) << what << ": " << name;
        EXPECT_EQ(x.red, y.red) << what << ": " << name;
        EXPECT_EQ(x.green, y.green) << what << ": " << name;
        EXPECT_EQ(x.blue, y.blue) << what << ": " << name;
        EXPECT_EQ(x.combined, y.combined) << what << ": " << name;
    };
    channels("level sums", fast.levelSums, plain.levelSums);
    channels("medians", fast.medians, plain.medians);
    channels("cumulative counts", fast.cumulative, plain.cumulative);
    channels("means", fast.means, plain.means);
    channels("squared deviations", fast.squaredDeviations, plain.squaredDeviations);
    channels("standard deviations", fast.standardDeviations, plain.standardDeviations);
}

// The colour is given as red, green, blue whatever the bitmap's layout; painting puts the bytes in
// the layout's order.
HistogramWarning Warning(std::uint32_t threshold, std::uint8_t r, std::uint8_t g, std::uint8_t b, bool on)
{
    HistogramWarning w;
    w.threshold = threshold;
    w.colour[0] = r, w.colour[1] = g, w.colour[2] = b;
    w.enabled = on ? 1 : 0;
    return w;
}

}  // namespace

TEST(HistogramMeasure, EqualsThePlainLoopOverLayoutsRegionsStridesAndWarnings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Size {
        unsigned width, height;
    };
    // Widths 1 and 3 hold no group of four at all; 5, 7 and 37 leave 1, 3 and 1 pixels over after
    // their groups.
    const Size sizes[] = {{1, 1}, {3, 2}, {5, 4}, {7, 3}, {37, 23}};
    // Each region from the bitmap's width and height.
    struct Region {
        const char* name;
        std::function<HistogramRegion(float w, float h)> of;
    };
    // A column counts when it lies from x to x + w - 1, both included, and rows likewise. The
    // fractional bounds run from 1.5 to 2.7 across and 0.5 to 1.2 down, which leaves column 2 of
    // row 1 alone. Starting before the bitmap, -3.5 to 0.5 across and -2 to 1 down leave column 0
    // of rows 0 and 1. The last three regions select no pixel, so they test the figures of an
    // empty measurement.
    const Region regions[] = {
        {"whole",
         [](float w, float h) {
             return HistogramRegion{0, 0, w, h};
         }},
        {"inner",
         [](float w, float h) {
             return HistogramRegion{w / 4, h * 0.3f, w / 2, h * 0.4f};
         }},
        {"fractional bounds",
         [](float, float) {
             return HistogramRegion{1.5f, 0.5f, 2.2f, 1.7f};
         }},
        {"from before the start",
         [](float, float) {
             return HistogramRegion{-3.5f, -2, 5, 4};
         }},
        {"past the end",
         [](float w, float h) {
             return HistogramRegion{w * 0.6f, h / 2, 2 * w, 2 * h};
         }},
        {"the last column and row",
         [](float w, float h) {
             return HistogramRegion{w - 1, h - 1, 1, 1};
         }},
        {"empty",
         [](float, float) {
             return HistogramRegion{2, 1, 0, 0};
         }},
        {"beyond the bitmap",
         [](float w, float h) {
             return HistogramRegion{w * 1.2f, h * 1.3f, w, h};
         }},
        {"a bound that is no number",
         [nan](float, float) {
             return HistogramRegion{nan, 0, 4, 4};
         }},
    };
    // The closing 0 names no layout. Both measurements have to agree on what they return for it
    // and on leaving the destination alone.
    const std::uint32_t formats[] = {kHistogramRGB,
                                     kHistogramXRGB,
                                     kHistogramRGBX,
                                     kHistogramBGR,
                                     kHistogramBGRX,
                                     kHistogramXBGR,
                                     kHistogramARGBPremultiplied,
                                     kHistogramBGRAPremultiplied,
                                     0};
    // White comes first in each pair, black second. In the third pair a luminance of 150 meets
    // both thresholds. In the last, black at 255 takes every pixel of the region, and white at 0
    // would take them too if its being off were ignored. The colours all differ, so a wrong choice
    // shows in the painted bytes.
    const HistogramWarning warnings[][2] = {
        {Warning(250, 255, 0, 0, false), Warning(5, 0, 0, 255, false)},
        {Warning(180, 1, 2, 3, true), Warning(60, 4, 5, 6, true)},
        {Warning(100, 7, 8, 9, true), Warning(200, 10, 11, 12, true)},  // overlapping: white wins
        {Warning(0, 13, 14, 15, false), Warning(255, 16, 17, 18, true)},
    };
    // A fixed start makes each run measure the same pictures, and counting up gives every size its
    // own.
    std::uint32_t seed = 1;
    for (const Size& size : sizes) {
        const Bytes rgb = histogramtest::PhotoLikeRgb(size.width, size.height, seed++);
        for (std::uint32_t format : formats) {
            // The unknown layout still needs a buffer of some size, so it is laid out with 3 bytes
            // a pixel.
            const unsigned bytes = format ? HistogramBytesPerPixel(format) : 3;
            for (unsigned padding : {0u, 1u, 13u}) {
                // Neither 1 nor 13 is a multiple of 3 or 4, so code that stepped from row to row
                // in whole pixels would go astray. At 37 pixels of 3 bytes a padding of 13 gives
                // 111 + 13 = 124.
                const std::uint64_t stride = std::uint64_t{size.width} * bytes + padding;
                const Bytes source = histogramtest::InLayout(rgb, size.width, size.height, format, stride, seed);
                for (const Region& r : regions) {
                    const HistogramRegion region = r.of(static_cast<float>(size.width),
                                                        static_cast<float>(size.height));
                    for (const auto& warn : warnings) {
                        const std::string what = std::to_string(size.width) + " x " + std::to_string(size.height) +
                                                 ", format " + std::to_string(format) + ", padding " +
                                                 std::to_string(padding) + ", " + r.name + ", warnings " +
                                                 std::to_string(warn[0].enabled) + std::to_string(warn[1].enabled);
                        // Both destinations start as copies of the source, padding included, so
                        // comparing them whole also catches a byte written outside the painted
                        // pixels.
                        Bytes fastOut = source, plainOut = source;
                        HistogramData fast;
                        MeasureHistogram(source.data(), fastOut.data(), size.width, size.height, stride, format, region,
                                         warn[0], warn[1], fast);
                        const HistogramData plain = histogramtest::PlainHistogram(source.data(), plainOut.data(),
                                                                                  size.width, size.height, stride,
                                                                                  format, region, warn[0], warn[1]);
                        ExpectSame(fast, plain, what);
                        EXPECT_EQ(fastOut, plainOut) << what << ": the painted destination";
                        // The loops make 5 * 9 * 3 * 9 * 4 = 4860 combinations, and one mistake
                        // could fail in very many of them. The first failing one, named by its
                        // message, is enough.
                        if (HasFailure())
                            return;
                    }
                }
            }
        }
    }
}

// Adds nothing to WithHub; it gives the panel's test a suite name of its own.
class HistogramPanelFrame : public aidstest::WithHub {};

TEST_F(HistogramPanelFrame, APhotoLikeLiveViewFrameMeasuresAsThePlainLoopAndIsSaved)
{
    auto panel = RefHolder<KVTCtrlHistogram>::Adopt(new KVTCtrlHistogram());
    constexpr unsigned kWidth = 1024, kHeight = 768;
    const Bytes frame = histogramtest::PhotoLikeRgb(kWidth, kHeight, 7);
    // CalcHistogram is given no region, so the plain loop gets the whole frame to match it.
    const HistogramRegion whole{0, 0, kWidth, kHeight};
    // The pass without warnings has to come first: the same panel serves both passes, and the
    // second one switches its warnings on.
    for (bool warnings : {false, true}) {
        if (warnings) {
            // Passing the panel's present colour back leaves it as it is while the warning is set.
            panel->SetWhiteWarn(KVTCtrlHistogram::kDefaultWhiteThreshold, panel->GetWhiteWarn().colour);
            panel->SetBlackWarn(KVTCtrlHistogram::kDefaultBlackThreshold, panel->GetBlackWarn().colour);
        }
        Bytes fastOut = frame, plainOut = frame;
        panel->CalcHistogram(frame.data(), fastOut.data(), kWidth, kHeight, kWidth * 3, kHistogramRGB, false);
        // The plain loop takes the warnings from the panel itself, so both sides work with the
        // same thresholds and colours.
        const HistogramData plain = histogramtest::PlainHistogram(frame.data(), plainOut.data(), kWidth, kHeight,
                                                                  kWidth * 3, kHistogramRGB, whole,
                                                                  panel->GetWhiteWarn(), panel->GetBlackWarn());
        const std::string what = warnings ? "warnings on" : "warnings off";
        ExpectSame(panel->m_Result, plain, what);
        EXPECT_EQ(fastOut, plainOut) << what;
        // Equal destinations alone would also pass if neither side painted anything. This asks for
        // an untouched frame with the warnings off and a changed one with them on.
        EXPECT_NE(fastOut == frame, warnings) << what << ": the blown-out and crushed patches are painted";
        // 1024 * 768 = 786432: each pixel is counted, and counted once.
        EXPECT_EQ(plain.runningTotal, std::uint64_t{kWidth} * kHeight);
        // The whole-frame result is the saved one.
        panel->Clear();
        // With Clear in between, the match below has to come from what this call brings back.
        panel->RestoreResult();
        ExpectSame(panel->m_Result, plain, what + ", restored");
    }
}
