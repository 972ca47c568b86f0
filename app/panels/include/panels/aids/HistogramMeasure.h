#pragma once
// The histogram panel's measurement of one bitmap, apart from the panel: the bins of the pixels inside a region,
// the warning colours painted into the destination copy, and the statistics derived from the bins.
#include <cstdint>

#include "panels/aids/KVTCtrlHistogram.h"
#include "panels/framework/PanelsExport.h"

// The pixel at column c and row r counts when x <= c <= x + w - 1 and y <= r <= y + h - 1, compared in single
// precision.
struct HistogramRegion {
    float x = 0, y = 0, w = 0, h = 0;
};

// Zeroes the five histograms of data and every field from the maxima to the medians; the probe stays.
PANELS_API void ClearHistogram(HistogramData& data);

// Fills the bins of data and every field from the maxima to the medians; the probe stays. The bitmap is the
// caller's to check: both of height rows, stride bytes apart, each row holding width pixels of the format. With a
// format that is none nothing is counted or painted. A pixel whose luminance reaches the white warning's threshold
// is painted white while that warning is on; else one at or below the black threshold black while that one is on.
PANELS_API void MeasureHistogram(const std::uint8_t* source, std::uint8_t* destination, std::uint64_t width,
                                 std::uint64_t height, std::uint64_t stride, std::uint32_t format,
                                 const HistogramRegion& region, const HistogramWarning& white,
                                 const HistogramWarning& black, HistogramData& data);
