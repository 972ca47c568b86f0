// The JPEG codec against libjpeg-turbo in the same run, at 24 megapixels and at the live view's 1024 x 680:
// decoding a 4:2:0 file to RGB and to YCbCr planes, encoding 4:2:0 from YCbCr planes and from an RGB raster
// (the JPEG Exif writer's road: colour conversion in strips, then the encoder), all with the integer DCT and
// the standard tables. libjpeg-turbo is measured twice: with its SIMD code, and scalar (JSIMD_FORCENONE=1, in a
// child process, since the library reads the setting once). Prints the best time of each operation and the
// ratios libjpeg-turbo time / ours (above 1: ours is faster); the goals are at least 0.9 of libjpeg-turbo's
// SIMD speed for decoding and 0.8 for encoding.
//   bench_imaging_jpeg [WIDTH HEIGHT [RUNS]]     (default: both sizes)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "imaging/CodecPaths.h"
#include "imaging/Exif_CompWriter.h"
#include "imaging/IO_Stream.h"
#include "imaging/Image_Buffers.h"
#include "imaging/JPEG_Encoder.h"
#include "imaging/JPEG_JIFReader.h"

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using Times = std::map<std::string, double>;

namespace {

constexpr int kDecodeQuality = 90, kEncodeQuality = 50;  // 50: the standard tables as they stand
volatile int g_sink;

template <class F>
double best(int runs, F run)
{
    double fastest = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return fastest;
}

// A picture with smooth areas, edges and fine noise, like a photograph at a glance.
std::unique_ptr<Image_RGB> picture(int width, int height)
{
    auto rgb = std::make_unique<Image_RGB>();
    if (rgb->create(width, height, Image_RGB::kRGB))
        return nullptr;
    unsigned state = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = rgb->row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            state = state * 1103515245u + 12345u;
            const int noise = int((state >> 16) & 15) - 8;
            const double wave = std::sin(x * 0.01) * std::cos(y * 0.013);
            p[0] = std::uint8_t(std::clamp(int(128 + 100 * wave) + noise, 0, 255));
            p[1] = std::uint8_t(std::clamp((x ^ y) % 256 / 2 + 60 + noise, 0, 255));
            p[2] = std::uint8_t(((x / 40 + y / 40) & 1) ? 200 + noise : 40 - noise);
        }
    }
    return rgb;
}

// libjpeg reports errors by a long jump; the benchmark's inputs are its own, so any error ends the run.
void fail(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    std::exit(2);
}

// 4:2:0 with the integer DCT, from YCbCr planes (raw data) or from RGB rows.
Bytes libjpegEncode(const Image_YCC* ycc, const Image_RGB* rgb, int quality)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    err.error_exit = fail;
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(ycc ? ycc->width() : rgb->width());
    c.image_height = JDIMENSION(ycc ? ycc->height() : rgb->height());
    c.input_components = 3;
    c.in_color_space = ycc ? JCS_YCbCr : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    c.raw_data_in = ycc ? TRUE : FALSE;
    c.dct_method = JDCT_ISLOW;
    c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 2;
    for (int i = 1; i < 3; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    if (ycc) {
        JSAMPROW rows[3][16];
        JSAMPARRAY planes[3] = {rows[0], rows[1], rows[2]};
        for (int y = 0; y < ycc->height(); y += 16) {
            for (int r = 0; r < 16; ++r) {
                rows[0][r] = ycc->y() + std::size_t(std::min(y + r, ycc->height() - 1)) * ycc->width();
                if (r < 8) {
                    const std::size_t cr = std::size_t(std::min(y / 2 + r, ycc->chromaHeight() - 1)) *
                                           ycc->chromaWidth();
                    rows[1][r] = ycc->cb() + cr;
                    rows[2][r] = ycc->cr() + cr;
                }
            }
            jpeg_write_raw_data(&c, planes, 16);
        }
    } else {
        while (c.next_scanline < c.image_height) {
            JSAMPROW row = rgb->row(int(c.next_scanline));
            jpeg_write_scanlines(&c, &row, 1);
        }
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes file(out, out + size);
    std::free(out);
    return file;
}

void libjpegDecode(const Bytes& file, bool raw)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    err.error_exit = fail;
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), (unsigned long)file.size());
    jpeg_read_header(&d, TRUE);
    d.dct_method = JDCT_ISLOW;
    d.raw_data_out = raw ? TRUE : FALSE;
    d.out_color_space = raw ? JCS_YCbCr : JCS_RGB;
    jpeg_start_decompress(&d);
    const std::size_t w = d.output_width, h = d.output_height;
    if (raw) {
        const std::size_t cw = (w + 15) / 16 * 8, ch = (h + 15) / 16 * 8;
        std::unique_ptr<std::uint8_t[]> y(new std::uint8_t[cw * 2 * ch * 2]), cb(new std::uint8_t[cw * ch]),
            cr(new std::uint8_t[cw * ch]);
        JSAMPROW rows[3][16];
        JSAMPARRAY planes[3] = {rows[0], rows[1], rows[2]};
        for (std::size_t line = 0; line < h; line += 16) {
            for (int r = 0; r < 16; ++r) {
                rows[0][r] = y.get() + (line + std::size_t(r)) * cw * 2;
                if (r < 8) {
                    rows[1][r] = cb.get() + (line / 2 + std::size_t(r)) * cw;
                    rows[2][r] = cr.get() + (line / 2 + std::size_t(r)) * cw;
                }
            }
            jpeg_read_raw_data(&d, planes, 16);
        }
        g_sink = y[w / 2];
    } else {
        std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[w * h * 3]);
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = pixels.get() + std::size_t(d.output_scanline) * w * 3;
            jpeg_read_scanlines(&d, &row, 1);
        }
        g_sink = pixels[w];
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

struct Inputs {
    std::unique_ptr<Image_RGB> rgb;
    std::unique_ptr<Image_YCC> ycc;  // centred 4:2:0 of rgb
    Bytes file;                      // libjpeg's encoding of ycc
};

Inputs inputs(int width, int height)
{
    Inputs in{picture(width, height), nullptr, {}};
    if (in.rgb)
        in.ycc.reset(in.rgb->asYCC(2, 2));
    if (in.ycc)
        in.file = libjpegEncode(in.ycc.get(), nullptr, kDecodeQuality);
    return in;
}

Times measureLibjpeg(const Inputs& in, int runs)
{
    return {
        {"decode-rgb", best(runs, [&] { libjpegDecode(in.file, false); })},
        {"decode-ycc", best(runs, [&] { libjpegDecode(in.file, true); })},
        {"encode-ycc", best(runs, [&] { g_sink = int(libjpegEncode(in.ycc.get(), nullptr, kEncodeQuality).size()); })},
        {"encode-rgb", best(runs, [&] { g_sink = int(libjpegEncode(nullptr, in.rgb.get(), kEncodeQuality).size()); })},
    };
}

Times measureOurs(const Inputs& in, int runs)
{
    Bytes file = in.file;
    std::uint32_t size = std::uint32_t(file.size());
    auto decode = [&](bool rgb) {
        FileStream stream;
        stream.open(file.data(), &size, false);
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
    };
    MemoStream out;
    out.initialize(std::uint32_t(std::size_t(in.rgb->width()) * in.rgb->height() * 2 + (1 << 20)));
    auto encodeYCC = [&] {
        out.empty();
        JPEG_JIFWriter w(out);
        w.open();
        w.addQuantizeTable(0, JPEG_JIFWriter::defaultQuantizeTableForLuma);
        w.addQuantizeTable(1, JPEG_JIFWriter::defaultQuantizeTableForChroma);
        w.selectQuantizeTable(0, 1, 1);
        w.addHuffmanTable(0x00, JPEG_JIFWriter::defaultHuffmanTableForLumaDC);
        w.addHuffmanTable(0x10, JPEG_JIFWriter::defaultHuffmanTableForLumaAC);
        w.addHuffmanTable(0x01, JPEG_JIFWriter::defaultHuffmanTableForChromaDC);
        w.addHuffmanTable(0x11, JPEG_JIFWriter::defaultHuffmanTableForChromaAC);
        w.selectHuffmanTable(0x00, 0x11, 0x11);
        if (w.writeQuantizeTable() || w.writeHuffmanTable() || w.writeFrame(in.ycc.get()) || w.writeScan() ||
            w.writeYCCImage(in.ycc.get()) || w.close())
            std::exit(4);
        g_sink = int(out.size());
    };
    auto encodeRGB = [&] {
        out.empty();
        Exif_CompWriter w(out);
        if (w.open() || w.setYCCParams(2, 2, 1, nullptr) || w.writeSubfiles() || w.writeRGB(in.rgb.get()) || w.close())
            std::exit(4);
        g_sink = int(out.size());
    };
    return {
        {"decode-rgb", best(runs, [&] { decode(true); })},
        {"decode-ycc", best(runs, [&] { decode(false); })},
        {"encode-ycc", best(runs, encodeYCC)},
        {"encode-rgb", best(runs, encodeRGB)},
    };
}

Times scalarLibjpeg(const char* self, int width, int height, int runs)
{
    Times scalar;
    const std::string command = "JSIMD_FORCENONE=1 '" + std::string(self) + "' --libjpeg-only " +
                                std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(runs);
    if (FILE* p = popen(command.c_str(), "r")) {
        char name[64];
        double seconds;
        while (std::fscanf(p, "%63s %lf", name, &seconds) == 2)
            scalar[name] = seconds;
        pclose(p);
    }
    return scalar;
}

bool report(const char* self, int width, int height, int runs)
{
    const Inputs in = inputs(width, height);
    if (!in.ycc) {
        std::fprintf(stderr, "cannot build the test image\n");
        return false;
    }
    const Times scalar = scalarLibjpeg(self, width, height, runs);
    const Times simd = measureLibjpeg(in, runs);
    const Times ours = measureOurs(in, runs);
    std::printf("\nJPEG codec, %dx%d (%.1f MP), 4:2:0, integer DCT, best of %d; decoding a libjpeg file of quality "
                "%d (%zu bytes), encoding with the standard tables; ours with AVX2: %s\n",
                width, height, double(width) * height / 1e6, runs, kDecodeQuality, in.file.size(),
                imaging::vectorCodec() ? "yes" : "no");
    std::printf("%-11s %10s %14s %12s %14s %12s %6s\n", "operation", "ours ms", "libjpeg scalar", "libjpeg SIMD",
                "scalar/ours", "SIMD/ours", "goal");
    bool met = true;
    for (const char* name : {"decode-rgb", "decode-ycc", "encode-ycc", "encode-rgb"}) {
        const double s = scalar.count(name) ? scalar.at(name) : NAN, v = simd.at(name), o = ours.at(name);
        const double goal = name[0] == 'd' ? 0.9 : 0.8;
        met = met && v / o >= goal;
        std::printf("%-11s %10.2f %14.2f %12.2f %13.2fx %11.2fx %5.2fx %s\n", name, o * 1e3, s * 1e3, v * 1e3, s / o,
                    v / o, goal, v / o >= goal ? "met" : "missed");
    }
    return met;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool child = argc > 1 && std::strcmp(argv[1], "--libjpeg-only") == 0;
    const int first = child ? 2 : 1;
    std::vector<std::pair<int, int>> sizes = {{6000, 4000}, {1024, 680}};
    if (argc > first + 1)
        sizes = {{std::max(16, std::atoi(argv[first])), std::max(16, std::atoi(argv[first + 1]))}};
    // Enough runs for the small size to rise above the timer's and the machine's noise.
    auto runsFor = [&](int width, int height) {
        if (argc > first + 2)
            return std::max(1, std::atoi(argv[first + 2]));
        return double(width) * height > 4e6 ? 5 : 60;
    };
    if (child) {
        const auto [width, height] = sizes.front();
        const Inputs in = inputs(width, height);
        if (!in.ycc)
            return 1;
        for (const auto& [name, seconds] : measureLibjpeg(in, runsFor(width, height)))
            std::printf("%s %.6f\n", name.c_str(), seconds);
        return 0;
    }
    if (FILE* load = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, load))
            std::printf("load average at the start: %s", line);
        std::fclose(load);
    }
    bool met = true;
    for (const auto& [width, height] : sizes)
        met = report(argv[0], width, height, runsFor(width, height)) && met;
    std::printf("\n(ratios are libjpeg-turbo's time divided by ours: 1.00x or more means ours is at least as fast)\n"
                "goals %s\n",
                met ? "met" : "missed");
    return 0;
}
