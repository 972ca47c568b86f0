// The JPEG codec on a 24-megapixel image against libjpeg-turbo in the same run: decoding a 4:2:0 file to RGB
// and to YCbCr planes, and encoding YCbCr planes with the standard tables, all with the integer DCT. libjpeg-turbo
// is measured twice: with its SIMD code, and scalar (JSIMD_FORCENONE=1, in a child process, since the library
// reads the setting once). Prints the best time of each and the ratios against scalar libjpeg-turbo.
//   bench_imaging_jpeg [WIDTH HEIGHT [RUNS]]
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

#include "imaging/IO_Stream.h"
#include "imaging/Image_Buffers.h"
#include "imaging/JPEG_Encoder.h"
#include "imaging/JPEG_JIFReader.h"

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

namespace {

int g_width = 6000, g_height = 4000, g_runs = 3;
volatile int g_sink;

template <class F>
double best(F run)
{
    double fastest = 1e9;
    for (int i = 0; i < g_runs; ++i) {
        const auto start = Clock::now();
        run();
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return fastest;
}

// A picture with smooth areas, edges and fine noise, like a photograph at a glance.
std::unique_ptr<Image_YCC> picture()
{
    Image_RGB rgb;
    if (rgb.create(g_width, g_height, Image_RGB::kRGB))
        return nullptr;
    unsigned state = 12345;
    for (int y = 0; y < g_height; ++y) {
        std::uint8_t* p = rgb.row(y);
        for (int x = 0; x < g_width; ++x, p += 3) {
            state = state * 1103515245u + 12345u;
            const int noise = int((state >> 16) & 15) - 8;
            const double wave = std::sin(x * 0.01) * std::cos(y * 0.013);
            p[0] = std::uint8_t(std::clamp(int(128 + 100 * wave) + noise, 0, 255));
            p[1] = std::uint8_t(std::clamp((x ^ y) % 256 / 2 + 60 + noise, 0, 255));
            p[2] = std::uint8_t(((x / 40 + y / 40) & 1) ? 200 + noise : 40 - noise);
        }
    }
    return std::unique_ptr<Image_YCC>(rgb.asYCC(2, 2));
}

// libjpeg reports errors by a long jump; the benchmark's inputs are its own, so any error ends the run.
void fail(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    std::exit(2);
}

Bytes libjpegEncode(const Image_YCC& image, int quality)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    err.error_exit = fail;
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(image.width());
    c.image_height = JDIMENSION(image.height());
    c.input_components = 3;
    c.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    c.raw_data_in = TRUE;
    c.dct_method = JDCT_ISLOW;
    c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 2;
    for (int i = 1; i < 3; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    JSAMPROW rows[3][16];
    JSAMPARRAY planes[3] = {rows[0], rows[1], rows[2]};
    for (int y = 0; y < image.height(); y += 16) {
        for (int r = 0; r < 16; ++r) {
            rows[0][r] = image.y() + std::size_t(std::min(y + r, image.height() - 1)) * image.width();
            if (r < 8) {
                const std::size_t cr = std::size_t(std::min(y / 2 + r, image.chromaHeight() - 1)) * image.chromaWidth();
                rows[1][r] = image.cb() + cr;
                rows[2][r] = image.cr() + cr;
            }
        }
        jpeg_write_raw_data(&c, planes, 16);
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
    std::unique_ptr<Image_YCC> image;
    Bytes file;
};

Inputs inputs()
{
    Inputs in{picture(), {}};
    if (in.image)
        in.file = libjpegEncode(*in.image, 90);
    return in;
}

std::map<std::string, double> measureLibjpeg(const Inputs& in)
{
    return {
        {"decode-rgb", best([&] { libjpegDecode(in.file, false); })},
        {"decode-ycc", best([&] { libjpegDecode(in.file, true); })},
        {"encode", best([&] { g_sink = int(libjpegEncode(*in.image, 50).size()); })},
    };
}

std::map<std::string, double> measureOurs(const Inputs& in)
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
            g_sink = out->data()[g_width];
            delete out;
        } else {
            Image_YCC* out = nullptr;
            if (reader.readYCC(out))
                std::exit(3);
            g_sink = out->y()[g_width];
            delete out;
        }
    };
    MemoStream out;
    out.initialize(std::uint32_t(in.file.size() * 2 + (1 << 20)));
    auto encode = [&] {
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
        if (w.writeQuantizeTable() || w.writeHuffmanTable() || w.writeFrame(in.image.get()) || w.writeScan() ||
            w.writeYCCImage(in.image.get()) || w.close())
            std::exit(4);
        g_sink = int(out.size());
    };
    return {
        {"decode-rgb", best([&] { decode(true); })},
        {"decode-ycc", best([&] { decode(false); })},
        {"encode", best(encode)},
    };
}

} // namespace

int main(int argc, char** argv)
{
    const bool child = argc > 1 && std::strcmp(argv[1], "--libjpeg-only") == 0;
    const int first = child ? 2 : 1;
    if (argc > first + 1) {
        g_width = std::atoi(argv[first]);
        g_height = std::atoi(argv[first + 1]);
    }
    if (argc > first + 2)
        g_runs = std::max(1, std::atoi(argv[first + 2]));
    // Whole MCUs, as the encoder's whole-image entry point needs.
    g_width = std::max(16, g_width / 16 * 16);
    g_height = std::max(16, g_height / 16 * 16);
    const Inputs in = inputs();
    if (!in.image) {
        std::fprintf(stderr, "cannot build the test image\n");
        return 1;
    }
    if (child) {
        for (const auto& [name, seconds] : measureLibjpeg(in))
            std::printf("%s %.6f\n", name.c_str(), seconds);
        return 0;
    }

    std::map<std::string, double> scalar;
    const std::string command = "JSIMD_FORCENONE=1 '" + std::string(argv[0]) + "' --libjpeg-only " +
                                std::to_string(g_width) + " " + std::to_string(g_height) + " " + std::to_string(g_runs);
    if (FILE* p = popen(command.c_str(), "r")) {
        char name[64];
        double seconds;
        while (std::fscanf(p, "%63s %lf", name, &seconds) == 2)
            scalar[name] = seconds;
        pclose(p);
    }
    const auto simd = measureLibjpeg(in);
    const auto ours = measureOurs(in);
    const double megapixels = double(g_width) * g_height / 1e6;
    std::printf("JPEG codec, %dx%d (%.1f MP), 4:2:0, integer DCT, best of %d (file %zu bytes)\n", g_width, g_height,
                megapixels, g_runs, in.file.size());
    std::printf("%-11s %10s %14s %12s %16s %14s\n", "operation", "ours s", "libjpeg scalar", "libjpeg SIMD",
                "scalar/ours", "SIMD/ours");
    for (const auto& [name, seconds] : ours) {
        const double s = scalar.count(name) ? scalar[name] : NAN;
        const double v = simd.at(name);
        std::printf("%-11s %10.3f %14.3f %12.3f %15.2fx %13.2fx\n", name.c_str(), seconds, s, v, s / seconds,
                    v / seconds);
    }
    std::printf("(a ratio of 1.00x or more means ours is at least as fast)\n");
    return 0;
}
