/*
 * Produces TIFF files with libtiff and hands TIFF bytes back to libtiff or the tiffinfo tool, so
 * tests can compare results. Files travel as byte vectors, but libtiff is used by path here, so
 * each round trip goes through a file in a TempDir local to the call. RGB files from
 * writeWithLibtiff and rasters from testImage share the testPixels pattern and can be compared
 * byte for byte. The state that outlives a call is libtiff's process-wide warning handler, which
 * libtiffRGB and libtiffGPSText replace and do not restore.
 */
#include "TiffOracle.h"

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "testsupport/TempDir.h"

namespace oracle {

namespace {

fixtures::Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return fixtures::Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream's destructor flushes and closes the file on return, so callers can open the path with
// libtiff straight away.
void writeBytes(const std::string& path, const fixtures::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void quiet(const char*, const char*, va_list) {}

}  // namespace

std::vector<std::uint8_t> testPixels(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> p(std::size_t(width) * height * 3);
    // The i / 7 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte 256
    // is 9472 + 36, which is 36 modulo 256. A row or strip read from the wrong place therefore
    // tends to show up as a difference.
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = std::uint8_t(i * 37 + i / 7);
    return p;
}

std::unique_ptr<Image_RGB> testImage(int w, int h, int seed)
{
    auto image = std::make_unique<Image_RGB>();
    image->create(w, h, Image_RGB::kRGB);
    const std::vector<std::uint8_t> pixels = testPixels(std::uint32_t(w), std::uint32_t(h));
    // The sum wraps modulo 256, so a pixel byte of 250 with seed 10 becomes 4.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            image->row(y)[x] = std::uint8_t(pixels[std::size_t(y) * w * 3 + x] + seed);
    return image;
}

std::vector<std::uint8_t> pixelsOf(const Image_RGB& image)
{
    std::vector<std::uint8_t> out;
    // Asks for each row's pointer separately, so the result is tightly packed and does not depend
    // on how the rows are spaced in memory.
    for (int y = 0; y < image.height(); ++y)
        out.insert(out.end(), image.row(y), image.row(y) + image.width() * 3);
    return out;
}

fixtures::Bytes writeWithLibtiff(const LibtiffImage& spec)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("in.tif");
    // The second letter of the mode fixes the file's byte order, b for big-endian and l for
    // little-endian, whatever the host uses.
    TIFF* tif = TIFFOpen(path.c_str(), spec.bigEndian ? "wb" : "wl");
    if (!tif)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, spec.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, spec.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, spec.compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, spec.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (spec.withResolution) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 72.0);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 72.0);
    }
    if (spec.ycc) {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, spec.h, spec.v);
        // Each data unit holds h * v luma bytes and two chroma bytes. The divisions drop
        // remainders, so the width must be a multiple of h, and the rows in each strip a multiple
        // of v. With the defaults (10 x 7, 4 rows per strip, h 2, v 1) a full strip is 4 * 5 * 4 =
        // 80 bytes, and there are two strips.
        const std::uint32_t unitRows = spec.rowsPerStrip / spec.v;
        const std::uint32_t stripBytes = unitRows * (spec.width / spec.h) * (spec.h * spec.v + 2);
        const std::uint32_t strips = (spec.height + spec.rowsPerStrip - 1) / spec.rowsPerStrip;
        for (std::uint32_t s = 0; s < strips; ++s) {
            // The last strip holds only the rows that remain: 7 - 4 = 3 in the default case, hence
            // 60 bytes.
            const std::uint32_t rows = std::min(spec.rowsPerStrip, spec.height - s * spec.rowsPerStrip);
            const std::uint32_t bytes = rows / spec.v * (spec.width / spec.h) * (spec.h * spec.v + 2);
            fixtures::Bytes units(bytes);
            // The pattern runs on across strips: strip 1 starts at index 80 in the default case,
            // so its first byte is 563 modulo 256, or 51.
            for (std::uint32_t i = 0; i < bytes; ++i)
                units[i] = std::uint8_t((s * stripBytes + i) * 7 + 3);
            // A raw write bypasses the codec, so the units reach the file exactly as built here.
            TIFFWriteRawStrip(tif, s, units.data(), tmsize_t(bytes));
        }
    } else {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        const std::vector<std::uint8_t> pixels = testPixels(spec.width, spec.height);
        if (spec.planar) {
            std::vector<std::uint8_t> line(spec.width);
            // Separate planes are written one after another, each from top to bottom, by picking
            // every third byte of the interleaved pixels.
            for (std::uint16_t p = 0; p < 3; ++p)
                for (std::uint32_t y = 0; y < spec.height; ++y) {
                    for (std::uint32_t x = 0; x < spec.width; ++x)
                        line[x] = pixels[(std::size_t(y) * spec.width + x) * 3 + p];
                    TIFFWriteScanline(tif, line.data(), y, p);
                }
        } else {
            for (std::uint32_t y = 0; y < spec.height; ++y)
                TIFFWriteScanline(tif, const_cast<std::uint8_t*>(&pixels[std::size_t(y) * spec.width * 3]), y, 0);
        }
    }
    // Closing writes the pending data and the directory, so it has to come before the file is read
    // back.
    TIFFClose(tif);
    return readBytes(path);
}

std::vector<std::uint8_t> libtiffRGB(const fixtures::Bytes& file)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("out.tif");
    writeBytes(path, file);
    TIFFSetWarningHandler(quiet);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return {};
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<std::uint32_t> raster(std::size_t(w) * h);
    std::vector<std::uint8_t> rgb;
    // The final 0 tells libtiff not to stop at the first read error. Each raster word packs R, G,
    // B and alpha, and the loop drops the alpha.
    if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        for (std::uint32_t px : raster) {
            rgb.push_back(std::uint8_t(TIFFGetR(px)));
            rgb.push_back(std::uint8_t(TIFFGetG(px)));
            rgb.push_back(std::uint8_t(TIFFGetB(px)));
        }
    }
    TIFFClose(tif);
    return rgb;
}

std::vector<fixtures::Bytes> libtiffRawStrips(const fixtures::Bytes& file)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("raw.tif");
    writeBytes(path, file);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    std::vector<fixtures::Bytes> strips;
    if (!tif)
        return strips;
    // The strips come back as stored, still compressed. With separate planes the count covers all
    // three of them, so a 10 x 7 file with 4 rows per strip gives six.
    for (tstrile_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        fixtures::Bytes bytes(std::size_t(TIFFRawStripSize(tif, s)));
        TIFFReadRawStrip(tif, s, bytes.data(), tmsize_t(bytes.size()));
        strips.push_back(bytes);
    }
    TIFFClose(tif);
    return strips;
}

std::string libtiffGPSText(const fixtures::Bytes& file, std::uint32_t tag)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("gps.tif");
    writeBytes(path, file);
    TIFFSetWarningHandler(quiet);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    std::string text;
    toff_t offset = 0;
    // Reading the GPS directory makes it libtiff's current one, so the lookup below searches there
    // and no longer in the first directory. The tag must be one that libtiff returns as a single
    // char pointer.
    if (tif && TIFFGetField(tif, TIFFTAG_GPSIFD, &offset) && TIFFReadGPSDirectory(tif, offset)) {
        const char* value = nullptr;
        if (TIFFGetField(tif, tag, &value) && value)
            text = value;
    }
    // The value belongs to the TIFF handle, so it is copied into text before this close.
    if (tif)
        TIFFClose(tif);
    return text;
}

// Appends to output without clearing it. The result is pclose's wait status, not a bare exit code,
// so callers should only tell zero from non-zero; -1 also stands for a pipe that could not be
// opened.
int tiffinfo(const fixtures::Bytes& file, std::string& output)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("check.tif");
    writeBytes(path, file);
    // Standard error is merged in because libtiff's default handlers print warnings and errors
    // there.
    const std::string command = "tiffinfo -D '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    std::size_t n;
    // Reads to the end of the output before pclose, so the child cannot be cut off by a closed
    // pipe.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    return pclose(pipe);
}

std::string tiffinfoProblems(const fixtures::Bytes& file)
{
    std::string output;
    if (tiffinfo(file, output) != 0)
        return "tiffinfo failed: " + output;
    std::string problems;
    std::size_t start = 0;
    while (start < output.size()) {
        // A last line without a newline ends at output.size(), and start then moves past it and
        // ends the loop.
        const std::size_t end = std::min(output.find('\n', start), output.size());
        const std::string line = output.substr(start, end - start);
        // Leaving out the first letter matches both "Warning" and "warning", and likewise for
        // "Error".
        if ((line.find("arning") != std::string::npos || line.find("rror") != std::string::npos) &&
            line.find("Unknown field with tag") == std::string::npos)
            problems += line + "\n";
        start = end + 1;
    }
    return problems;
}

}  // namespace oracle
