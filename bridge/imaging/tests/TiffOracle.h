#pragma once
// libtiff as the test oracle of the TIFF image readers and writers: files written by libtiff, pixels read back
// by libtiff, and tiffinfo's verdict on what our writers produce.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "imaging/Image_Buffers.h"

namespace oracle {

struct LibtiffImage {
    std::uint32_t width = 10, height = 7, rowsPerStrip = 4;
    bool bigEndian = false;
    bool planar = false;
    std::uint16_t compression = 1;  // 1 none, 5 LZW
    bool ycc = false;               // YCbCr data units (uncompressed)
    std::uint16_t h = 2, v = 1;
    bool withResolution = true;
};

// The RGB pixels (3 bytes each, top row first) used for RGB files of this size.
std::vector<std::uint8_t> testPixels(std::uint32_t width, std::uint32_t height);
// A type-0 raster holding testPixels (each byte plus seed).
std::unique_ptr<Image_RGB> testImage(int width, int height, int seed = 0);
// The rows of a type-0 raster, width x 3 bytes each.
std::vector<std::uint8_t> pixelsOf(const Image_RGB& image);
// For ycc files: the data units of each strip are given directly (unitBytes each strip, the bytes i * 7 + 3).
fixtures::Bytes writeWithLibtiff(const LibtiffImage& spec);
// TIFFReadRGBAImageOriented (top-left) of the first directory, as R, G, B bytes; empty when libtiff fails.
std::vector<std::uint8_t> libtiffRGB(const fixtures::Bytes& file);
// The raw bytes of every strip of the first directory (libtiff's TIFFReadRawStrip).
std::vector<fixtures::Bytes> libtiffRawStrips(const fixtures::Bytes& file);
// The text of an ASCII tag of the GPS directory that the first directory points at, as libtiff reads it;
// empty when libtiff cannot read the directory or ignores the tag.
std::string libtiffGPSText(const fixtures::Bytes& file, std::uint32_t tag);
// tiffinfo -D on the file: its exit code and output.
int tiffinfo(const fixtures::Bytes& file, std::string& output);
// The lines of tiffinfo's output that report a warning or an error, but for libtiff not knowing a private tag
// (the interoperability pointer); "tiffinfo failed" when it exits with an error.
std::string tiffinfoProblems(const fixtures::Bytes& file);

}  // namespace oracle
