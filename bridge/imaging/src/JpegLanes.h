#pragma once
// What the vectorised block transforms share: 256-bit registers that hold a row (or column) of two 8 x 8 blocks
// of 16-bit values, a block in each 128-bit half. For functions built for AVX2 only.
#include <immintrin.h>

#include <cstdint>

namespace imaging::jpeg {

// A pair of 16-bit constants (a, b) in every 32-bit lane, for multiply-adds over interleaved pairs.
__attribute__((target("avx2"), always_inline)) inline __m256i constantPair(short a, short b)
{
    return _mm256_set1_epi32(int(std::uint16_t(a)) | int(std::uint16_t(b)) << 16);
}

// Transposes the two 8 x 8 blocks of r[0..7] (row i in r[i]) in place.
__attribute__((target("avx2"), always_inline)) inline void transpose(__m256i* r)
{
    const __m256i t0 = _mm256_unpacklo_epi16(r[0], r[1]), t1 = _mm256_unpackhi_epi16(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi16(r[2], r[3]), t3 = _mm256_unpackhi_epi16(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi16(r[4], r[5]), t5 = _mm256_unpackhi_epi16(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi16(r[6], r[7]), t7 = _mm256_unpackhi_epi16(r[6], r[7]);
    const __m256i u0 = _mm256_unpacklo_epi32(t0, t2), u1 = _mm256_unpackhi_epi32(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi32(t1, t3), u3 = _mm256_unpackhi_epi32(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi32(t4, t6), u5 = _mm256_unpackhi_epi32(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi32(t5, t7), u7 = _mm256_unpackhi_epi32(t5, t7);
    r[0] = _mm256_unpacklo_epi64(u0, u4);
    r[1] = _mm256_unpackhi_epi64(u0, u4);
    r[2] = _mm256_unpacklo_epi64(u1, u5);
    r[3] = _mm256_unpackhi_epi64(u1, u5);
    r[4] = _mm256_unpacklo_epi64(u2, u6);
    r[5] = _mm256_unpackhi_epi64(u2, u6);
    r[6] = _mm256_unpacklo_epi64(u3, u7);
    r[7] = _mm256_unpackhi_epi64(u3, u7);
}

}  // namespace imaging::jpeg
