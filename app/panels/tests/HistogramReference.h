/*
 * Turns a bitmap into the expected HistogramData and, where warnings apply, into the expected
 * painted picture. PlainHistogram drives it: PlainRead brings each pixel of the region to red,
 * green and blue, the bins count them, and PlainPaint overwrites the pixel in the destination. The
 * statistics are then worked out from the bins alone, in an order that matters, since means need
 * the sums and deviations need the means. Nothing is kept between calls, and the buffers stay the
 * caller's.
 */
#pragma once
// The histogram measured the plain way, pixel by pixel as the panel's measurement is written down: each pixel
// compared with the region in single precision, read through a switch on its layout, counted straight into the
// 64-bit bins, the warnings painted, then the statistics. The panel's fast measurement must give the same.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "panels/aids/HistogramMeasure.h"
#include "panels/aids/KVTCtrlHistogram.h"

namespace histogramtest {

// Gives red, green, blue in that order for every layout, each from 0 to 255, so the caller can use
// them as bin numbers. A filler byte is skipped, and a layout not listed reads as black.
inline void PlainRead(const std::uint8_t* p, std::uint32_t format, std::uint32_t rgb[3])
{
    // Undoes the multiplication by alpha and drops the fraction: 64 at alpha 128 gives 127.5, so
    // 127. Alpha 0 is answered first, as it would divide by zero. A colour above its alpha wraps
    // instead of stopping at 255: 150 at alpha 100 gives 382, which becomes 126.
    auto restored = [](std::uint8_t c, std::uint8_t a) -> std::uint32_t {
        return a == 0 ? 0u
                      : static_cast<std::uint32_t>(static_cast<float>(c) / (static_cast<float>(a) / 255.0f)) & 0xFFu;
    };
    std::uint32_t r = 0, g = 0, b = 0;
    switch (format) {
    case kHistogramRGB:
    case kHistogramRGBX: r = p[0], g = p[1], b = p[2]; break;
    case kHistogramXRGB: r = p[1], g = p[2], b = p[3]; break;
    case kHistogramBGR:
    case kHistogramBGRX: r = p[2], g = p[1], b = p[0]; break;
    case kHistogramXBGR: r = p[3], g = p[2], b = p[1]; break;
    case kHistogramARGBPremultiplied:
        r = restored(p[1], p[0]), g = restored(p[2], p[0]), b = restored(p[3], p[0]);
        break;
    case kHistogramBGRAPremultiplied:
        r = restored(p[2], p[3]), g = restored(p[1], p[3]), b = restored(p[0], p[3]);
        break;
    default: break;
    }
    rgb[0] = r, rgb[1] = g, rgb[2] = b;
}

// The colour comes as red, green, blue. A fourth byte is set to 255, and at full alpha a
// premultiplied colour equals the plain one, so no scaling is needed. Three-byte layouts write
// three bytes only, or the next pixel would be damaged.
inline void PlainPaint(std::uint8_t* p, std::uint32_t format, const std::uint8_t* c)
{
    switch (format) {
    case kHistogramRGB: p[0] = c[0], p[1] = c[1], p[2] = c[2]; break;
    case kHistogramXRGB:
    case kHistogramARGBPremultiplied: p[0] = 255, p[1] = c[0], p[2] = c[1], p[3] = c[2]; break;
    case kHistogramRGBX: p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255; break;
    case kHistogramBGR: p[0] = c[2], p[1] = c[1], p[2] = c[0]; break;
    case kHistogramBGRX:
    case kHistogramBGRAPremultiplied: p[0] = c[2], p[1] = c[1], p[2] = c[0], p[3] = 255; break;
    case kHistogramXBGR: p[0] = 255, p[1] = c[2], p[2] = c[1], p[3] = c[0]; break;
    default: break;
    }
}

inline HistogramData PlainHistogram(const std::uint8_t* source, std::uint8_t* destination, std::uint64_t width,
                                    std::uint64_t height, std::uint64_t stride, std::uint32_t format,
                                    const HistogramRegion& region, const HistogramWarning& white,
                                    const HistogramWarning& black)
{
    HistogramData d;
    const unsigned bytes = HistogramBytesPerPixel(format);
    // Both ends are included: x 0 and w 4 end at column 3. A width of 0 puts the end before the
    // start, so nothing matches.
    const float lastColumn = region.x + region.w - 1, lastRow = region.y + region.h - 1;
    for (std::uint64_t r = 0; bytes != 0 && r < height; ++r) {
        for (std::uint64_t c = 0; c < width; ++c) {
            const float column = static_cast<float>(c), row = static_cast<float>(r);
            // Written as a negated "inside" because a comparison with NaN is false: such a region
            // skips every pixel, where a test for "outside" would let them all in.
            if (!(region.x <= column && column <= lastColumn && region.y <= row && row <= lastRow))
                continue;
            const std::uint64_t at = r * stride + c * bytes;
            std::uint32_t rgb[3];
            PlainRead(source + at, format, rgb);
            // The weights add up to 10000, so luminance stays within 0 to 255. For (200, 100, 50)
            // the sum is 1241650, which gives 124.
            const std::uint32_t y = (2989u * rgb[0] + 5866u * rgb[1] + 1145u * rgb[2]) / 10000u;
            ++d.red[rgb[0]], ++d.green[rgb[1]], ++d.blue[rgb[2]], ++d.luminance[y];
            if (white.enabled && y >= white.threshold)
                PlainPaint(destination + at, format, white.colour);
            else if (black.enabled && y <= black.threshold)
                PlainPaint(destination + at, format, black.colour);
        }
    }
    std::uint64_t* const bins[5] = {d.luminance, d.red, d.green, d.blue, d.combined};
    for (unsigned i = 0; i < kHistogramLevels; ++i)
        d.combined[i] = d.red[i] + d.green[i] + d.blue[i];
    // The lowest and highest level are left out of each maximum: 900 pixels at level 0 and 40 at
    // level 10 give 40. The overall figure is at least 1.
    std::uint64_t* const maxima[4] = {&d.maxima.luminance, &d.maxima.red, &d.maxima.green, &d.maxima.blue};
    for (unsigned k = 0; k < 4; ++k)
        *maxima[k] = *std::max_element(bins[k] + 1, bins[k] + kHistogramLevels - 1);
    d.maxima.overall = std::max({d.maxima.luminance, d.maxima.red, d.maxima.green, d.maxima.blue, std::uint64_t{1}});
    std::uint64_t* const sums[5] = {&d.levelSums.luminance, &d.levelSums.red, &d.levelSums.green, &d.levelSums.blue,
                                    &d.levelSums.combined};
    for (unsigned k = 0; k < 5; ++k)
        for (unsigned i = 0; i < kHistogramLevels; ++i)
            *sums[k] += i * bins[k][i];
    for (unsigned i = 0; i < kHistogramLevels; ++i)
        d.runningTotal += d.luminance[i];
    // At least 1 even when no pixel was counted, while runningTotal keeps the true 0 and ends the
    // work below.
    d.pixelCount = std::max<std::uint64_t>(d.runningTotal, 1);
    if (d.runningTotal == 0)
        return d;
    double* const means[5] = {&d.means.luminance, &d.means.red, &d.means.green, &d.means.blue, &d.means.combined};
    double* const squares[5] = {&d.squaredDeviations.luminance, &d.squaredDeviations.red, &d.squaredDeviations.green,
                                &d.squaredDeviations.blue, &d.squaredDeviations.combined};
    double* const deviations[5] = {&d.standardDeviations.luminance, &d.standardDeviations.red,
                                   &d.standardDeviations.green, &d.standardDeviations.blue,
                                   &d.standardDeviations.combined};
    std::uint64_t* const medians[5] = {&d.medians.luminance, &d.medians.red, &d.medians.green, &d.medians.blue,
                                       &d.medians.combined};
    std::uint64_t* const cumulative[5] = {&d.cumulative.luminance, &d.cumulative.red, &d.cumulative.green,
                                          &d.cumulative.blue, &d.cumulative.combined};
    for (unsigned k = 0; k < 5; ++k) {
        // The combined histogram counts three levels a pixel.
        const std::uint64_t n = k == 4 ? 3 * d.pixelCount : d.pixelCount;
        *means[k] = static_cast<double>(*sums[k]) / static_cast<double>(n);
        // Taken about the finished mean, from the lowest level up. The exact comparison with the
        // fast measurement depends on this order of additions.
        for (unsigned i = 0; i < kHistogramLevels; ++i)
            *squares[k] += static_cast<double>(bins[k][i]) * (i - *means[k]) * (i - *means[k]);
        *deviations[k] = std::sqrt(*squares[k] / static_cast<double>(n));
        std::uint64_t sum = 0;
        // The median is the first level at which the running count reaches half of n. With 3, 4
        // and 3 pixels at levels 20, 90 and 200, the count is 7 at level 90 and passes 5, so the
        // median is 90 and the cumulative count 7.
        for (unsigned i = 0; i < kHistogramLevels; ++i) {
            sum += bins[k][i];
            if (sum >= n / 2) {
                *medians[k] = i;
                *cumulative[k] = sum;
                break;
            }
        }
    }
    return d;
}

}  // namespace histogramtest
