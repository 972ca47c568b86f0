#pragma once
// The histogram panel: it measures a decoded live-view frame. It counts luminance, red, green, blue and combined
// histograms over the frame, or over the picture inside the frame's black belts, derives each channel's statistics,
// reads single pixels on request, and paints over- and under-exposure warning colours into a copy of the frame.
//
// It decodes and draws nothing: the live-view hub hands it its codes (a frame at most once a second, while the
// panel is shown), the panel passes them to its host, and the host decodes the frame, calls CalcHistogram with the
// bitmap and the destination copy and draws from the results, which it reads in m_Result. The host also answers
// the warning codes 4097 and 4098 by setting or resetting the warnings. One thread: no locks.
#include <cstdint>

#include "panels/framework/KVTController.h"

// The byte order of a pixel in the bitmaps handed to the panel.
enum HistogramPixelFormat : std::uint32_t {
    kHistogramRGB = 1,                // R, G, B
    kHistogramXRGB = 2,               // ignored, R, G, B
    kHistogramRGBX = 3,               // R, G, B, ignored
    kHistogramBGR = 4,                // B, G, R
    kHistogramBGRX = 5,               // B, G, R, ignored
    kHistogramXBGR = 6,               // ignored, B, G, R
    kHistogramARGBPremultiplied = 7,  // A, R, G, B, each colour multiplied by A
    kHistogramBGRAPremultiplied = 8,  // B, G, R, A, each colour multiplied by A
};

// Bytes per pixel of a layout; 0 for a code that is none.
PANELS_API unsigned HistogramBytesPerPixel(std::uint32_t format);

constexpr unsigned kHistogramLevels = 256;

template <typename T>
struct HistogramChannels {
    T luminance = 0, red = 0, green = 0, blue = 0, combined = 0;
};

// The pixel PickPixel read.
struct HistogramProbe {
    std::uint64_t luminance = 0, red = 0, green = 0, blue = 0;
    std::uint64_t sum = 0;  // red + green + blue
    std::uint8_t valid = 0;
};

// The largest count among levels 1 to 254 of each histogram (0 and 255 are left out); overall is the largest of
// the four and at least 1.
struct HistogramMaxima {
    std::uint64_t luminance = 0, red = 0, green = 0, blue = 0, overall = 0;
};

struct HistogramData {
    std::uint64_t luminance[kHistogramLevels] = {};
    std::uint64_t red[kHistogramLevels] = {};
    std::uint64_t green[kHistogramLevels] = {};
    std::uint64_t blue[kHistogramLevels] = {};
    std::uint64_t combined[kHistogramLevels] = {};  // red + green + blue of each level
    HistogramProbe probe;
    HistogramMaxima maxima;
    HistogramChannels<std::uint64_t> levelSums;   // level x count, summed over the levels
    std::uint64_t pixelCount = 0;                 // the pixels counted, or 1 when none was
    std::uint64_t runningTotal = 0;               // the pixels counted
    HistogramChannels<std::uint64_t> cumulative;  // the cumulative count at the median level
    // The combined histogram's mean and deviation divide by three times the pixel count.
    HistogramChannels<double> means;
    HistogramChannels<double> squaredDeviations;
    HistogramChannels<double> standardDeviations;
    HistogramChannels<std::uint64_t> medians;  // the first level whose cumulative count reaches half the count
};

// A warning: pixels whose luminance is at or beyond the threshold are painted in the colour while it is on.
struct HistogramWarning {
    std::uint32_t threshold = 0;
    std::uint8_t colour[3] = {};  // red, green, blue
    std::uint8_t enabled = 0;
};

class PANELS_API KVTCtrlHistogram : public KVTController {
public:
    static constexpr std::uint32_t kDefaultWhiteThreshold = 250;
    static constexpr std::uint32_t kDefaultBlackThreshold = 5;

    KVTCtrlHistogram();

    // Passes the frame, disconnection, image, warning and host codes to the host; computes nothing.
    void OnNotify(std::uint64_t code, std::uint64_t param) override;

    // Measures a bitmap of width x height pixels, rows stride bytes apart, both source and destination at least
    // height x stride bytes. With useImageArea only the picture inside the black belts counts (the hub's image
    // rectangle in a view of the frame's size). Nothing changes for a null bitmap, a size of 0 or a stride below a
    // row's bytes. A whole-frame measurement that counted a pixel is also kept as the saved result.
    void CalcHistogram(const std::uint8_t* source, std::uint8_t* destination, std::uint64_t width, std::uint64_t height,
                       std::uint64_t stride, std::uint32_t format, bool useImageArea);
    // Reads the pixel at column x, row y into m_Result.probe. Nothing changes for a null bitmap, a size of 0, a pixel
    // outside it or a stride below a row's bytes.
    void PickPixel(const std::uint8_t* source, std::uint64_t width, std::uint64_t height, std::uint64_t stride,
                   std::uint64_t x, std::uint64_t y, std::uint32_t format);
    // Zeroes the histograms and the statistics; the probe stays.
    void Clear();
    // A threshold above 255 or a null colour changes nothing; else the warning is stored and switched on.
    void SetWhiteWarn(std::uint32_t threshold, const std::uint8_t* colour);
    void SetBlackWarn(std::uint32_t threshold, const std::uint8_t* colour);
    // Back to the defaults (250 red, 5 blue), switched off.
    void ResetWhiteWarn();
    void ResetBlackWarn();
    // The current result into the saved one, and back; the probe's valid flag stays where it is. The saved result
    // is all zeros until the first whole-frame measurement.
    void SaveResult();
    void RestoreResult();

    const HistogramWarning& GetWhiteWarn() const { return m_WhiteWarn; }
    const HistogramWarning& GetBlackWarn() const { return m_BlackWarn; }

    // The current results, read by the host.
    HistogramData m_Result;

protected:
    ~KVTCtrlHistogram() override;

private:
    HistogramWarning m_WhiteWarn;
    HistogramWarning m_BlackWarn;
    HistogramData m_SavedResult;
};
