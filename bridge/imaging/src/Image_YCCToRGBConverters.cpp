// YCbCr-to-RGB converters: the co-sited scheduling with its held-back row, and the line routines of the six
// concrete classes (three raster layouts, computed or table arithmetic).
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "ColorConverterPixels.h"
#include "CpuFeatures.h"
#include "imaging/Image_ColorConverter.h"

namespace imaging::colour {
namespace {

// Means rounded half to even.
inline int mean2(int a, int b)
{
    const int s = a + b;
    return (s + ((s >> 1) & 1)) >> 1;
}
inline int mean4(int a, int b, int c, int d)
{
    const int s = a + b + c + d;
    return (s + ((s >> 1) & 3)) >> 2;
}

}  // namespace

// The computed arithmetic over a run of at most kRun pixels whose chroma is already expanded to one sample a
// pixel, in 32-bit lanes: valid coefficients (each 0 to 1 in 16.16) keep every term below 2^26. G's division by
// KG is a float estimate corrected to the exact truncated quotient.
constexpr int kRun = 256;

__attribute__((always_inline)) inline void
calcRunBody(const std::int32_t* k, float inverseKG, const std::uint8_t* __restrict y, const std::uint8_t* __restrict cb,
            const std::uint8_t* __restrict cr, int n, std::uint8_t* __restrict red, std::uint8_t* __restrict green,
            std::uint8_t* __restrict blue)
{
    const std::int32_t kr = k[0], kg = k[1], kb = k[2];
    const std::int32_t fr = 131072 - 2 * kr, fb = 131072 - 2 * kb;
    for (int i = 0; i < n; ++i) {
        const std::int32_t y16 = std::int32_t(y[i]) << 16;
        const std::int32_t rv = y16 + fr * (std::int32_t(cr[i]) - 128);
        const std::int32_t bv = y16 + fb * (std::int32_t(cb[i]) - 128);
        // Rounded half to even; whatever lies outside 0 .. 255 x 65536 ends at a bound of the clamp.
        const std::int32_t r = std::clamp((rv + 0x7FFF + ((rv >> 16) & 1)) >> 16, 0, 255);
        const std::int32_t b = std::clamp((bv + 0x7FFF + ((bv >> 16) & 1)) >> 16, 0, 255);
        const std::int32_t num = (kg >> 1) + y16 - (kr * r + kb * b);
        std::int32_t q = std::int32_t(float(num) * inverseKG);
        q += std::int32_t((q + 1) * kg <= num);
        q -= std::int32_t(q * kg > num);
        red[i] = std::uint8_t(r);
        green[i] = std::uint8_t(std::clamp(q, 0, 255));
        blue[i] = std::uint8_t(b);
    }
}

void calcRunGeneric(const std::int32_t* k, float inverseKG, const std::uint8_t* y, const std::uint8_t* cb,
                    const std::uint8_t* cr, int n, std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue)
{
    calcRunBody(k, inverseKG, y, cb, cr, n, red, green, blue);
}

// ---------------------------------------------------------------------------------------------------------------
// The vectorised rows: 16 pixels at a time, the chroma upsampled by repetition in the registers, the computed
// arithmetic of calcRunBody in eight 32-bit lanes, and the R, G and B bytes interleaved into the layout's
// pixels by byte shuffles.

namespace {

#define IMAGING_AVX2 __attribute__((target("avx2"), always_inline)) inline

// The byte shuffle that takes the bytes of one channel (0 R, 1 G, 2 B) of pixels of `size` bytes, channel at
// offset `at` in a pixel, into output bytes 16 x part to 16 x part + 15; 0x80 elsewhere.
struct Spread {
    alignas(16) std::uint8_t index[16];
    constexpr Spread(int part, int size, int at) : index{}
    {
        for (int j = 0; j < 16; ++j) {
            const int byte = 16 * part + j;
            index[j] = byte % size == at ? std::uint8_t(byte / size) : 0x80;
        }
    }
};

// Three-byte pixels with R at offset rAt and B at offset 2 - rAt.
template <int RAt>
struct Spreads {
    Spread r[3] = {Spread(0, 3, RAt), Spread(1, 3, RAt), Spread(2, 3, RAt)};
    Spread g[3] = {Spread(0, 3, 1), Spread(1, 3, 1), Spread(2, 3, 1)};
    Spread b[3] = {Spread(0, 3, 2 - RAt), Spread(1, 3, 2 - RAt), Spread(2, 3, 2 - RAt)};
};
constexpr Spreads<0> kRGBSpreads;
constexpr Spreads<2> kBGRSpreads;

IMAGING_AVX2 __m128i load(const Spread& s) { return _mm_load_si128(reinterpret_cast<const __m128i*>(s.index)); }

template <int RAt>
IMAGING_AVX2 void spread3(std::uint8_t* out, __m128i r, __m128i g, __m128i b, const Spreads<RAt>& s)
{
    for (int part = 0; part < 3; ++part) {
        const __m128i bytes = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(r, load(s.r[part])), _mm_shuffle_epi8(g, load(s.g[part]))),
            _mm_shuffle_epi8(b, load(s.b[part])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * part), bytes);
    }
}

// The pixels of 16 R, G and B bytes in the layout.
template <class L>
IMAGING_AVX2 void store16(std::uint8_t* out, __m128i r, __m128i g, __m128i b)
{
    if constexpr (L::kBytes == 4) {
        const __m128i zeroR0 = _mm_unpacklo_epi8(_mm_setzero_si128(), r),
                      zeroR1 = _mm_unpackhi_epi8(_mm_setzero_si128(), r);
        const __m128i gb0 = _mm_unpacklo_epi8(g, b), gb1 = _mm_unpackhi_epi8(g, b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(zeroR0, gb0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(zeroR0, gb0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi16(zeroR1, gb1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi16(zeroR1, gb1));
    } else if constexpr (std::is_same_v<L, DIBLayout>) {
        spread3(out, r, g, b, kBGRSpreads);
    } else {
        spread3(out, r, g, b, kRGBSpreads);
    }
}

// The coefficients of the vectorised rows, each in every lane.
struct Lanes {
    __m256i kg, fr, fb, halfKG;  // 32-bit: KG, 131072 - 2 KR, 131072 - 2 KB, KG / 2
    __m256i rb;                  // 16-bit pairs (KR, KB)
    __m256 inverseKG;            // 1 / KG, 2^-20 high
};

// R or B of a chroma sample c, as the 16.16 value Y x 65536 + f (c - 128) rounded half to even: with
// f (c - 128) = T x 65536 + r, the value is Y + T, one more where r > 32768, and where r = 32768 one more when
// Y + T is odd. Returns base = T + (r > 32768) and tie = -1 where r = 32768, for 16 samples (16-bit lanes).
IMAGING_AVX2 void chromaTerms(__m256i c, __m256i f, __m256i& base, __m256i& tie)
{
    const __m256i v = _mm256_sub_epi16(c, _mm256_set1_epi16(128));
    const __m256i sign = _mm256_srai_epi16(v, 15);
    const __m256i half32 = _mm256_set1_epi32(32768), low = _mm256_set1_epi32(0xFFFF);
    __m256i b[2], t[2];
    for (int h = 0; h < 2; ++h) {
        const __m256i t32 = _mm256_mullo_epi32(h ? _mm256_unpackhi_epi16(v, sign) : _mm256_unpacklo_epi16(v, sign), f);
        const __m256i r = _mm256_and_si256(t32, low);
        b[h] = _mm256_sub_epi32(_mm256_srai_epi32(t32, 16), _mm256_cmpgt_epi32(r, half32));
        t[h] = _mm256_cmpeq_epi32(r, half32);
    }
    // Packing the halves restores the order of the lanes.
    base = _mm256_packs_epi32(b[0], b[1]);
    tie = _mm256_packs_epi32(t[0], t[1]);
}

// A byte of the rounded value: Y + base, one more on a tie when that is odd, clamped to 0..255.
IMAGING_AVX2 __m256i rounded(__m256i y, __m256i base, __m256i tie)
{
    const __m256i v = _mm256_add_epi16(y, base);
    const __m256i odd = _mm256_and_si256(_mm256_and_si256(v, _mm256_set1_epi16(1)), tie);
    return _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(v, odd), _mm256_setzero_si256()), _mm256_set1_epi16(255));
}

// G solved from the luma equation: (KG / 2 + Y x 65536 - KR R - KB B) / KG truncated, clamped; the float
// estimate is the quotient or one more, which the product tells.
IMAGING_AVX2 __m256i green(__m256i y, __m256i r, __m256i b, const Lanes& k)
{
    __m256i g[2];
    for (int h = 0; h < 2; ++h) {
        const __m256i rb = h ? _mm256_unpackhi_epi16(r, b) : _mm256_unpacklo_epi16(r, b);
        const __m256i y16 = h ? _mm256_unpackhi_epi16(_mm256_setzero_si256(), y)
                              : _mm256_unpacklo_epi16(_mm256_setzero_si256(), y);
        const __m256i num = _mm256_sub_epi32(_mm256_add_epi32(y16, k.halfKG), _mm256_madd_epi16(rb, k.rb));
        const __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(num), k.inverseKG));
        g[h] = _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_mullo_epi32(q, k.kg), num));
    }
    // Negative quotients clamp to 0 and large ones to 255 in the packing to bytes.
    return _mm256_packs_epi32(g[0], g[1]);
}

// The bytes of 16 values in 16-bit lanes, clamped to 0..255.
IMAGING_AVX2 __m128i bytes16(__m256i v)
{
    return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

}  // namespace

// One or two rows (y, rows stride bytes apart, into out[0] and out[1]) of n pixels sharing their chroma, of full
// resolution (shift 0) or one sample per two pixels (shift 1); LumaRed and LumaBlue below 1/2. Returns the
// pixels done (a multiple of 16); the caller converts the rest.
template <class L>
__attribute__((target("avx2"))) int rowsAVX2(const std::int32_t* k32, const std::uint8_t* y, int stride, int rows,
                                             const std::uint8_t* cb, const std::uint8_t* cr, int n, int shift,
                                             std::uint8_t* const* out)
{
    Lanes k;
    k.kg = _mm256_set1_epi32(k32[1]);
    k.fr = _mm256_set1_epi32(131072 - 2 * k32[0]);
    k.fb = _mm256_set1_epi32(131072 - 2 * k32[2]);
    k.halfKG = _mm256_set1_epi32(k32[1] >> 1);
    k.rb = _mm256_set1_epi32(int(std::uint16_t(k32[0])) | int(std::uint16_t(k32[2])) << 16);
    k.inverseKG = _mm256_set1_ps(float(1.0 / k32[1] * (1.0 + 1.0 / (1 << 20))));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i b8, r8;
        if (shift) {
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + i / 2));
            const __m128i r = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + i / 2));
            b8 = _mm_unpacklo_epi8(b, b);
            r8 = _mm_unpacklo_epi8(r, r);
        } else {
            b8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + i));
            r8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + i));
        }
        __m256i baseB, tieB, baseR, tieR;
        chromaTerms(_mm256_cvtepu8_epi16(b8), k.fb, baseB, tieB);
        chromaTerms(_mm256_cvtepu8_epi16(r8), k.fr, baseR, tieR);
        for (int row = 0; row < rows; ++row) {
            const __m256i luma = _mm256_cvtepu8_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + std::ptrdiff_t(row) * stride + i)));
            const __m256i red = rounded(luma, baseR, tieR), blue = rounded(luma, baseB, tieB);
            store16<L>(out[row] + std::size_t(i) * L::kBytes, bytes16(red), bytes16(green(luma, red, blue, k)),
                       bytes16(blue));
        }
    }
    return i;
}

// The coefficients of the 32-bit form and the reciprocal of KG; false when they are outside its range, which
// then falls back to the general arithmetic.
bool coefficients32(const std::int64_t* k, std::int32_t* k32, float& inverse)
{
    for (int i = 0; i < 3; ++i) {
        if (k[i] < 0 || k[i] > 65536)
            return false;
        k32[i] = std::int32_t(k[i]);
    }
    inverse = k[1] ? 1.0f / float(k[1]) : 0;
    return k[1] >= 1;
}

// Whether the vectorised rows serve these coefficients (of the 32-bit form): LumaRed and LumaBlue below 1/2
// for the 16-bit products, LumaGreen at least 1/256 for the float estimate of G.
bool vectorCoefficients(const std::int32_t* k32)
{
    return haveAVX2() && k32[0] < 32768 && k32[2] < 32768 && k32[1] >= 256;
}

// Pixels from `start` of one row whose chroma is one sample a pixel, by calcRunBody.
template <class L>
void convertPlain(const std::int32_t* k32, float inverse, const std::uint8_t* y, const std::uint8_t* cb,
                  const std::uint8_t* cr, int n, std::uint8_t* out)
{
    std::uint8_t red[kRun], green[kRun], blue[kRun];
    for (int start = 0; start < n; start += kRun) {
        const int m = std::min(kRun, n - start);
        calcRunGeneric(k32, inverse, y + start, cb + start, cr + start, m, red, green, blue);
        std::uint8_t* p = out + std::size_t(start) * L::kBytes;
        for (int i = 0; i < m; ++i, p += L::kBytes)
            L::put(p, red[i], green[i], blue[i]);
    }
}

// Rows of the computed variant with full-resolution (shift 0) or halved (shift 1) chroma; false when the
// coefficients are outside the range of the 32-bit form.
template <class L>
bool calcRows(const Image_RGB& raster, int x0, int row, int rows, int width, const std::uint8_t* y, int stride,
              const std::uint8_t* cb, const std::uint8_t* cr, const std::int64_t* k, int shift)
{
    std::int32_t k32[3];
    float inverse;
    if (!coefficients32(k, k32, inverse))
        return false;
    std::uint8_t* out[2] = {L::row(raster, row) + std::size_t(x0) * L::kBytes,
                            rows > 1 ? L::row(raster, row + 1) + std::size_t(x0) * L::kBytes : nullptr};
    const int done = vectorCoefficients(k32) ? rowsAVX2<L>(k32, y, stride, rows, cb, cr, width, shift, out) : 0;
    if (done == width)
        return true;
    std::uint8_t eCb[kRun], eCr[kRun];
    for (int start = done; start < width; start += kRun) {
        const int n = std::min(kRun, width - start);
        for (int i = 0; i < n; ++i) {
            eCb[i] = cb[(start + i) >> shift];
            eCr[i] = cr[(start + i) >> shift];
        }
        for (int r = 0; r < rows; ++r)
            convertPlain<L>(k32, inverse, y + std::ptrdiff_t(r) * stride + start, eCb, eCr, n,
                            out[r] + std::size_t(start) * L::kBytes);
    }
    return true;
}

template <class F, class L, class P>
template <class ChromaAt>
void ToRGBLines<F, L, P>::emitRow(int row, const std::uint8_t* y, ChromaAt chromaAt)
{
    std::uint8_t* out = L::row(*this->m_raster, row) + std::size_t(this->m_x) * L::kBytes;
    const int width = this->m_width;
    if constexpr (std::is_same_v<P, CalcToRGB>) {
        // The vectorised arithmetic over runs whose chroma chromaAt has upsampled.
        std::int32_t k32[3];
        float inverse;
        if (coefficients32(m_k, k32, inverse) && vectorCoefficients(k32)) {
            std::uint8_t eCb[kRun], eCr[kRun];
            for (int start = 0; start < width; start += kRun) {
                const int n = std::min(kRun, width - start);
                for (int i = 0; i < n; ++i) {
                    int b, r;
                    chromaAt(start + i, b, r);
                    eCb[i] = std::uint8_t(b);
                    eCr[i] = std::uint8_t(r);
                }
                std::uint8_t* at = out + std::size_t(start) * L::kBytes;
                const int done = rowsAVX2<L>(k32, y + start, 0, 1, eCb, eCr, n, 0, &at);
                convertPlain<L>(k32, inverse, y + start + done, eCb + done, eCr + done, n - done,
                                at + std::size_t(done) * L::kBytes);
            }
            return;
        }
    }
    for (int x = 0; x < width; ++x, out += L::kBytes) {
        int cb, cr, red, green, blue;
        chromaAt(x, cb, cr);
        P::pixel(m_k, y[x], cb, cr, red, green, blue);
        L::put(out, red, green, blue);
    }
}

template <class F, class L, class P>
short ToRGBLines<F, L, P>::setup(const Image_YCC* strip, int x, int y, int& lines)
{
    fixedCoefficients(strip, m_k);
    return F::setup(strip, x, y, lines);
}

template <class F, class L, class P>
void ToRGBLines<F, L, P>::copyLine()
{
    convertLine(this->m_yPos, this->m_cbPos, this->m_crPos);
}

template <class F, class L, class P>
void ToRGBLines<F, L, P>::convertLine(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr)
{
    if constexpr (std::is_same_v<P, CalcToRGB>)
        if (calcRows<L>(*this->m_raster, this->m_x, this->m_row, 1, this->m_width, y, 0, cb, cr, m_k, 0)) {
            ++this->m_row;
            return;
        }
    emitRow(this->m_row++, y, [&](int x, int& b, int& r) {
        b = cb[x];
        r = cr[x];
    });
}

// The centred 4:2:2 and 4:2:0 rows: each chroma pair serves two pixels (of one or two rows) and is worked
// out once for them.
template <class L, class P>
void centredPairs(const Image_RGB& raster, int x0, int row, int rows, int width, const std::uint8_t* y, int stride,
                  const std::uint8_t* cb, const std::uint8_t* cr, const std::int64_t* k)
{
    if constexpr (std::is_same_v<P, CalcToRGB>)
        if (calcRows<L>(raster, x0, row, rows, width, y, stride, cb, cr, k, 1))
            return;
    std::uint8_t* out[2] = {L::row(raster, row) + std::size_t(x0) * L::kBytes,
                            rows > 1 ? L::row(raster, row + 1) + std::size_t(x0) * L::kBytes : nullptr};
    for (int x = 0; x < width; x += 2) {
        const auto chroma = P::chroma(k, cb[x >> 1], cr[x >> 1]);
        for (int r = 0; r < rows; ++r) {
            const std::uint8_t* luma = y + std::ptrdiff_t(r) * stride;
            for (int i = 0; i < 2 && x + i < width; ++i) {
                int red, green, blue;
                P::pixel(k, luma[x + i], chroma, red, green, blue);
                L::put(out[r] + std::size_t(x + i) * L::kBytes, red, green, blue);
            }
        }
    }
}

template <class F, class L, class P>
void ToRGBLines<F, L, P>::centeredSingleLine()
{
    centredPairs<L, P>(*this->m_raster, this->m_x, this->m_row, 1, this->m_width, this->m_yPos, 0, this->m_cbPos,
                       this->m_crPos, m_k);
    this->m_row += 1;
}

template <class F, class L, class P>
void ToRGBLines<F, L, P>::centeredMultiLine()
{
    const std::uint8_t *cb = this->m_cbPos, *cr = this->m_crPos;
    auto at = [&](int x, int& b, int& r) {
        b = cb[x];
        r = cr[x];
    };
    emitRow(this->m_row++, this->m_yPos, at);
    emitRow(this->m_row++, this->m_yPos + this->stripWidth(), at);
}

template <class F, class L, class P>
void ToRGBLines<F, L, P>::centeredSquareLine()
{
    centredPairs<L, P>(*this->m_raster, this->m_x, this->m_row, 2, this->m_width, this->m_yPos, this->stripWidth(),
                       this->m_cbPos, this->m_crPos, m_k);
    this->m_row += 2;
}

template <class F, class L, class P>
void ToRGBLines<F, L, P>::cositedSingleLine(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr)
{
    const int width = this->m_width;
    emitRow(this->m_row++, y, [&](int x, int& b, int& r) {
        const int k = x >> 1;
        if (!(x & 1) || x >= width - 1) {
            b = cb[k];
            r = cr[k];
        } else {
            b = mean2(cb[k], cb[k + 1]);
            r = mean2(cr[k], cr[k + 1]);
        }
    });
}

template <class F, class L, class P>
void ToRGBLines<F, L, P>::cositedMultiLine(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr)
{
    const std::uint8_t *lowCb = this->m_cbPos, *lowCr = this->m_crPos;
    emitRow(this->m_row++, y, [&](int x, int& b, int& r) {
        b = mean2(cb[x], lowCb[x]);
        r = mean2(cr[x], lowCr[x]);
    });
}

template <class F, class L, class P>
void ToRGBLines<F, L, P>::cositedSquareLine(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr)
{
    const std::uint8_t *lowCb = this->m_cbPos, *lowCr = this->m_crPos;
    const int width = this->m_width;
    emitRow(this->m_row++, y, [&](int x, int& b, int& r) {
        const int k = x >> 1;
        if (!(x & 1) || x >= width - 1) {
            b = mean2(cb[k], lowCb[k]);
            r = mean2(cr[k], lowCr[k]);
        } else {
            b = mean4(cb[k], lowCb[k], cb[k + 1], lowCb[k + 1]);
            r = mean4(cr[k], lowCr[k], cr[k + 1], lowCr[k + 1]);
        }
    });
}

template class ToRGBLines<Image_YCC2DIBConverter, DIBLayout, CalcToRGB>;
template class ToRGBLines<Image_YCC2DIBConverter, DIBLayout, TableToRGB>;
template class ToRGBLines<Image_YCC2PixConverter, PixLayout, CalcToRGB>;
template class ToRGBLines<Image_YCC2PixConverter, PixLayout, TableToRGB>;
template class ToRGBLines<Image_YCC2RGBConverter, RGBLayout, CalcToRGB>;
template class ToRGBLines<Image_YCC2RGBConverter, RGBLayout, TableToRGB>;

namespace {

bool toRGBTablesBuilt() { return TR_RGB_TABLE && TG_RGB_TABLE && TB_RGB_TABLE && TRB_RGB_TABLE; }

}  // namespace
}  // namespace imaging::colour

using namespace imaging::colour;

bool Image_TableYCC2DIB::isAvail(const Image_Rational* c) { return toRGBTablesBuilt() && isBT601(c); }
bool Image_TableYCC2Pix::isAvail(const Image_Rational* c) { return toRGBTablesBuilt() && isBT601(c); }
bool Image_TableYCC2RGB::isAvail(const Image_Rational* c) { return toRGBTablesBuilt() && isBT601(c); }

// ---------------------------------------------------------------------------------------------------------------
// The shared co-sited scheduling

Image_YCCToRGBConverter::~Image_YCCToRGBConverter() { delete[] m_held; }

short Image_YCCToRGBConverter::setup(const Image_YCC* strip, int x, int y, int& lines)
{
    // A strip in another sampling cannot finish the held-back row: it is converted with its own chroma alone.
    if (strip && m_held && (strip->h() - 1 != m_hShift || strip->v() - 1 != m_vShift)) {
        if (m_hShift == 0)
            convertLine(m_held, m_heldCb, m_heldCr);
        else
            cositedSingleLine(m_held, m_heldCb, m_heldCr);
        delete[] m_held;
        m_held = m_heldCb = m_heldCr = nullptr;
    }
    return Image_ColorConverter::setup(strip, x, y, lines);
}

void Image_YCCToRGBConverter::cache()
{
    const int h = m_hShift + 1;
    const int chromaWidth = (m_width + h - 1) / h;
    if (!m_held) {
        m_held = new (std::nothrow) std::uint8_t[std::size_t(m_width) + 2 * std::size_t(chromaWidth)];
        if (!m_held) {
            // Without room to hold it, the row is converted now with the chroma it has.
            h == 1 ? convertLine(m_yPos, m_cbPos, m_crPos) : cositedSingleLine(m_yPos, m_cbPos, m_crPos);
            return;
        }
        m_heldCb = m_held + m_width;
        m_heldCr = m_heldCb + chromaWidth;
    }
    std::memcpy(m_held, m_yPos, std::size_t(m_width));
    std::memcpy(m_heldCb, m_cbPos, std::size_t(chromaWidth));
    std::memcpy(m_heldCr, m_crPos, std::size_t(chromaWidth));
}

void Image_YCCToRGBConverter::cosited(int lines)
{
    const int w = stripWidth(), cw = chromaStride();
    const bool halfH = m_hShift != 0;
    auto single = [&](const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr) {
        halfH ? cositedSingleLine(y, cb, cr) : convertLine(y, cb, cr);
    };
    auto twoRow = [&](const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr) {
        halfH ? cositedSquareLine(y, cb, cr) : cositedMultiLine(y, cb, cr);
    };
    if (m_vShift == 0) {
        for (; lines > 0; --lines) {
            single(m_yPos, m_cbPos, m_crPos);
            m_yPos += w;
            m_cbPos += cw;
            m_crPos += cw;
        }
        return;
    }
    if (lines <= 0)
        return;
    if (m_held)
        twoRow(m_held, m_heldCb, m_heldCr);
    if (lines >= 3) {
        for (int pair = (lines - 1) / 2; pair > 0; --pair) {
            single(m_yPos, m_cbPos, m_crPos);
            m_yPos += w;
            const std::uint8_t *upperCb = m_cbPos, *upperCr = m_crPos;
            m_cbPos += cw;
            m_crPos += cw;
            twoRow(m_yPos, upperCb, upperCr);
            m_yPos += w;
        }
    }
    single(m_yPos, m_cbPos, m_crPos);
    if (lines % 2)
        return;
    m_yPos += w;
    // The last row lies below the strip's last chroma row: the next strip's first chroma row finishes it.
    if (m_rowsRemaining == 0)
        single(m_yPos, m_cbPos, m_crPos);
    else
        cache();
}
