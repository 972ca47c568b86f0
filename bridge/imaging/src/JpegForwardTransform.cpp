// The encoder's vectorised block stages: the forward DCT in 16-bit lanes, two blocks at once, and the quantiser
// that divides by multiplications and gives the Huffman coder what it reads: the values in zig-zag order, their
// categories and the mask of the non-zero ones.
#include <immintrin.h>

#include <utility>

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

// The transform of two blocks into x: x[v] holds row v of the coefficients (vertical frequency v), block a in
// the low half and b in the high half.
IMAGING_AVX2 void transformPair(const std::uint8_t* a, int strideA, const std::uint8_t* b, int strideB, __m256i* x)
{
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
}

}  // namespace

__attribute__((target("avx2"))) void forwardDCTPairAVX2(const std::uint8_t* a, int strideA, const std::uint8_t* b,
                                                        int strideB, short* outA, short* outB)
{
    __m256i x[8];
    transformPair(a, strideA, b, strideB, x);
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
        divisorFor(table[k], divisors[k], divisors[64 + k], divisors[128 + k]);
    }
    return true;
}

namespace {

// The coefficients of a zig-zag group (eight positions) gathered from the rows that hold them: for each group and
// row, the byte shuffle that moves the row's coefficients of the group to their lanes and clears the others, the
// same in both halves of a register (each half holds one block).
struct ZigZagShuffles {
    std::uint8_t control[8][8][32];
    std::uint8_t rows[8];  // bit r: row r holds a coefficient of group g
    constexpr ZigZagShuffles() : control{}, rows{}
    {
        for (int g = 0; g < 8; ++g)
            for (int r = 0; r < 8; ++r)
                for (int j = 0; j < 8; ++j) {
                    const int natural = kZigZag[8 * g + j];
                    const bool here = natural / 8 == r;
                    for (int half = 0; half < 32; half += 16) {
                        control[g][r][half + 2 * j] = here ? std::uint8_t(2 * (natural % 8)) : 0x80;
                        control[g][r][half + 2 * j + 1] = here ? std::uint8_t(2 * (natural % 8) + 1) : 0x80;
                    }
                    if (here)
                        rows[g] = std::uint8_t(rows[g] | 1 << r);
                }
    }
};

constexpr ZigZagShuffles kZigZagShuffles;

template <int G>
IMAGING_AVX2 __m256i zigZagGroup(const __m256i* x)
{
    __m256i out = _mm256_setzero_si256();
    for (int r = 0; r < 8; ++r)
        if (kZigZagShuffles.rows[G] >> r & 1)
            out = _mm256_or_si256(out, _mm256_shuffle_epi8(x[r], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                                                                     kZigZagShuffles.control[G][r]))));
    return out;
}

// The number of bits of magnitudes below 1024 in 16-bit lanes, from their three nibbles.
IMAGING_AVX2 __m256i categories(__m256i m)
{
    const __m256i nibble = _mm256_set1_epi16(0x000F);
    const __m256i low = _mm256_setr_epi8(0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 0, 1, 2, 2, 3, 3, 3, 3, 4, 4,
                                         4, 4, 4, 4, 4, 4);
    const __m256i middle = _mm256_setr_epi8(0, 5, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 0, 5, 6, 6, 7, 7, 7, 7, 8,
                                            8, 8, 8, 8, 8, 8, 8);
    const __m256i high = _mm256_setr_epi8(0, 9, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12, 12, 12, 12, 12, 0, 9, 10, 10,
                                          11, 11, 11, 11, 12, 12, 12, 12, 12, 12, 12, 12);
    const __m256i n0 = _mm256_shuffle_epi8(low, _mm256_and_si256(m, nibble));
    const __m256i n1 = _mm256_shuffle_epi8(middle, _mm256_and_si256(_mm256_srli_epi16(m, 4), nibble));
    const __m256i n2 = _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(m, 8), nibble));
    return _mm256_max_epu8(_mm256_max_epu8(n0, n1), n2);
}

// Eight divisors of block a in the low half, of b in the high one; Same: a and b are the same divisors.
template <bool Same>
IMAGING_AVX2 __m256i pairOf(const std::uint16_t* a, const std::uint16_t* b)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    if (Same)
        return _mm256_broadcastsi128_si256(low);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)),
                                   1);
}

// Quantises zig-zag group G of the coefficient rows x into the values of out[0] and, with Pair, out[1]; gives
// the magnitudes.
template <bool Pair, bool Same, int G>
IMAGING_AVX2 __m256i quantizeGroup(const __m256i* x, const std::uint16_t* divisorsA, const std::uint16_t* divisorsB,
                                   ZigZagBlock* out)
{
    const __m256i c = zigZagGroup<G>(x);
    const __m256i bias = pairOf<Same>(divisorsA + 8 * G, divisorsB + 8 * G);
    const __m256i multiplier = pairOf<Same>(divisorsA + 64 + 8 * G, divisorsB + 64 + 8 * G);
    const __m256i scale = pairOf<Same>(divisorsA + 128 + 8 * G, divisorsB + 128 + 8 * G);
    __m256i m = _mm256_add_epi16(_mm256_abs_epi16(c), bias);
    m = _mm256_mulhi_epu16(_mm256_mulhi_epu16(m, multiplier), scale);
    const __m256i q = _mm256_sign_epi16(m, c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0].values + 8 * G), _mm256_castsi256_si128(q));
    if (Pair)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1].values + 8 * G), _mm256_extracti128_si256(q, 1));
    return m;
}

// Quantises the coefficient rows x (block a in the low halves, b in the high) into out[0] and, with Pair, out[1].
template <bool Pair, bool Same, int... G>
IMAGING_AVX2 void quantizeRows(const __m256i* x, const std::uint16_t* divisorsA, const std::uint16_t* divisorsB,
                               ZigZagBlock* out, std::integer_sequence<int, G...>)
{
    const __m256i m[8] = {quantizeGroup<Pair, Same, G>(x, divisorsA, divisorsB, out)...};
    __m256i zero[8], bits[8];
    __m256i large = _mm256_setzero_si256();
    for (int g = 0; g < 8; ++g) {
        large = _mm256_or_si256(large, m[g]);
        zero[g] = _mm256_cmpeq_epi16(m[g], _mm256_setzero_si256());
        bits[g] = categories(m[g]);
    }
    // Packed, two groups give the bytes of 16 positions of a in the low half and of b in the high one.
    std::uint64_t zeroA = 0, zeroB = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t z = std::uint32_t(_mm256_movemask_epi8(_mm256_packs_epi16(zero[2 * i], zero[2 * i + 1])));
        zeroA |= std::uint64_t(z & 0xFFFF) << (16 * i);
        zeroB |= std::uint64_t(z >> 16) << (16 * i);
        const __m256i b = _mm256_packus_epi16(bits[2 * i], bits[2 * i + 1]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0].bits + 16 * i), _mm256_castsi256_si128(b));
        if (Pair)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1].bits + 16 * i), _mm256_extracti128_si256(b, 1));
    }
    const std::uint32_t small = std::uint32_t(
        _mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_srli_epi16(large, 10), _mm256_setzero_si256())));
    out[0].mask = ~zeroA;
    out[0].small = (small & 0xFFFF) == 0xFFFF;
    if (Pair) {
        out[1].mask = ~zeroB;
        out[1].small = small >> 16 == 0xFFFF;
    }
}

}  // namespace

__attribute__((target("avx2"))) void transformQuantizePairAVX2(const std::uint8_t* a, int strideA,
                                                               const std::uint8_t* b, int strideB,
                                                               const std::uint16_t* divisorsA,
                                                               const std::uint16_t* divisorsB, ZigZagBlock* out)
{
    __m256i x[8];
    transformPair(a, strideA, b, strideB, x);
    if (divisorsA == divisorsB)
        quantizeRows<true, true>(x, divisorsA, divisorsB, out, std::make_integer_sequence<int, 8>());
    else
        quantizeRows<true, false>(x, divisorsA, divisorsB, out, std::make_integer_sequence<int, 8>());
}

__attribute__((target("avx2"))) void quantizeAVX2(const short* coefficients, const std::uint16_t* divisors,
                                                  ZigZagBlock& out)
{
    __m256i x[8];
    for (int v = 0; v < 8; ++v)
        x[v] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * v)));
    quantizeRows<false, true>(x, divisors, divisors, &out, std::make_integer_sequence<int, 8>());
}

}  // namespace imaging::jpeg
