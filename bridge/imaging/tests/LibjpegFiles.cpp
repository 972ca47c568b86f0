/*
 * Produces and decodes JPEG files with libjpeg, so that tests can compare the imaging code with an
 * independent implementation. Each libjpeg function follows one pattern: install the error
 * handlers, set the jump target, create the codec object, run it and destroy it. A fatal libjpeg
 * error jumps back to the setjmp branch, which destroys the object and returns an empty vector.
 * jpegSegment works without libjpeg and walks the marker segments by their lengths.
 */
#include "LibjpegFiles.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace oracle {

namespace {

// mgr must stay the first member: libjpeg hands back a pointer to it, and the handlers cast that
// pointer to the whole ErrorTrap.
struct ErrorTrap {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    int warnings = 0;
};

// The handler must not return to libjpeg; the library's default one would end the test process.
void onError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1); }

void onMessage(j_common_ptr info, int level)
{
    // libjpeg uses a negative level for warnings about damaged data and levels from 0 up for trace
    // messages.
    if (level < 0)
        ++reinterpret_cast<ErrorTrap*>(info->err)->warnings;
}

}  // namespace

fixtures::Bytes libjpegEncode(const LibjpegFile& spec)
{
    jpeg_compress_struct c;
    ErrorTrap trap;
    c.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = onError;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&c);
        return {};
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(spec.width);
    c.image_height = JDIMENSION(spec.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, spec.quality, TRUE);
    // Set after jpeg_set_defaults, which would otherwise overwrite the choice.
    c.write_JFIF_header = spec.jfif ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    // libjpeg accepts extra markers between jpeg_start_compress and the first scanline, so the APP
    // segments have to be written here.
    for (const auto& p : spec.app1)
        jpeg_write_marker(&c, JPEG_APP0 + 1, p.data(), unsigned(p.size()));
    for (const auto& p : spec.app2)
        jpeg_write_marker(&c, JPEG_APP0 + 2, p.data(), unsigned(p.size()));
    std::vector<std::uint8_t> row(std::size_t(spec.width) * 3);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < spec.width; ++x) {
            const int y = int(c.next_scanline);
            row[3 * x] = std::uint8_t(x * 5);
            row[3 * x + 1] = std::uint8_t(y * 7);
            row[3 * x + 2] = std::uint8_t((x + y) * 3);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The output pointer and size are final after jpeg_finish_compress. The buffer was allocated
    // by libjpeg, so it is copied and then freed here.
    fixtures::Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

std::vector<std::uint8_t> libjpegDecode(const fixtures::Bytes& jpeg)
{
    jpeg_decompress_struct d;
    ErrorTrap trap;
    d.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = onError;
    trap.mgr.emit_message = onMessage;
    std::vector<std::uint8_t> pixels;
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&d);
        return {};
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    pixels.resize(std::size_t(d.output_width) * d.output_height * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW rows[1] = {&pixels[std::size_t(d.output_scanline) * d.output_width * 3]};
        jpeg_read_scanlines(&d, rows, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    // After a warning libjpeg still delivers pixels, partly made up, so they are not handed out as
    // a reference.
    if (trap.warnings)
        return {};
    return pixels;
}

std::vector<double> libjpegLumaBlockMeans(const fixtures::Bytes& jpeg, int& columns, int& rows)
{
    jpeg_decompress_struct d;
    ErrorTrap trap;
    d.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = onError;
    std::vector<double> means;
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&d);
        return {};
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&d);
    jpeg_component_info& y = d.comp_info[0];
    // An interleaved scan codes whole MCUs: the arrays run to a multiple of the sampling factors.
    columns = int((y.width_in_blocks + y.h_samp_factor - 1) / y.h_samp_factor * y.h_samp_factor);
    rows = int((y.height_in_blocks + y.v_samp_factor - 1) / y.v_samp_factor * y.v_samp_factor);
    const double q = y.quant_table->quantval[0];
    for (int r = 0; r < rows; ++r) {
        JBLOCKARRAY row = (*d.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d), coefficients[0],
                                                       JDIMENSION(r), 1, FALSE);
        // The DC value is 8 times the block mean before the level shift: a coefficient of 10 with
        // quantiser 16 gives 10 x 16 / 8 + 128 = 148.
        for (int c = 0; c < columns; ++c)
            means.push_back(row[0][c][0] * q / 8 + 128);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return means;
}

std::size_t jpegSegment(const fixtures::Bytes& b, std::uint8_t marker)
{
    std::size_t i = 2;
    while (i + 4 <= b.size() && b[i] == 0xFF) {
        if (b[i + 1] == marker)
            return i;
        // The length counts its own two bytes but not the marker, so a segment at 2 with length 16
        // is followed by one at 20.
        i += 2 + (std::size_t(b[i + 2]) << 8 | b[i + 3]);
    }
    return b.size();
}

}  // namespace oracle
