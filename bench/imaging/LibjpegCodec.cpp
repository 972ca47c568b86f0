/*
 * Runs libjpeg as the reference side of the codec benchmark, with settings that match the codec it
 * is compared with: 4:2:0 sampling and the integer DCT. Encoding and decoding each work wholly in
 * memory, either on raw YCbCr planes, which bypass libjpeg's colour conversion and resampling, or
 * on RGB rows. Each call sets up and destroys its own libjpeg object, so no state passes between
 * calls. The quantization tables are handed out separately so that both encoders can use the same
 * ones.
 */
#include "LibjpegCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "imaging/Image_Buffers.h"
#include "imaging/JPEG_Encoder.h"

namespace bench {
namespace {

// libjpeg reports errors by a long jump; the benchmark's inputs are its own, so any error ends the run.
void fail(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    // libjpeg requires that error_exit never returns to it, so the callers need no error checks.
    std::exit(2);
}

}  // namespace

// No picture is compressed: the object exists only so that libjpeg fills in its scaled tables.
// TRUE limits the entries to 1..255, as baseline JPEG needs.
QuantizeTables libjpegTables(int quality)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    err.error_exit = fail;
    jpeg_create_compress(&c);
    c.in_color_space = JCS_RGB;
    c.input_components = 3;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    QuantizeTables t;
    // libjpeg keeps its tables in natural order.
    for (int k = 0; k < 64; ++k) {
        // Reorders to zig-zag: entry k takes the value at the natural position of the k-th
        // coefficient, so k = 2 reads quantval[8], the start of the second row.
        t.luma[k] = short(c.quant_tbl_ptrs[0]->quantval[JPEG_Encoder::zigZag[k]]);
        t.chroma[k] = short(c.quant_tbl_ptrs[1]->quantval[JPEG_Encoder::zigZag[k]]);
    }
    jpeg_destroy_compress(&c);
    return t;
}

// A non-null ycc selects the planes and rgb is ignored; otherwise rgb must be given.
Bytes libjpegEncode(const Image_YCC* ycc, const Image_RGB* rgb, int quality)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    err.error_exit = fail;
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates and grows the output itself; out and size are final
    // only after jpeg_finish_compress.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(ycc ? ycc->width() : rgb->width());
    c.image_height = JDIMENSION(ycc ? ycc->height() : rgb->height());
    c.input_components = 3;
    c.in_color_space = ycc ? JCS_YCbCr : JCS_RGB;
    // Needs in_color_space set beforehand and resets the other parameters, so the quality, raw
    // input, DCT and sampling choices have to follow it.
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
        // Raw input goes in strips of 16 luma and 8 chroma rows. Past the bottom edge the last row
        // is repeated: at height 680 the strip at 672 has rows 672 to 679, then row 679 eight more
        // times.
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
    // Copied before the free, because the buffer came from libjpeg's malloc.
    Bytes file(out, out + size);
    std::free(out);
    return file;
}

// Returns one decoded sample, which gives the caller a result to store. The upsampling choice
// matters only for RGB output.
int libjpegDecode(const Bytes& file, bool raw, Upsampling upsampling)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    err.error_exit = fail;
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), (unsigned long)file.size());
    jpeg_read_header(&d, TRUE);
    // These choices must come after jpeg_read_header, which sets the defaults, and before
    // jpeg_start_decompress, which acts on them.
    d.dct_method = JDCT_ISLOW;
    d.raw_data_out = raw ? TRUE : FALSE;
    d.out_color_space = raw ? JCS_YCbCr : JCS_RGB;
    d.do_fancy_upsampling = upsampling == Upsampling::Fancy ? TRUE : FALSE;
    jpeg_start_decompress(&d);
    const std::size_t w = d.output_width, h = d.output_height;
    int sample = 0;
    if (raw) {
        // Raw output comes in whole 16 x 16 units, so the planes are rounded up: 1024 x 680 gives
        // chroma of 512 x 344 and luma of 1024 x 688.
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
        sample = y[w / 2];
    } else {
        std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[w * h * 3]);
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = pixels.get() + std::size_t(d.output_scanline) * w * 3;
            jpeg_read_scanlines(&d, &row, 1);
        }
        sample = pixels[w];
    }
    // Valid only once all rows have been read, which both branches ensure.
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return sample;
}

// Judges by the environment variable alone: unset, or any value but "1", counts as SIMD in use.
bool libjpegSIMD()
{
    const char* none = std::getenv("JSIMD_FORCENONE");
    return !none || std::strcmp(none, "1") != 0;
}

// Two steps are needed: # does not expand its argument, so BENCH_VALUE expands the version macro
// first and BENCH_TEXT then quotes the result.
#define BENCH_TEXT(x) #x
#define BENCH_VALUE(x) BENCH_TEXT(x)

const char* libjpegVersion()
{
#ifdef LIBJPEG_TURBO_VERSION
    return "libjpeg-turbo " BENCH_VALUE(LIBJPEG_TURBO_VERSION);
#else
    return "libjpeg " BENCH_VALUE(JPEG_LIB_VERSION);
#endif
}

}  // namespace bench
