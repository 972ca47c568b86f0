#pragma once
// The block stages of the JPEG coders in their vectorised forms for processors with AVX2, next to what the
// plain forms share with them. Each vectorised stage gives exactly the results of the plain one; the callers
// choose through haveAVX2() at the call.
#include <cstdint>

namespace imaging::jpeg {

// ---- Encoding

// Forward DCT of two blocks at once, each 8 x 8 samples with rows `stride` bytes apart, into 64 coefficients in
// natural order: the arithmetic of JPEG_Encoder::JPEGforwardDCT in 16-bit lanes, eight columns at a time.
void forwardDCTPairAVX2(const std::uint8_t* a, int strideA, const std::uint8_t* b, int strideB, short* outA,
                        short* outB);

// A quantisation table as multiplications: for entry q at a position, the rounded quotient of a coefficient c
// (half away from zero, as JPEG_Encoder quantises) is sign(c) x ((((|c| + bias) x multiplier) >> 16) x scale >> 16)
// in unsigned 16-bit arithmetic, exact for every 16-bit c and every q from 1 to 255. The three rows of 64
// (bias, multiplier, scale) follow one another in zig-zag order.
constexpr int kDivisorCount = 3 * 64;
// The divisors of one entry.
void divisorFor(int q, std::uint16_t& bias, std::uint16_t& multiplier, std::uint16_t& scale);
// From a table in zig-zag order; false when an entry lies outside 1 to 255 (such a table is divided plainly).
bool makeDivisors(const short* zigZagTable, std::uint16_t* divisors);

// A quantised block as the vectorised Huffman coder reads it, in zig-zag order.
struct ZigZagBlock {
    alignas(16) short values[64];
    alignas(16) std::uint8_t bits[64];  // the category of each value; meaningful when small
    std::uint64_t mask;                 // bit k: the value at position k is not 0
    bool small;                         // every value lies within -1023 to 1023 (categories up to 10)
};

// Quantises 64 coefficients (natural order).
void quantizeAVX2(const short* coefficients, const std::uint16_t* divisors, ZigZagBlock& out);
// Transforms two blocks of samples as forwardDCTPairAVX2 does and quantises them into out[0] and out[1].
void transformQuantizePairAVX2(const std::uint8_t* a, int strideA, const std::uint8_t* b, int strideB,
                               const std::uint16_t* divisorsA, const std::uint16_t* divisorsB, ZigZagBlock* out);

// ---- Decoding

// The inverse DCT of 64 quantised coefficients (natural order) multiplied by their table entries (natural
// order, 16-bit products) into 8 x 8 samples clamped to 0..255, of which the first width columns and height rows
// (each up to 8) are written, rows stride bytes apart.
void inverseDCTPlain(const short* coefficients, const short* table, std::uint8_t* out, int stride, int width,
                     int height);
// The same for two whole blocks at once, in 16-bit lanes.
void inverseDCTPairAVX2(const short* a, const short* tableA, std::uint8_t* outA, int strideA, const short* b,
                        const short* tableB, std::uint8_t* outB, int strideB);
// Every sample of a block whose only non-zero coefficient is its DC, dc x q.
std::uint8_t dcOnlySample(short dc, short q);

}  // namespace imaging::jpeg
