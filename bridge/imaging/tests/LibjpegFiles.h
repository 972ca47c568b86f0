#pragma once
// libjpeg as a test oracle of the copyists: real baseline JPEG files with chosen marker segments, and their
// decoded pixels.
#include <cstdint>
#include <vector>

#include "ImageFixtures.h"

namespace oracle {

struct LibjpegFile {
    int width = 48, height = 32;
    bool jfif = false;                  // an APP0 JFIF segment ahead of the APP1 segments
    std::vector<fixtures::Bytes> app1;  // payloads, in order
    std::vector<fixtures::Bytes> app2;
    int quality = 80;
};

fixtures::Bytes libjpegEncode(const LibjpegFile& spec);
// RGB pixels; empty when libjpeg reports an error or a warning.
std::vector<std::uint8_t> libjpegDecode(const fixtures::Bytes& jpeg);

// The mean of every luma block as coded, whole MCUs included (from libjpeg's coefficients: DC x quantiser / 8
// + 128), row by row; columns and rows count the blocks.
std::vector<double> libjpegLumaBlockMeans(const fixtures::Bytes& jpeg, int& columns, int& rows);

// The position of the first marker segment of this kind (walking the segments from SOI); the size when none.
std::size_t jpegSegment(const fixtures::Bytes& jpeg, std::uint8_t marker);

}  // namespace oracle
