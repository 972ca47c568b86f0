#pragma once
// Tables of the baseline JPEG process shared by the decoder and the encoder: the zig-zag order and the
// example tables of the JPEG standard's annex K (quantisation K.1 and K.2 in zig-zag order, Huffman K.3 to
// K.6 as DHT payloads without the class byte: 16 counts, then the symbols).
#include <cstdint>

namespace imaging::jpeg {

// The marker codes of the JPEG standard (its table B.1) that the readers and writers use: 0xFF and the code
// byte, as they stand in a file.
enum JpegMarker : std::uint16_t {
    kSOF0 = 0xFFC0,
    kDHT = 0xFFC4,
    kRST0 = 0xFFD0,
    kRST7 = 0xFFD7,
    kSOI = 0xFFD8,
    kEOI = 0xFFD9,
    kSOS = 0xFFDA,
    kDQT = 0xFFDB,
    kDNL = 0xFFDC,
    kDRI = 0xFFDD,
    kAPP1 = 0xFFE1,
    kAPP2 = 0xFFE2,
};

// The code byte of a marker (the one after 0xFF).
constexpr std::uint8_t markerCode(JpegMarker marker) { return std::uint8_t(marker); }

// Natural (row-major) index of zig-zag position k.
inline constexpr std::uint8_t kZigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

extern const short kLumaQuantize[64];
extern const short kChromaQuantize[64];

extern const std::uint8_t kLumaDCHuffman[28];
extern const std::uint8_t kChromaDCHuffman[28];
extern const std::uint8_t kLumaACHuffman[178];
extern const std::uint8_t kChromaACHuffman[178];

}  // namespace imaging::jpeg
