// What the histogram costs a user per live-view frame: the panel's measurement (KVTCtrlHistogram::CalcHistogram) of a
// 1024 x 768 R, G, B frame of photo-like content (sky gradient, textured ground, hard edges, a blown-out and a
// crushed patch, sensor noise), whole frame, with the white/black warning off and on, against a plain loop over the
// same pixels (a single-precision region test, a layout switch and four 64-bit increments per pixel); and the panel
// host's whole frame path, the frame's JPEG decoded into the host's reused raster and measured, against the same
// with fresh buffers and copies and the plain loop. Both sides run in turns, in this thread; the figures are thread
// CPU time per frame, median and spread over the rounds. The bins and figures of both sides must be equal: a
// difference is printed and fails the run. Goal: the measurement within 2 ms per frame. The first argument, when
// given, is the number of rounds (default 41).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "HistogramReference.h"
#include "PhotoLikeFrame.h"
#include "PictureDecoder.h"
#include "camsim/ImageFactory.h"
#include "panels/aids/KVTCtrlHistogram.h"
#include "panels/framework/PanelRef.h"
#include "panels/liveview/KVTCtrlLiveview.h"

namespace {

constexpr unsigned kWidth = 1024, kHeight = 768;
constexpr int kFramesPerTurn = 8;
int g_rounds = 41;

double ThreadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Spread {
    double median = 0, low = 0, high = 0;  // the median, the 10th and the 90th percentile
};

Spread Of(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[static_cast<std::size_t>(q * (values.size() - 1) + 0.5)]; };
    return {at(0.5), at(0.1), at(0.9)};
}

// Milliseconds per frame of each side, taken in turns (the order changing each round).
std::pair<Spread, Spread> InTurns(const std::function<void()>& fast, const std::function<void()>& plain)
{
    std::vector<double> a, b;
    for (int round = 0; round < g_rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool first = (side == 0) == (round % 2 == 0);
            const double start = ThreadMs();
            for (int i = 0; i < kFramesPerTurn; ++i)
                first ? fast() : plain();
            (first ? a : b).push_back((ThreadMs() - start) / kFramesPerTurn);
        }
    }
    return {Of(a), Of(b)};
}

bool Same(const HistogramData& x, const HistogramData& y)
{
    for (unsigned i = 0; i < kHistogramLevels; ++i) {
        if (x.luminance[i] != y.luminance[i] || x.red[i] != y.red[i] || x.green[i] != y.green[i] ||
            x.blue[i] != y.blue[i] || x.combined[i] != y.combined[i])
            return false;
    }
    return x.maxima.overall == y.maxima.overall && x.maxima.luminance == y.maxima.luminance &&
           x.pixelCount == y.pixelCount && x.levelSums.combined == y.levelSums.combined &&
           x.means.luminance == y.means.luminance && x.means.combined == y.means.combined &&
           x.standardDeviations.luminance == y.standardDeviations.luminance &&
           x.standardDeviations.combined == y.standardDeviations.combined &&
           x.medians.luminance == y.medians.luminance && x.medians.combined == y.medians.combined;
}

void Print(const char* what, const Spread& fast, const Spread& plain)
{
    std::printf("%s: %.3f ms per frame (%.3f to %.3f) against the plain form's %.3f ms (%.3f to %.3f), %.1f x\n", what,
                fast.median, fast.low, fast.high, plain.median, plain.low, plain.high, plain.median / fast.median);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_rounds = std::clamp(std::atoi(argv[1]), 1, 1000);
    // The panel registers with the live-view hub; a hub without a camera session serves.
    auto hub = RefHolder<KVTCtrlLiveview>::Adopt(new KVTCtrlLiveview());
    auto panel = RefHolder<KVTCtrlHistogram>::Adopt(new KVTCtrlHistogram());
    const std::vector<std::uint8_t> frame = histogramtest::PhotoLikeRgb(kWidth, kHeight, 1);
    const std::uint64_t stride = kWidth * 3;
    const HistogramRegion whole{0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)};
    std::vector<std::uint8_t> fastOut = frame, plainOut = frame;
    HistogramData plain;
    int status = 0;

    for (bool warnings : {false, true}) {
        if (warnings) {
            // The white/black warning as the host switches it on: the defaults' colours at 250 and 5.
            panel->SetWhiteWarn(KVTCtrlHistogram::kDefaultWhiteThreshold, panel->GetWhiteWarn().colour);
            panel->SetBlackWarn(KVTCtrlHistogram::kDefaultBlackThreshold, panel->GetBlackWarn().colour);
        }
        const auto [fast, slow] = InTurns(
            [&] { panel->CalcHistogram(frame.data(), fastOut.data(), kWidth, kHeight, stride, kHistogramRGB, false); },
            [&] {
                plain = histogramtest::PlainHistogram(frame.data(), plainOut.data(), kWidth, kHeight, stride,
                                                      kHistogramRGB, whole, panel->GetWhiteWarn(),
                                                      panel->GetBlackWarn());
            });
        const bool same = Same(panel->m_Result, plain) && fastOut == plainOut;
        Print(warnings ? "measurement, warning on " : "measurement, warning off", fast, slow);
        std::printf("  bins and figures %s (%llu pixels, luminance median %llu)\n",
                    same ? "equal to the plain loop's" : "DIFFER from the plain loop's",
                    static_cast<unsigned long long>(panel->m_Result.runningTotal),
                    static_cast<unsigned long long>(panel->m_Result.medians.luminance));
        status |= same ? 0 : 1;
    }

    // The host's frame: the hub's bytes copied out, decoded, the destination copied from the pixels, measured.
    camsim::RgbImage image{kWidth, kHeight, frame};
    const std::vector<std::uint8_t> jpeg = camsim::encodeJpeg(image, 90);
    std::vector<std::uint8_t> bytes;
    DecodedPicture picture;
    std::vector<std::uint8_t> destination;
    bool decoded = true;
    const auto [reused, fresh] = InTurns(
        [&] {
            bytes.assign(jpeg.begin(), jpeg.end());
            decoded = DecodePictureInto(bytes.data(), bytes.size(), picture) && decoded;
            destination = picture.pixels;
            panel->CalcHistogram(picture.pixels.data(), destination.data(), picture.width, picture.height,
                                 picture.stride, picture.layout, false);
        },
        [&] {
            const std::vector<std::uint8_t> copy(jpeg.begin(), jpeg.end());
            const std::optional<DecodedPicture> made = DecodePicture(copy.data(), copy.size());
            decoded = made && decoded;
            if (!made)
                return;
            std::vector<std::uint8_t> out = made->pixels;
            plain = histogramtest::PlainHistogram(
                made->pixels.data(), out.data(), made->width, made->height, made->stride, made->layout,
                {0, 0, static_cast<float>(made->width), static_cast<float>(made->height)}, panel->GetWhiteWarn(),
                panel->GetBlackWarn());
        });
    const bool same = decoded && Same(panel->m_Result, plain);
    std::printf("host frame path (a %zu-byte JPEG at quality 90):\n", jpeg.size());
    Print("  decoded into the reused raster and measured", reused, fresh);
    std::printf("  bins and figures %s\n", same ? "equal to the plain loop's" : "DIFFER from the plain loop's");
    status |= same ? 0 : 1;

    panel.reset();
    hub.reset();
    return status;
}
