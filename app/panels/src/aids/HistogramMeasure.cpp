// The measurement runs once per live-view frame the host decodes, so its pixel loop is built for the layout at hand:
// the layout is chosen once per bitmap and its reads and paints are inlined, the region becomes a range of whole
// rows and columns before the loop, and each pixel of a group of four counts in a sub-histogram of its own, so that
// a run of one level (a clear sky) does not make every increment wait on the one before it. The 32-bit
// sub-histograms are added into the 64-bit bins before any of their counts could overflow.
#include "panels/aids/HistogramMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "aids/HistogramPixels.h"

namespace {

using histogram::Rgb;

constexpr unsigned kWays = 4;
enum Channel : unsigned { kLuminance, kRed, kGreen, kBlue, kChannels };
// Pixels counted between two flushes at most, so that no 32-bit count passes its limit.
constexpr std::uint64_t kFlushEvery = std::numeric_limits<std::uint32_t>::max();

using CountSet = std::uint32_t[kChannels][kHistogramLevels];

struct SubHistograms {
    CountSet bins[kWays];
    std::uint64_t pending;  // pixels counted since the last flush
};

void Flush(SubHistograms& sub, HistogramData& data)
{
    std::uint64_t* const into[kChannels] = {data.luminance, data.red, data.green, data.blue};
    for (unsigned way = 0; way < kWays; ++way)
        for (unsigned c = 0; c < kChannels; ++c)
            for (unsigned i = 0; i < kHistogramLevels; ++i)
                into[c][i] += sub.bins[way][c][i];
    std::memset(sub.bins, 0, sizeof sub.bins);
    sub.pending = 0;
}

// The indices in [first, end) are counted.
struct Range {
    std::uint64_t first = 0, end = 0;
    bool empty() const { return first >= end; }
};

// The indices below count whose single-precision value v holds from <= v <= to. Both tests change their answer once
// at most as the index grows, so the indices are one run, found by bisection; a NaN bound counts none.
Range CountedRange(std::uint64_t count, float from, float to)
{
    auto firstWhere = [count](auto holds) {
        std::uint64_t lo = 0, hi = count;
        while (lo < hi) {
            const std::uint64_t mid = lo + (hi - lo) / 2;
            if (holds(static_cast<float>(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    return {firstWhere([from](float v) { return from <= v; }), firstWhere([to](float v) { return !(v <= to); })};
}

// The warnings as bounds of the luminance: a warning that is off has a bound no pixel reaches.
struct Warnings {
    std::int64_t whiteFrom, blackTo;
    const std::uint8_t* white;
    const std::uint8_t* black;
    bool any() const { return whiteFrom < std::numeric_limits<std::int64_t>::max() || blackTo >= 0; }
};

template <typename L>
void PaintWarning(std::uint8_t* out, std::uint32_t luminance, const Warnings& warn)
{
    if (luminance >= warn.whiteFrom)
        L::Paint(out, warn.white);
    else if (luminance <= warn.blackTo)
        L::Paint(out, warn.black);
}

// One pixel counted in one set of sub-histograms, and painted.
template <typename L, bool Painting>
inline void CountPixel(const std::uint8_t* in, std::uint8_t* out, CountSet& set, const Warnings& warn)
{
    const Rgb c = L::Read(in);
    const std::uint32_t y = histogram::Luminance(c);
    ++set[kLuminance][y];
    ++set[kRed][c.r];
    ++set[kGreen][c.g];
    ++set[kBlue][c.b];
    if constexpr (Painting)
        PaintWarning<L>(out, y, warn);
}

// n pixels from in on, painted into out. The warnings come by value: the painting stores could reach anything the
// loop reads through a reference, and would have it read again after every pixel.
template <typename L, bool Painting>
void CountRun(const std::uint8_t* in, std::uint8_t* out, std::uint64_t n, SubHistograms& sub, const Warnings warn)
{
    static_assert(kWays == 4);
    constexpr unsigned b = L::kBytes;
    auto& bins = sub.bins;
    std::uint64_t i = 0;
    for (; i + kWays <= n; i += kWays, in += kWays * b, out += kWays * b) {
        CountPixel<L, Painting>(in, out, bins[0], warn);
        CountPixel<L, Painting>(in + b, out + b, bins[1], warn);
        CountPixel<L, Painting>(in + 2 * b, out + 2 * b, bins[2], warn);
        CountPixel<L, Painting>(in + 3 * b, out + 3 * b, bins[3], warn);
    }
    for (; i < n; ++i, in += b, out += b)
        CountPixel<L, Painting>(in, out, bins[0], warn);
    sub.pending += n;
}

template <typename L>
void Count(const std::uint8_t* source, std::uint8_t* destination, std::uint64_t stride, Range rows, Range columns,
           const Warnings& warn, SubHistograms& sub, HistogramData& data)
{
    const bool painting = warn.any();
    for (std::uint64_t r = rows.first; r < rows.end; ++r) {
        const std::uint64_t at = r * stride + columns.first * L::kBytes;
        const std::uint8_t* in = source + at;
        std::uint8_t* out = destination + at;
        for (std::uint64_t left = columns.end - columns.first; left > 0;) {
            const std::uint64_t n = std::min(left, kFlushEvery - sub.pending);
            if (painting)
                CountRun<L, true>(in, out, n, sub, warn);
            else
                CountRun<L, false>(in, out, n, sub, warn);
            in += n * L::kBytes;
            out += n * L::kBytes;
            left -= n;
            if (sub.pending == kFlushEvery)
                Flush(sub, data);
        }
    }
}

std::uint64_t LargestInner(const std::uint64_t* bins)
{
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
        if (sum >= half) {
            *level = i;
            *cumulative = sum;
            return;
        }
    }
}

// Everything the bins give: the combined bins, the maxima, the sums and, when a pixel was counted, the means,
// deviations and medians.
void Derive(HistogramData& data)
{
    for (unsigned i = 0; i < kHistogramLevels; ++i)
        data.combined[i] = data.red[i] + data.green[i] + data.blue[i];

    data.maxima.luminance = LargestInner(data.luminance);
    data.maxima.red = LargestInner(data.red);
    data.maxima.green = LargestInner(data.green);
    data.maxima.blue = LargestInner(data.blue);
    data.maxima.overall = std::max(
        {data.maxima.luminance, data.maxima.red, data.maxima.green, data.maxima.blue, std::uint64_t{1}});

    data.levelSums.luminance = LevelSum(data.luminance);
    data.levelSums.red = LevelSum(data.red);
    data.levelSums.green = LevelSum(data.green);
    data.levelSums.blue = LevelSum(data.blue);
    data.levelSums.combined = LevelSum(data.combined);
    for (unsigned i = 0; i < kHistogramLevels; ++i)
        data.runningTotal += data.luminance[i];
    if (data.runningTotal == 0) {
        data.pixelCount = 1;
        return;
    }

    const std::uint64_t n = data.pixelCount = data.runningTotal;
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
    data.standardDeviations.luminance = std::sqrt(data.squaredDeviations.luminance / count);
    data.standardDeviations.red = std::sqrt(data.squaredDeviations.red / count);
    data.standardDeviations.green = std::sqrt(data.squaredDeviations.green / count);
    data.standardDeviations.blue = std::sqrt(data.squaredDeviations.blue / count);
    data.standardDeviations.combined = std::sqrt(data.squaredDeviations.combined / count3);

    Median(data.luminance, n / 2, &data.medians.luminance, &data.cumulative.luminance);
    Median(data.red, n / 2, &data.medians.red, &data.cumulative.red);
    Median(data.green, n / 2, &data.medians.green, &data.cumulative.green);
    Median(data.blue, n / 2, &data.medians.blue, &data.cumulative.blue);
    Median(data.combined, 3 * n / 2, &data.medians.combined, &data.cumulative.combined);
}

}  // namespace

void ClearHistogram(HistogramData& data)
{
    for (std::uint64_t* bins : {data.luminance, data.red, data.green, data.blue, data.combined})
        std::fill(bins, bins + kHistogramLevels, 0);
    data.maxima = {};
    data.levelSums = {};
    data.pixelCount = data.runningTotal = 0;
    data.cumulative = {};
    data.means = data.squaredDeviations = data.standardDeviations = {};
    data.medians = {};
}

void MeasureHistogram(const std::uint8_t* source, std::uint8_t* destination, std::uint64_t width, std::uint64_t height,
                      std::uint64_t stride, std::uint32_t format, const HistogramRegion& region,
                      const HistogramWarning& white, const HistogramWarning& black, HistogramData& data)
{
    ClearHistogram(data);
    const float lastColumn = region.x + region.w - 1, lastRow = region.y + region.h - 1;
    const Range rows = CountedRange(height, region.y, lastRow);
    const Range columns = CountedRange(width, region.x, lastColumn);
    if (!rows.empty() && !columns.empty()) {
        const Warnings warn{white.enabled ? std::int64_t{white.threshold} : std::numeric_limits<std::int64_t>::max(),
                            black.enabled ? std::int64_t{black.threshold} : -1, white.colour, black.colour};
        SubHistograms sub{};
        histogram::WithHistogramLayout(format, [&](auto layout) {
            Count<decltype(layout)>(source, destination, stride, rows, columns, warn, sub, data);
        });
        Flush(sub, data);
    }
    Derive(data);
}
