// The encoder's vectorised block stages: the forward DCT in 16-bit lanes, two blocks at once, and the quantiser
// that divides by multiplications and reports the non-zero coefficients as a mask in zig-zag order.
#include <immintrin.h>

#include "JpegLanes.h"
#include "JpegTables.h"
#include "JpegTransforms.h"

namespace imaging::jpeg {

// ---------------------------------------------------------------------------------------------------------------
// Forward DCT. Each 256-bit register holds one row (or column) of two blocks, a block in each 128-bit half, so
// that every instruction works on both. The sums and differences of the butterflies stay within 16 bits for
// 8-bit samples (the largest, a sum of eight first-pass outputs, is at most 32,640 in magnitude); the products
// with the 13-bit constants are formed in 32 bits by multiply-add over pairs of inputs, with the constants
// of JPEGforwardDCT folded into one per input, and rounded and shifted there, so that every output equals the
// plain arithmetic's.

namespace {

#define IMAGING_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Interleaved pairs (a, b) of 16 lanes, the low and high four of each half.
struct Pairs {
    __m256i lo, hi;
};
IMAGING_AVX2 Pairs interleave(__m256i a, __m256i b)
{
    return {_mm256_unpacklo_epi16(a, b), _mm256_unpackhi_epi16(a, b)};
}

// (a x ca + b x cb + round) >> Shift in 32 bits, packed back to 16 lanes.
template <int Shift>
IMAGING_AVX2 __m256i product(const Pairs& p, __m256i constants, __m256i round)
{
    const __m256i lo = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(p.lo, constants), round), Shift);
    const __m256i hi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(p.hi, constants), round), Shift);
    return _mm256_packs_epi32(lo, hi);
}

// The same over four inputs, as two pairs.
template <int Shift>
IMAGING_AVX2 __m256i product(const Pairs& p, __m256i c1, const Pairs& q, __m256i c2, __m256i round)
{
    const __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(p.lo, c1), _mm256_madd_epi16(q.lo, c2));
    const __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(p.hi, c1), _mm256_madd_epi16(q.hi, c2));
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(lo, round), Shift),
                              _mm256_srai_epi32(_mm256_add_epi32(hi, round), Shift));
}

// One pass over x[0..7] (lane-wise vectors, one butterfly per lane); the outputs replace x in frequency order.
// Pass 1 scales outputs 0 and 4 by 4 and descales the others by 11 bits; pass 2 descales 0 and 4 by 5 bits and
// the others by 18.
template <bool First>
IMAGING_AVX2 void pass(__m256i* x)
{
    const __m256i t0 = _mm256_add_epi16(x[0], x[7]), t7 = _mm256_sub_epi16(x[0], x[7]);
    const __m256i t1 = _mm256_add_epi16(x[1], x[6]), t6 = _mm256_sub_epi16(x[1], x[6]);
    const __m256i t2 = _mm256_add_epi16(x[2], x[5]), t5 = _mm256_sub_epi16(x[2], x[5]);
    const __m256i t3 = _mm256_add_epi16(x[3], x[4]), t4 = _mm256_sub_epi16(x[3], x[4]);
    const __m256i t10 = _mm256_add_epi16(t0, t3), t13 = _mm256_sub_epi16(t0, t3);
    const __m256i t11 = _mm256_add_epi16(t1, t2), t12 = _mm256_sub_epi16(t1, t2);
    constexpr int kShift = First ? 11 : 18;
    const __m256i round = _mm256_set1_epi32(1 << (kShift - 1));
    if (First) {
        x[0] = _mm256_slli_epi16(_mm256_add_epi16(t10, t11), 2);
        x[4] = _mm256_slli_epi16(_mm256_sub_epi16(t10, t11), 2);
    } else {
        const __m256i r = _mm256_set1_epi16(16);
        x[0] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(t10, t11), r), 5);
        x[4] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_sub_epi16(t10, t11), r), 5);
    }
    // z1 = (t12 + t13) 4433: output 2 = t12 4433 + t13 (4433 + 6270), output 6 = t12 (4433 - 15137) + t13 4433.
    const Pairs even = interleave(t12, t13);
    x[2] = product<kShift>(even, constantPair(4433, 10703), round);
    x[6] = product<kShift>(even, constantPair(-10704, 4433), round);
    // The odd part expanded into one constant per input (z5 = (t4 + t5 + t6 + t7) 9633 and the rest).
    const Pairs p45 = interleave(t4, t5), p67 = interleave(t6, t7);
    x[7] = product<kShift>(p45, constantPair(-11363, 9633), p67, constantPair(-6436, 2260), round);
    x[5] = product<kShift>(p45, constantPair(9633, 2261), p67, constantPair(-11362, 6437), round);
    x[3] = product<kShift>(p45, constantPair(-6436, -11362), p67, constantPair(-2259, 9633), round);
    x[1] = product<kShift>(p45, constantPair(2260, 6437), p67, constantPair(9633, 11363), round);
}

}  // namespace

__attribute__((target("avx2"))) void forwardDCTPairAVX2(const std::uint8_t* a, int strideA, const std::uint8_t* b,
                                                        int strideB, short* outA, short* outB)
{
    __m256i x[8];
    const __m256i level = _mm256_set1_epi16(128);
    for (int r = 0; r < 8; ++r) {
        const __m128i rows = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + r * strideA)),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + r * strideB)));
        x[r] = _mm256_sub_epi16(_mm256_cvtepu8_epi16(rows), level);
    }
    // Rows first: after the transpose x[k] holds sample k of every row.
    transpose(x);
    pass<true>(x);
    // x[k] holds output k of every row; transposed, x[r] is row r of the first pass.
    transpose(x);
    pass<false>(x);
    for (int v = 0; v < 8; ++v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outA + 8 * v), _mm256_castsi256_si128(x[v]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outB + 8 * v), _mm256_extracti128_si256(x[v], 1));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Quantisation

void divisorFor(int q, std::uint16_t& bias, std::uint16_t& multiplier, std::uint16_t& scale)
{
    // a = |c| + q / 2 (below 2^16) is to be divided by q. With 2^k <= q < 2^(k + 1) and N = 16 + k:
    // a power of two keeps a (a multiplier of 65535 over a + 1 loses exactly one) and shifts by k through the
    // scale; q = 1 makes a + 1 of a + 2 and loses the one in the scale. Any other q multiplies by 2^N / q
    // rounded up, or rounded down over a + 1, whichever errs by at most 2^k in 2^N: exact for every a below 2^16.
    const int h = q >> 1;
    int k = 0;
    while ((2 << k) <= q)
        ++k;
    if (q == 1) {
        bias = 2;
        multiplier = 65535;
        scale = 65535;
        return;
    }
    scale = std::uint16_t(1u << (16 - k));
    if ((q & (q - 1)) == 0) {
        bias = std::uint16_t(h + 1);
        multiplier = 65535;
        return;
    }
    const std::uint32_t n = 1u << (16 + k);
    const std::uint32_t down = n / std::uint32_t(q), remainder = n % std::uint32_t(q);
    if (std::uint32_t(q) - remainder <= (1u << k)) {
        bias = std::uint16_t(h);
        multiplier = std::uint16_t(down + 1);
    } else {
        bias = std::uint16_t(h + 1);
        multiplier = std::uint16_t(down);
    }
}

bool makeDivisors(const short* table, std::uint16_t* divisors)
{
    for (int k = 0; k < 64; ++k) {
        if (table[k] < 1 || table[k] > 255)
            return false;
        const int natural = kZigZag[k];
        divisorFor(table[k], divisors[natural], divisors[64 + natural], divisors[128 + natural]);
    }
    return true;
}

namespace {

// The zig-zag bit of each bit of the zero masks that quantizeAVX2 gathers, eight bits a table: the packing of
// two registers of 16 lanes interleaves their halves, so that mask bits 8 to 15 are coefficients 16 to 23 and
// bits 16 to 23 are coefficients 8 to 15 (and likewise in the upper 32 bits).
struct ZigZagMasks {
    std::uint64_t bits[8][256];
    constexpr ZigZagMasks() : bits{}
    {
        int position[64] = {};
        for (int k = 0; k < 64; ++k)
            position[kZigZag[k]] = k;
        for (int byte = 0; byte < 8; ++byte)
            for (int value = 0; value < 256; ++value) {
                std::uint64_t m = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    if (!(value >> bit & 1))
                        continue;
                    const int j = 8 * byte + bit, base = j & 32, low = j & 31;
                    const int natural = base + (low >= 8 && low < 16 ? low + 8 : low >= 16 && low < 24 ? low - 8 : low);
                    m |= std::uint64_t(1) << position[natural];
                }
                bits[byte][value] = m;
            }
    }
};

constexpr ZigZagMasks kZigZagMasks;

}  // namespace

__attribute__((target("avx2"))) std::uint64_t quantizeAVX2(const short* coefficients, const std::uint16_t* divisors,
                                                           short* out, bool& small)
{
    __m256i zero[4];
    __m256i large = _mm256_setzero_si256();
    for (int i = 0; i < 4; ++i) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefficients + 16 * i));
        const __m256i bias = _mm256_load_si256(reinterpret_cast<const __m256i*>(divisors + 16 * i));
        const __m256i multiplier = _mm256_load_si256(reinterpret_cast<const __m256i*>(divisors + 64 + 16 * i));
        const __m256i scale = _mm256_load_si256(reinterpret_cast<const __m256i*>(divisors + 128 + 16 * i));
        __m256i m = _mm256_add_epi16(_mm256_abs_epi16(c), bias);
        m = _mm256_mulhi_epu16(_mm256_mulhi_epu16(m, multiplier), scale);
        large = _mm256_or_si256(large, _mm256_srli_epi16(m, 10));
        const __m256i q = _mm256_sign_epi16(m, c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * i), q);
        zero[i] = _mm256_cmpeq_epi16(q, _mm256_setzero_si256());
    }
    const std::uint32_t low = std::uint32_t(_mm256_movemask_epi8(_mm256_packs_epi16(zero[0], zero[1])));
    const std::uint32_t high = std::uint32_t(_mm256_movemask_epi8(_mm256_packs_epi16(zero[2], zero[3])));
    small = _mm256_testz_si256(large, large) != 0;
    const std::uint64_t nonZero = ~(std::uint64_t(high) << 32 | low);
    std::uint64_t mask = 0;
    for (int byte = 0; byte < 8; ++byte)
        mask |= kZigZagMasks.bits[byte][(nonZero >> (8 * byte)) & 0xFF];
    return mask;
}

}  // namespace imaging::jpeg
