// The decoder's inverse DCT with the dequantisation fused in: the plain form in 32-bit integers, and the form
// for processors with AVX2 in 16-bit lanes, two blocks at once, which gives the same samples.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "JpegLanes.h"
#include "JpegTransforms.h"

namespace imaging::jpeg {

// ---------------------------------------------------------------------------------------------------------------
// Plain form: rows first, 13-bit constants, 32-bit arithmetic with wrap-around (unsigned), so that coefficients
// from a malformed file give some samples, never undefined behaviour. The first pass's outputs are stored as
// 16-bit values, saturated, as the vectorised form packs them.

namespace {

using U = std::uint32_t;

inline void idct8(const U* x, U* o)
{
    const U x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7];
    U z1 = (x2 + x6) * 4433u;
    const U t2 = z1 + x6 * U(-15137);
    const U t3 = z1 + x2 * 6270u;
    const U t0 = (x0 + x4) << 13;
    const U t1 = (x0 - x4) << 13;
    const U a10 = t0 + t3, a13 = t0 - t3, a11 = t1 + t2, a12 = t1 - t2;

    z1 = x7 + x1;
    U z2 = x5 + x3, z3 = x7 + x3, z4 = x5 + x1;
    const U z5 = (z3 + z4) * 9633u;
    U b0 = x7 * 2446u, b1 = x5 * 16819u, b2 = x3 * 25172u, b3 = x1 * 12299u;
    z1 *= U(-7373);
    z2 *= U(-20995);
    z3 = z3 * U(-16069) + z5;
    z4 = z4 * U(-3196) + z5;
    b0 += z1 + z3;
    b1 += z2 + z4;
    b2 += z2 + z3;
    b3 += z1 + z4;
    o[0] = a10 + b3;
    o[7] = a10 - b3;
    o[1] = a11 + b2;
    o[6] = a11 - b2;
    o[2] = a12 + b1;
    o[5] = a12 - b1;
    o[3] = a13 + b0;
    o[4] = a13 - b0;
}

inline U widen(short v) { return U(std::int32_t(v)); }
inline std::int32_t descale(U o, U round, int shift) { return std::int32_t(o + round) >> shift; }
inline short saturate(std::int32_t v) { return short(std::clamp(v, -32768, 32767)); }
inline std::uint8_t sample(std::int32_t v) { return std::uint8_t(std::clamp(v + 128, 0, 255)); }

}  // namespace

std::uint8_t dcOnlySample(short dc, short q)
{
    // Both passes of a block with only its DC: each first-pass value is 4 x DC (saturated), each sample that
    // value descaled by 5 bits.
    const short v = saturate(descale(widen(short(dc * q)) << 13, 1024, 11));
    return sample(descale(widen(v) << 13, 131072, 18));
}

void inverseDCTPlain(const short* in, const short* table, std::uint8_t* out, int stride, int width, int height)
{
    short pass1[64];
    for (int r = 0; r < 8; ++r) {
        U x[8], o[8];
        bool ac = false;
        for (int i = 0; i < 8; ++i) {
            x[i] = widen(short(in[8 * r + i] * table[8 * r + i]));
            ac = ac || (i && x[i]);
        }
        // A row whose AC coefficients are zero gives its DC term in every output, as the full formula does.
        if (!ac) {
            std::fill(pass1 + 8 * r, pass1 + 8 * r + 8, saturate(descale(x[0] << 13, 1024, 11)));
            continue;
        }
        idct8(x, o);
        for (int i = 0; i < 8; ++i)
            pass1[8 * r + i] = saturate(descale(o[i], 1024, 11));
    }
    for (int c = 0; c < 8; ++c) {
        U x[8], o[8];
        for (int i = 0; i < 8; ++i)
            x[i] = widen(pass1[8 * i + c]);
        idct8(x, o);
        for (int i = 0; i < std::min(height, 8); ++i)
            if (c < width)
                out[std::ptrdiff_t(i) * stride + c] = sample(descale(o[i], 131072, 18));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// AVX2 form. A 256-bit register holds one row (or column) of two blocks, a block in each 128-bit half. The
// products are formed in 32 bits by multiply-add over pairs of 16-bit inputs, with the constants of the
// plain form expanded into one per input (z1 = (x2 + x6) 4433 becomes x2 4433 + x6 4433, and so on), which
// is the same arithmetic modulo 2^32; the descaled first-pass outputs are packed to 16 bits with saturation.

namespace {

#define IMAGING_AVX2 __attribute__((target("avx2"), always_inline)) inline

// 32-bit values of the low and high four lanes of each half.
struct Wide {
    __m256i lo, hi;
};

IMAGING_AVX2 Wide madd(__m256i a, __m256i b, __m256i constants)
{
    return {_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), constants),
            _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), constants)};
}
IMAGING_AVX2 Wide add(const Wide& a, const Wide& b)
{
    return {_mm256_add_epi32(a.lo, b.lo), _mm256_add_epi32(a.hi, b.hi)};
}
IMAGING_AVX2 Wide sub(const Wide& a, const Wide& b)
{
    return {_mm256_sub_epi32(a.lo, b.lo), _mm256_sub_epi32(a.hi, b.hi)};
}

template <int Shift>
IMAGING_AVX2 __m256i descaled(const Wide& v)
{
    return _mm256_packs_epi32(_mm256_srai_epi32(v.lo, Shift), _mm256_srai_epi32(v.hi, Shift));
}

// One pass over x[0..7]; the rounding constant goes into the even part once for all eight outputs.
template <int Shift>
IMAGING_AVX2 void pass(__m256i* x)
{
    const __m256i round = _mm256_set1_epi32(1 << (Shift - 1));
    Wide t0 = madd(x[0], x[4], constantPair(8192, 8192)), t1 = madd(x[0], x[4], constantPair(8192, -8192));
    t0 = {_mm256_add_epi32(t0.lo, round), _mm256_add_epi32(t0.hi, round)};
    t1 = {_mm256_add_epi32(t1.lo, round), _mm256_add_epi32(t1.hi, round)};
    const Wide t2 = madd(x[2], x[6], constantPair(4433, -10704)), t3 = madd(x[2], x[6], constantPair(10703, 4433));
    const Wide a10 = add(t0, t3), a13 = sub(t0, t3), a11 = add(t1, t2), a12 = sub(t1, t2);
    const Wide b0 = add(madd(x[1], x[3], constantPair(2260, -6436)), madd(x[5], x[7], constantPair(9633, -11363)));
    const Wide b1 = add(madd(x[1], x[3], constantPair(6437, -11362)), madd(x[5], x[7], constantPair(2261, 9633)));
    const Wide b2 = add(madd(x[1], x[3], constantPair(9633, -2259)), madd(x[5], x[7], constantPair(-11362, -6436)));
    const Wide b3 = add(madd(x[1], x[3], constantPair(11363, 9633)), madd(x[5], x[7], constantPair(6437, 2260)));
    x[0] = descaled<Shift>(add(a10, b3));
    x[7] = descaled<Shift>(sub(a10, b3));
    x[1] = descaled<Shift>(add(a11, b2));
    x[6] = descaled<Shift>(sub(a11, b2));
    x[2] = descaled<Shift>(add(a12, b1));
    x[5] = descaled<Shift>(sub(a12, b1));
    x[3] = descaled<Shift>(add(a13, b0));
    x[4] = descaled<Shift>(sub(a13, b0));
}

IMAGING_AVX2 __m256i rows(const short* a, const short* b, int r)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8 * r))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8 * r)), 1);
}

}  // namespace

__attribute__((target("avx2"))) void inverseDCTPairAVX2(const short* a, const short* tableA, std::uint8_t* outA,
                                                        int strideA, const short* b, const short* tableB,
                                                        std::uint8_t* outB, int strideB)
{
    __m256i x[8];
    for (int r = 0; r < 8; ++r)
        x[r] = _mm256_mullo_epi16(rows(a, b, r), rows(tableA, tableB, r));
    // Rows first: after the transpose x[k] holds coefficient k of every row.
    transpose(x);
    pass<11>(x);
    transpose(x);
    pass<18>(x);
    const __m256i level = _mm256_set1_epi16(128);
    for (int r = 0; r < 8; r += 2) {
        const __m256i bytes = _mm256_packus_epi16(_mm256_add_epi16(x[r], level), _mm256_add_epi16(x[r + 1], level));
        const __m128i lowHalf = _mm256_castsi256_si128(bytes), highHalf = _mm256_extracti128_si256(bytes, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outA + std::ptrdiff_t(r) * strideA), lowHalf);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outA + std::ptrdiff_t(r + 1) * strideA),
                         _mm_unpackhi_epi64(lowHalf, lowHalf));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outB + std::ptrdiff_t(r) * strideB), highHalf);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outB + std::ptrdiff_t(r + 1) * strideB),
                         _mm_unpackhi_epi64(highHalf, highHalf));
    }
}

}  // namespace imaging::jpeg
