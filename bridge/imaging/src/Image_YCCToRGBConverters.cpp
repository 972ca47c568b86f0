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

} // namespace

// The computed arithmetic over a run of at most kRun pixels whose chroma is already expanded to one sample a
// pixel, in 32-bit lanes: valid coefficients (each 0 to 1 in 16.16) keep every term below 2^26. G's division by
// KG is a float estimate corrected to the exact truncated quotient.
constexpr int kRun = 256;

__attribute__((always_inline)) inline void calcRunBody(const std::int32_t* k, float inverseKG,
                                                       const std::uint8_t* __restrict y,
                                                       const std::uint8_t* __restrict cb,
                                                       const std::uint8_t* __restrict cr, int n,
                                                       std::uint8_t* __restrict red, std::uint8_t* __restrict green,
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
        const __m128i bytes = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, load(s.r[part])),
                                                        _mm_shuffle_epi8(g, load(s.g[part]))),
                                           _mm_shuffle_epi8(b, load(s.b[part])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * part), bytes);
    }
}

// The pixels of 16 R, G and B bytes in the layout.
template <class L>
IMAGING_AVX2 void store16(std::uint8_t* out, __m128i r, __m128i g, __m128i b)
{
    if constexpr (L::kBytes == 4) {
        const __m128i zeroR0 = _mm_unpacklo_epi8(_mm_setzero_si128(), r), zeroR1 = _mm_unpackhi_epi8(_mm_setzero_si128(), r);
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

// A 16.16 value rounded half to even into a byte, clamped.
IMAGING_AVX2 __m256i toByte(__m256i v, __m256i half, __m256i one, __m256i zero, __m256i top)
{
    const __m256i odd = _mm256_and_si256(_mm256_srai_epi32(v, 16), one);
    const __m256i rounded = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(v, half), odd), 16);
    return _mm256_min_epi32(_mm256_max_epi32(rounded, zero), top);
}

// Eight pixels of calcRunBody's arithmetic: Y and the chroma as 32-bit lanes in, R, G, B out.
IMAGING_AVX2 void pixels8(__m256i y, __m256i cb, __m256i cr, const __m256i* k, __m256 inverseKG, __m256i& red,
                          __m256i& green, __m256i& blue)
{
    // k: KR, KG, KB, 131072 - 2 KR, 131072 - 2 KB, KG / 2, each in every lane.
    const __m256i c128 = _mm256_set1_epi32(128), half = _mm256_set1_epi32(0x7FFF), one = _mm256_set1_epi32(1);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
    const __m256i y16 = _mm256_slli_epi32(y, 16);
    const __m256i rv = _mm256_add_epi32(y16, _mm256_mullo_epi32(k[3], _mm256_sub_epi32(cr, c128)));
    const __m256i bv = _mm256_add_epi32(y16, _mm256_mullo_epi32(k[4], _mm256_sub_epi32(cb, c128)));
    red = toByte(rv, half, one, zero, top);
    blue = toByte(bv, half, one, zero, top);
    const __m256i num = _mm256_sub_epi32(_mm256_add_epi32(k[5], y16),
                                         _mm256_add_epi32(_mm256_mullo_epi32(k[0], red), _mm256_mullo_epi32(k[2], blue)));
    // The estimate q goes up by one where (q + 1) KG <= num and down by one where q KG > num (the masks are -1
    // where the first does not hold and where the second holds).
    const __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(num), inverseKG));
    const __m256i product = _mm256_mullo_epi32(q, k[1]);
    const __m256i notUp = _mm256_cmpgt_epi32(_mm256_add_epi32(product, k[1]), num);
    const __m256i down = _mm256_cmpgt_epi32(product, num);
    green = _mm256_add_epi32(_mm256_add_epi32(q, one), _mm256_add_epi32(notUp, down));
    green = _mm256_min_epi32(_mm256_max_epi32(green, zero), top);
}

// The bytes of 16 values in two registers of eight 32-bit lanes.
IMAGING_AVX2 __m128i bytes16(__m256i lo, __m256i hi)
{
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8);
    const __m128i w0 = _mm256_castsi256_si128(words), w1 = _mm256_extracti128_si256(words, 1);
    return _mm_packus_epi16(w0, w1);
}

} // namespace

// A row of n pixels: luma y, chroma of full resolution (shift 0) or one sample per two pixels (shift 1).
// Returns the pixels done (a multiple of 16); the caller converts the rest.
template <class L>
__attribute__((target("avx2"))) int rowAVX2(const std::int32_t* k32, float inverseKG, const std::uint8_t* y,
                                           const std::uint8_t* cb, const std::uint8_t* cr, int n, int shift,
                                           std::uint8_t* out)
{
    const __m256i k[6] = {_mm256_set1_epi32(k32[0]),          _mm256_set1_epi32(k32[1]),
                          _mm256_set1_epi32(k32[2]),          _mm256_set1_epi32(131072 - 2 * k32[0]),
                          _mm256_set1_epi32(131072 - 2 * k32[2]), _mm256_set1_epi32(k32[1] >> 1)};
    const __m256 inverse = _mm256_set1_ps(inverseKG);
    int i = 0;
    for (; i + 16 <= n; i += 16, out += 16 * L::kBytes) {
        const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i));
        __m128i b, r;
        if (shift) {
            const __m128i b8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + i / 2));
            const __m128i r8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + i / 2));
            b = _mm_unpacklo_epi8(b8, b8);
            r = _mm_unpacklo_epi8(r8, r8);
        } else {
            b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + i));
            r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + i));
        }
        __m256i red[2], green[2], blue[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i ly = half ? _mm_unpackhi_epi64(luma, luma) : luma;
            const __m128i lb = half ? _mm_unpackhi_epi64(b, b) : b;
            const __m128i lr = half ? _mm_unpackhi_epi64(r, r) : r;
            pixels8(_mm256_cvtepu8_epi32(ly), _mm256_cvtepu8_epi32(lb), _mm256_cvtepu8_epi32(lr), k, inverse,
                    red[half], green[half], blue[half]);
        }
        store16<L>(out, bytes16(red[0], red[1]), bytes16(green[0], green[1]), bytes16(blue[0], blue[1]));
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

// The pixels of a run whose chroma is one sample a pixel (the tail beyond the vectorised part pixel by pixel).
template <class L>
void convertRun(const std::int32_t* k32, float inverse, const std::uint8_t* y, const std::uint8_t* cb,
                const std::uint8_t* cr, int n, std::uint8_t* out)
{
    const int done = rowAVX2<L>(k32, inverse, y, cb, cr, n, 0, out);
    std::uint8_t red[kRun], green[kRun], blue[kRun];
    calcRunGeneric(k32, inverse, y + done, cb + done, cr + done, n - done, red, green, blue);
    out += std::size_t(done) * L::kBytes;
    for (int i = 0; i < n - done; ++i, out += L::kBytes)
        L::put(out, red[i], green[i], blue[i]);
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
    int done = 0;
    if (haveAVX2()) {
        for (int r = 0; r < rows; ++r)
            done = rowAVX2<L>(k32, inverse, y + std::ptrdiff_t(r) * stride, cb, cr, width, shift,
                              L::row(raster, row + r) + std::size_t(x0) * L::kBytes);
        if (done == width)
            return true;
    }
    std::uint8_t eCb[kRun], eCr[kRun], red[kRun], green[kRun], blue[kRun];
    for (int start = done; start < width; start += kRun) {
        const int n = std::min(kRun, width - start);
        for (int i = 0; i < n; ++i) {
            eCb[i] = cb[(start + i) >> shift];
            eCr[i] = cr[(start + i) >> shift];
        }
        for (int r = 0; r < rows; ++r) {
            calcRunGeneric(k32, inverse, y + std::ptrdiff_t(r) * stride + start, eCb, eCr, n, red, green, blue);
            std::uint8_t* out = L::row(raster, row + r) + std::size_t(x0 + start) * L::kBytes;
            for (int i = 0; i < n; ++i, out += L::kBytes)
                L::put(out, red[i], green[i], blue[i]);
        }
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
        if (haveAVX2() && coefficients32(m_k, k32, inverse)) {
            std::uint8_t eCb[kRun], eCr[kRun];
            for (int start = 0; start < width; start += kRun) {
                const int n = std::min(kRun, width - start);
                for (int i = 0; i < n; ++i) {
                    int b, r;
                    chromaAt(start + i, b, r);
                    eCb[i] = std::uint8_t(b);
                    eCr[i] = std::uint8_t(r);
                }
                convertRun<L>(k32, inverse, y + start, eCb, eCr, n, out + std::size_t(start) * L::kBytes);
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

} // namespace
} // namespace imaging::colour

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
