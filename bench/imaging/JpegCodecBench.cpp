// The JPEG codec against libjpeg-turbo with its SIMD code in the same run, at 24 megapixels and at the live view's
// 1024 x 680, on a photo-like picture (sky, textured ground, hard edges, sensor noise): what users do with it.
// All 4:2:0 with the integer DCT and the standard Huffman tables:
// - decoding libjpeg's quality 90 file of the picture to RGB, against libjpeg with fast upsampling (replicated
//   chroma, as ours: the like-for-like mode) and, for information, with its default fancy upsampling; and to
//   YCbCr planes;
// - encoding at quality 90, both sides with libjpeg's quality 90 tables, from YCbCr planes and from the RGB
//   raster (the JPEG Exif writer's road: colour conversion in strips, then the encoder); and from the raster at
//   quality 50 (the standard tables as they stand).
// The operations run in rounds, ours and libjpeg's in turns (which goes first alternates), so that both meet the
// same load of the machine; each round gives the ratio libjpeg time / ours (above 1: ours is faster). Prints the
// median times, the median ratio and the range of the rounds' ratios; a goal is met by the median.
//   bench_imaging_jpeg [WIDTH HEIGHT [ROUNDS]]     (default: both sizes)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LibjpegCodec.h"
#include "PhotoPicture.h"
#include "imaging/CodecPaths.h"
#include "imaging/Exif_CompWriter.h"
#include "imaging/IO_Stream.h"
#include "imaging/Image_Buffers.h"
#include "imaging/JPEG_Encoder.h"
#include "imaging/JPEG_JIFReader.h"

using Clock = std::chrono::steady_clock;
using bench::Bytes;

namespace {

constexpr int kQuality = 90;
volatile int g_sink;

struct Inputs {
    std::vector<std::uint8_t> pixels;
    Image_RGB rgb;                   // over pixels
    std::unique_ptr<Image_YCC> ycc;  // centred 4:2:0 of rgb
    bench::QuantizeTables q90;       // libjpeg's quality 90 tables, in zig-zag order
    Bytes file;                      // libjpeg's quality 90 encoding of rgb, the decoders' input
    ~Inputs() { rgb.detach(); }
};

bool prepare(Inputs& in, int width, int height)
{
    in.pixels = fixtures::photoPicture(width, height);
    if (in.rgb.attach(in.pixels.data(), width, height, Image_RGB::kRGB))
        return false;
    in.ycc.reset(in.rgb.asYCC(2, 2));
    in.q90 = bench::libjpegTables(kQuality);
    in.file = bench::libjpegEncode(nullptr, &in.rgb, kQuality);
    return in.ycc != nullptr;
}

// Our side: the reader, the JIF writer from planes and the JPEG Exif writer from the raster.
class Ours {
public:
    explicit Ours(const Inputs& in) : m_in(in), m_file(in.file), m_size(std::uint32_t(in.file.size()))
    {
        m_out.initialize(std::uint32_t(std::size_t(in.rgb.width()) * in.rgb.height() * 2 + (1 << 20)));
    }

    void decode(bool rgb)
    {
        FileStream stream;
        stream.open(m_file.data(), &m_size, false);
        JPEG_JIFReader reader(stream);
        if (reader.analyze())
            std::exit(3);
        if (rgb) {
            Image_RGB* out = nullptr;
            if (reader.readRGB(out))
                std::exit(3);
            g_sink = out->data()[out->width()];
            delete out;
        } else {
            Image_YCC* out = nullptr;
            if (reader.readYCC(out))
                std::exit(3);
            g_sink = out->y()[out->width()];
            delete out;
        }
    }

    std::uint32_t encodeYCC(const short* luma, const short* chroma)
    {
        m_out.empty();
        JPEG_JIFWriter w(m_out);
        w.open();
        w.addQuantizeTable(0, luma);
        w.addQuantizeTable(1, chroma);
        w.selectQuantizeTable(0, 1, 1);
        w.addHuffmanTable(0x00, JPEG_JIFWriter::defaultHuffmanTableForLumaDC);
        w.addHuffmanTable(0x10, JPEG_JIFWriter::defaultHuffmanTableForLumaAC);
        w.addHuffmanTable(0x01, JPEG_JIFWriter::defaultHuffmanTableForChromaDC);
        w.addHuffmanTable(0x11, JPEG_JIFWriter::defaultHuffmanTableForChromaAC);
        w.selectHuffmanTable(0x00, 0x11, 0x11);
        if (w.writeQuantizeTable() || w.writeHuffmanTable() || w.writeFrame(m_in.ycc.get()) || w.writeScan() ||
            w.writeYCCImage(m_in.ycc.get()) || w.close())
            std::exit(4);
        return m_out.size();
    }

    // Null tables: the writer's defaults, the standard tables as they stand (its scale factor is 1).
    std::uint32_t encodeRGB(const short* luma, const short* chroma)
    {
        m_out.empty();
        Exif_CompWriter w(m_out);
        if (w.open())
            std::exit(4);
        if (luma) {
            w.jifWriter().addQuantizeTable(0, luma);
            w.jifWriter().addQuantizeTable(1, chroma);
            w.jifWriter().addQuantizeTable(2, chroma);
        }
        if (w.setYCCParams(2, 2, 1, nullptr) || w.writeSubfiles() || w.writeRGB(&m_in.rgb) || w.close())
            std::exit(4);
        return m_out.size();
    }

private:
    const Inputs& m_in;
    Bytes m_file;
    std::uint32_t m_size;
    MemoStream m_out;
};

struct Operation {
    const char* name;
    const char* against;  // what libjpeg does in this row
    double goal;          // 0: for information
    std::function<void()> ours, theirs;
};

struct Figures {
    std::vector<double> ours, theirs, ratios;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? NAN : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Seconds per run of f, over reps runs.
double timed(const std::function<void()>& f, int reps)
{
    const auto start = Clock::now();
    for (int i = 0; i < reps; ++i)
        f();
    return std::chrono::duration<double>(Clock::now() - start).count() / reps;
}

double bitsPerPixel(std::size_t bytes, const Inputs& in)
{
    return 8.0 * double(bytes) / (double(in.rgb.width()) * in.rgb.height());
}

bool report(int width, int height, int rounds, int reps)
{
    Inputs in;
    if (!prepare(in, width, height)) {
        std::fprintf(stderr, "cannot build the test picture\n");
        return false;
    }
    Ours ours(in);
    const short* luma = in.q90.luma;
    const short* chroma = in.q90.chroma;
    using bench::Upsampling;
    const std::vector<Operation> operations = {
        {"decode-rgb", "fast upsampling", 1.0, [&] { ours.decode(true); },
         [&] { g_sink = bench::libjpegDecode(in.file, false, Upsampling::Fast); }},
        {"decode-rgb", "fancy upsampling", 0, [&] { ours.decode(true); },
         [&] { g_sink = bench::libjpegDecode(in.file, false, Upsampling::Fancy); }},
        {"decode-ycc", "raw planes", 0.9, [&] { ours.decode(false); },
         [&] { g_sink = bench::libjpegDecode(in.file, true); }},
        {"encode-ycc", "raw planes, q90", 0.8, [&] { g_sink = int(ours.encodeYCC(luma, chroma)); },
         [&] { g_sink = int(bench::libjpegEncode(in.ycc.get(), nullptr, kQuality).size()); }},
        {"encode-rgb", "from RGB, q90", 0.8, [&] { g_sink = int(ours.encodeRGB(luma, chroma)); },
         [&] { g_sink = int(bench::libjpegEncode(nullptr, &in.rgb, kQuality).size()); }},
        {"encode-rgb", "from RGB, q50", 0, [&] { g_sink = int(ours.encodeRGB(nullptr, nullptr)); },
         [&] { g_sink = int(bench::libjpegEncode(nullptr, &in.rgb, 50).size()); }},
    };
    // The sizes at quality 90: the picture is to be as dense as a photograph, about 1.15 to 1.85 bits a pixel.
    const std::size_t oursRGB = ours.encodeRGB(luma, chroma), oursYCC = ours.encodeYCC(luma, chroma);
    const std::size_t theirsYCC = bench::libjpegEncode(in.ycc.get(), nullptr, kQuality).size();
    std::printf("\nJPEG codec, %dx%d (%.1f MP), photo-like picture, 4:2:0, integer DCT; ours with AVX2: %s; %s with "
                "%s\n",
                width, height, double(width) * height / 1e6, imaging::vectorCodec() ? "yes" : "no",
                bench::libjpegVersion(), bench::libjpegSIMD() ? "its SIMD code" : "no SIMD (JSIMD_FORCENONE=1)");
    std::printf("quality 90 with libjpeg's tables on both sides: libjpeg from RGB %.2f bits/pixel (%zu bytes, the "
                "decoders' input), ours %.2f; from planes libjpeg %.2f, ours %.2f\n",
                bitsPerPixel(in.file.size(), in), in.file.size(), bitsPerPixel(oursRGB, in),
                bitsPerPixel(theirsYCC, in), bitsPerPixel(oursYCC, in));
    std::printf("%d rounds, ours and libjpeg in turns, each figure the mean of %d run%s\n", rounds, reps,
                reps == 1 ? "" : "s");

    std::vector<Figures> figures(operations.size());
    for (const Operation& op : operations) {  // warm caches and allocators
        op.ours();
        op.theirs();
    }
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < operations.size(); ++i) {
            const Operation& op = operations[i];
            double o, t;
            if (round % 2) {
                t = timed(op.theirs, reps);
                o = timed(op.ours, reps);
            } else {
                o = timed(op.ours, reps);
                t = timed(op.theirs, reps);
            }
            figures[i].ours.push_back(o);
            figures[i].theirs.push_back(t);
            figures[i].ratios.push_back(t / o);
        }

    std::printf("%-11s %-17s %9s %11s %8s %13s %6s\n", "operation", "libjpeg does", "ours ms", "libjpeg ms", "ratio",
                "range", "goal");
    bool met = true;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const Operation& op = operations[i];
        const Figures& f = figures[i];
        const double ratio = median(f.ratios);
        const auto [low, high] = std::minmax_element(f.ratios.begin(), f.ratios.end());
        char goal[32] = "-";
        if (op.goal > 0) {
            met = met && ratio >= op.goal;
            std::snprintf(goal, sizeof goal, "%.2fx %s", op.goal, ratio >= op.goal ? "met" : "missed");
        }
        std::printf("%-11s %-17s %9.2f %11.2f %7.2fx %5.2f-%5.2fx %s\n", op.name, op.against, median(f.ours) * 1e3,
                    median(f.theirs) * 1e3, ratio, *low, *high, goal);
    }
    return met;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<int, int>> sizes = {{6000, 4000}, {1024, 680}};
    if (argc > 2)
        sizes = {{std::max(16, std::atoi(argv[1])), std::max(16, std::atoi(argv[2]))}};
    if (FILE* load = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, load))
            std::printf("load average at the start: %s", line);
        std::fclose(load);
    }
    bool met = true;
    for (const auto& [width, height] : sizes) {
        // Enough rounds, and runs per figure at the small size, to rise above the timer's and the machine's noise.
        const bool large = double(width) * height > 4e6;
        const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : large ? 11 : 41;
        met = report(width, height, rounds, large ? 1 : 8) && met;
    }
    std::printf("\n(ratios are libjpeg-turbo's time divided by ours: 1.00x or more means ours is at least as fast)\n"
                "goals %s\n",
                met ? "met" : "missed");
    return 0;
}
