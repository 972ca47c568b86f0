/*
 * Builds test pictures, encodes them by running the cjpeg command on temporary files, and reads
 * JPEG bytes back through libjpeg. Reading takes one or two passes over the same bytes: the first
 * sizes the component list and fills in dequantised coefficients, and the optional second adds raw
 * sample planes to those same components, so the order matters. Each pass has its own decompressor
 * and error record. A libjpeg error jumps back into the pass that was running, which reports
 * failure so that the caller can release the decompressor and keep the message.
 */
#include "JpegOracle.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <jpeglib.h>

#include "testsupport/TempDir.h"

namespace oracle {

Picture testPicture(int width, int height, unsigned seed)
{
    Picture p{width, height, Bytes(std::size_t(width) * height * 3)};
    // The same seed and size give the same picture; the added 1 keeps seed 0 from starting at
    // state 0.
    unsigned state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            // Five bits of the state, 0 to 31, shifted to -16 to 15.
            const int noise = int((state >> 16) & 31) - 16;
            std::uint8_t* px = &p.rgb[(std::size_t(y) * width + x) * 3];
            // Diagonal steps of 7 x 5 pixel cells: the cell at (0, 0) is bright, (7, 0) is not,
            // and (7, 10) is again, since 1 + 2 divides by 3.
            const bool edge = ((x / 7) + (y / 5)) % 3 == 0;
            px[0] = std::uint8_t(std::clamp(x * 255 / std::max(1, width - 1) + noise, 0, 255));
            px[1] = std::uint8_t(std::clamp(y * 255 / std::max(1, height - 1) - noise, 0, 255));
            px[2] = std::uint8_t(edge ? 230 : 20 + (noise & 15));
        }
    return p;
}

bool haveCjpeg() { return std::system("command -v cjpeg >/dev/null 2>&1") == 0; }

Bytes cjpeg(const Picture& picture, const std::string& options)
{
    testsupport::TempDir dir;
    std::string ppm = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    // Appended with an explicit length because samples may be zero bytes.
    ppm.append(reinterpret_cast<const char*>(picture.rgb.data()), picture.rgb.size());
    testsupport::writeFile(dir.file("in.ppm"), ppm);
    const std::string command = "cjpeg " + options + " -outfile '" + dir.file("out.jpg") + "' '" + dir.file("in.ppm") +
                                "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    const std::string out = testsupport::readFile(dir.file("out.jpg"));
    return Bytes(out.begin(), out.end());
}

namespace {

struct ErrorManager {
    // Must stay the first member: the callbacks cast libjpeg's pointer to it back to the whole
    // record.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int warnings;
};

void onError(j_common_ptr cinfo)
{
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    // libjpeg requires that its error exit never returns to it.
    std::longjmp(e->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level)
{
    // Negative levels are warnings about corrupt data; trace messages, at 0 and above, are
    // dropped.
    if (level < 0)
        ++reinterpret_cast<ErrorManager*>(cinfo->err)->warnings;
}

// The libjpeg calls, kept free of C++ objects with destructors because of the long jump.
bool readCoefficients(const Bytes& jpeg, Decoded& out, ErrorManager& err, jpeg_decompress_struct& cinfo)
{
    // An error in any later libjpeg call resumes here with a nonzero value.
    if (setjmp(err.jump))
        return false;
    jpeg_mem_src(&cinfo, jpeg.data(), (unsigned long)jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
    out.width = int(cinfo.image_width);
    out.height = int(cinfo.image_height);
    out.components.resize(std::size_t(cinfo.num_components));
    for (int c = 0; c < cinfo.num_components; ++c) {
        jpeg_component_info* comp = &cinfo.comp_info[c];
        Component& dst = out.components[std::size_t(c)];
        dst.id = comp->component_id;
        dst.h = comp->h_samp_factor;
        dst.v = comp->v_samp_factor;
        dst.blocksWide = int(comp->width_in_blocks);
        dst.blocksHigh = int(comp->height_in_blocks);
        dst.coefficients.resize(std::size_t(dst.blocksWide) * dst.blocksHigh * 64);
        for (int by = 0; by < dst.blocksHigh; ++by) {
            JBLOCKARRAY row = (*cinfo.mem->access_virt_barray)((j_common_ptr)&cinfo, arrays[c], JDIMENSION(by), 1,
                                                               FALSE);
            for (int bx = 0; bx < dst.blocksWide; ++bx)
                for (int k = 0; k < 64; ++k)
                    dst.coefficients[(std::size_t(by) * dst.blocksWide + bx) * 64 + k] = short(
                        row[0][bx][k] * comp->quant_table->quantval[k]);
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

bool readPlanes(const Bytes& jpeg, Decoded& out, ErrorManager& err, jpeg_decompress_struct& cinfo)
{
    if (setjmp(err.jump))
        return false;
    jpeg_mem_src(&cinfo, jpeg.data(), (unsigned long)jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    // Delivers component samples before upsampling and colour conversion.
    cinfo.raw_data_out = TRUE;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    const int n = cinfo.num_components;
    // Static storage, so a long jump skips no destructor here.
    static JSAMPROW rows[3][32];
    static JSAMPARRAY planes[3];
    static Bytes buffers[3];
    for (int c = 0; c < n; ++c) {
        jpeg_component_info* comp = &cinfo.comp_info[c];
        Component& dst = out.components[std::size_t(c)];
        dst.width = int(comp->downsampled_width);
        dst.height = int(comp->downsampled_height);
        dst.plane.assign(std::size_t(dst.width) * dst.height, 0);
        buffers[c].assign(std::size_t(comp->width_in_blocks + 8) * 8 * 32, 0);
        // 32 rows hold the largest vertical sampling factor, 4, times 8 lines; the extra width
        // takes the padding blocks libjpeg writes beyond the plane.
        for (int r = 0; r < 32; ++r)
            rows[c][r] = buffers[c].data() + std::size_t(r) * (comp->width_in_blocks + 8) * 8;
        planes[c] = rows[c];
    }
    const int linesPerCall = cinfo.max_v_samp_factor * DCTSIZE;
    for (JDIMENSION y = 0; y < cinfo.image_height; y += JDIMENSION(linesPerCall)) {
        jpeg_read_raw_data(&cinfo, planes, JDIMENSION(linesPerCall));
        for (int c = 0; c < n; ++c) {
            Component& dst = out.components[std::size_t(c)];
            const int compRows = cinfo.comp_info[c].v_samp_factor * DCTSIZE;
            // With 4:2:0, y = 16 gives chroma row 16 / 2 * 1 = 8.
            const int top = int(y) / cinfo.max_v_samp_factor * cinfo.comp_info[c].v_samp_factor;
            // The last call also yields padding rows below the plane, which are left out.
            for (int r = 0; r < compRows && top + r < dst.height; ++r)
                std::memcpy(&dst.plane[std::size_t(top + r) * dst.width], rows[c][r], std::size_t(dst.width));
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

Decoded readWithLibjpeg(const Bytes& jpeg, bool planes)
{
    Decoded out;
    for (int pass = 0; pass < (planes ? 2 : 1); ++pass) {
        jpeg_decompress_struct cinfo;
        ErrorManager err{};
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = onError;
        err.pub.emit_message = onMessage;
        jpeg_create_decompress(&cinfo);
        const bool ok = pass == 0 ? readCoefficients(jpeg, out, err, cinfo) : readPlanes(jpeg, out, err, cinfo);
        // Summed over both passes, so damage met in each counts twice.
        out.warnings += err.warnings;
        jpeg_destroy_decompress(&cinfo);
        if (!ok) {
            out.error = err.message;
            return out;
        }
    }
    out.ok = true;
    return out;
}

}  // namespace oracle
