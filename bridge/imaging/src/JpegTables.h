#pragma once
// Tables of the baseline JPEG process shared by the decoder and the encoder: the zig-zag order and the
// example tables of the JPEG standard's annex K (quantisation K.1 and K.2 in zig-zag order, Huffman K.3 to
// K.6 as DHT payloads without the class byte: 16 counts, then the symbols).
#include <cstdint>

namespace imaging::jpeg {

// Natural (row-major) index of zig-zag position k.
extern const std::uint8_t kZigZag[64];

extern const short kLumaQuantize[64];
extern const short kChromaQuantize[64];

extern const std::uint8_t kLumaDCHuffman[28];
extern const std::uint8_t kChromaDCHuffman[28];
extern const std::uint8_t kLumaACHuffman[178];
extern const std::uint8_t kChromaACHuffman[178];

} // namespace imaging::jpeg
