// RGB-to-YCbCr converters: the co-sited scheduling with its first-strip handling, and the line routines of the
// six concrete classes (three raster layouts, computed or table arithmetic).
#include <immintrin.h>

#include <cstring>
#include <new>
#include <type_traits>

#include "ColorConverterPixels.h"
#include "CpuFeatures.h"
#include "imaging/Image_ColorConverter.h"

namespace imaging::colour {

const std::uint16_t* TableToYCC::yr = nullptr;
const std::uint16_t* TableToYCC::yg = nullptr;
const std::uint16_t* TableToYCC::yb = nullptr;
const std::uint8_t* TableToYCC::cbTable = nullptr;
const std::uint8_t* TableToYCC::crTable = nullptr;

// ---------------------------------------------------------------------------------------------------------------
// The vectorised rows: the terms of whole raster rows, 16 pixels at a time, then the chroma filters over the
// rows of terms, for processors with AVX2. The terms equal CalcToYCC::pixel's for the coefficients that real
// images carry (LumaRed and LumaBlue below 1/2, LumaGreen below 1, their sum at most 1 + 1/256): the weighted
// sum S is formed by multiply-adds of 16-bit pixel values and stays below 2^24, so that each truncating
// division by 1 - KB or 1 - KR (above 1/2) works on a magnitude a that a float holds exactly. The reciprocal is
// taken 2^-20 high: the float estimate of a / d then exceeds it by less than 2^-10 (the quotient is below 512),
// and truncates to the quotient or one more, which the product q d > a tells. The filters add the 16-bit terms
// with 16-bit wrap-around, as the routines' sums are kept.

namespace {

#define IMAGING_AVX2 __attribute__((target("avx2")))
#define IMAGING_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// The reciprocal of d, 2^-20 high.
float highReciprocal(std::int32_t d) { return float(1.0 / d * (1.0 + 1.0 / (1 << 20))); }

// x / d truncated toward zero, for |x| below 2^24 and d above 2^15, with inverse = highReciprocal(d).
__attribute__((always_inline)) inline std::int32_t quotient(std::int32_t x, std::int32_t d, float inverse)
{
    const std::int32_t a = x < 0 ? -x : x;
    std::int32_t q = std::int32_t(float(a) * inverse);
    q -= std::int32_t(q * d > a);
    return x < 0 ? -q : q;
}

// The byte shuffle that gathers channel bytes (at offset `at` of pixels of `size` bytes) of input block
// `part` (16 bytes) into their place among 16 pixels; 0x80 where the block holds none.
struct Gather {
    alignas(16) std::uint8_t index[16];
    constexpr Gather() : index{} {}
    constexpr Gather(int part, int size, int at) : index{}
    {
        for (int i = 0; i < 16; ++i) {
            const int byte = size * i + at - 16 * part;
            index[i] = byte >= 0 && byte < 16 ? std::uint8_t(byte) : 0x80;
        }
    }
};

template <int Size, int At>
struct Gathers {
    Gather part[Size] = {};
    constexpr Gathers()
    {
        for (int p = 0; p < Size; ++p)
            part[p] = Gather(p, Size, At);
    }
};

template <int Size, int At>
IMAGING_AVX2_INLINE __m128i channel(const __m128i* blocks)
{
    static constexpr Gathers<Size, At> g;
    __m128i out = _mm_setzero_si128();
    for (int p = 0; p < Size; ++p)
        out = _mm_or_si128(
            out, _mm_shuffle_epi8(blocks[p], _mm_load_si128(reinterpret_cast<const __m128i*>(g.part[p].index))));
    return out;
}

// The R, G and B bytes of 16 pixels of the layout.
template <class L>
IMAGING_AVX2_INLINE void load16(const std::uint8_t* p, __m128i& r, __m128i& g, __m128i& b)
{
    constexpr int size = L::kBytes;
    __m128i blocks[size];
    for (int i = 0; i < size; ++i)
        blocks[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    if constexpr (std::is_same_v<L, PixLayout>) {
        r = channel<4, 1>(blocks);
        g = channel<4, 2>(blocks);
        b = channel<4, 3>(blocks);
    } else if constexpr (std::is_same_v<L, DIBLayout>) {
        r = channel<3, 2>(blocks);
        g = channel<3, 1>(blocks);
        b = channel<3, 0>(blocks);
    } else {
        r = channel<3, 0>(blocks);
        g = channel<3, 1>(blocks);
        b = channel<3, 2>(blocks);
    }
}

// quotient() of eight lanes: the estimate of |x| / d, one down where q d > |x| (the mask is -1 there), with
// x's sign.
IMAGING_AVX2_INLINE __m256i quotient8(__m256i x, __m256i d, __m256 inverse)
{
    const __m256i a = _mm256_abs_epi32(x);
    const __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(a), inverse));
    const __m256i exact = _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_mullo_epi32(q, d), a));
    return _mm256_sign_epi32(exact, x);
}

}  // namespace

bool computedTermsInRange(const std::int64_t* k)
{
    return k[0] >= 0 && k[1] >= 0 && k[2] >= 0 && k[0] < 32768 && k[2] < 32768 && k[1] < 65535 &&
           k[0] + k[1] + k[2] <= 65536 + 256;
}

namespace {

template <class L>
IMAGING_AVX2 void termsAVX2(const std::int64_t* k64, const std::uint8_t* __restrict pixels, int n,
                            std::uint8_t* __restrict y, std::int16_t* __restrict cb, std::int16_t* __restrict cr)
{
    const std::int32_t kr = std::int32_t(k64[0]), kg = std::int32_t(k64[1]), kb = std::int32_t(k64[2]);
    const std::int32_t db = 65536 - kb, dr = 65536 - kr;
    const float inverseB = highReciprocal(db), inverseR = highReciprocal(dr);
    // S = (R, G) . (KR, KG / 2) + (B, G) . (KB, KG - KG / 2), each a multiply-add of 16-bit pairs.
    const __m256i rg = _mm256_set1_epi32(int(std::uint16_t(kr)) | int(std::uint16_t(kg / 2)) << 16);
    const __m256i bg = _mm256_set1_epi32(int(std::uint16_t(kb)) | int(std::uint16_t(kg - kg / 2)) << 16);
    const __m256i round = _mm256_set1_epi32(32768), vdb = _mm256_set1_epi32(db), vdr = _mm256_set1_epi32(dr);
    const __m256 invB = _mm256_set1_ps(inverseB), invR = _mm256_set1_ps(inverseR);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i r8, g8, b8;
        load16<L>(pixels + std::size_t(i) * L::kBytes, r8, g8, b8);
        const __m256i r = _mm256_cvtepu8_epi16(r8), g = _mm256_cvtepu8_epi16(g8), b = _mm256_cvtepu8_epi16(b8);
        __m256i luma[2], blue[2], red[2];
        for (int half = 0; half < 2; ++half) {
            // Pixels 0-3 and 8-11 (half 0) or 4-7 and 12-15 (half 1) in 32-bit lanes.
            const __m256i pr = half ? _mm256_unpackhi_epi16(r, g) : _mm256_unpacklo_epi16(r, g);
            const __m256i pb = half ? _mm256_unpackhi_epi16(b, g) : _mm256_unpacklo_epi16(b, g);
            const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(pr, rg), _mm256_madd_epi16(pb, bg));
            // B x 65536 and R x 65536: the pixel value in the high half of each lane.
            const __m256i zero = _mm256_setzero_si256();
            const __m256i b16 = half ? _mm256_unpackhi_epi16(zero, b) : _mm256_unpacklo_epi16(zero, b);
            const __m256i r16 = half ? _mm256_unpackhi_epi16(zero, r) : _mm256_unpacklo_epi16(zero, r);
            luma[half] = _mm256_srli_epi32(_mm256_add_epi32(sum, round), 16);
            blue[half] = quotient8(_mm256_sub_epi32(b16, sum), vdb, invB);
            red[half] = quotient8(_mm256_sub_epi32(r16, sum), vdr, invR);
        }
        // Packing the halves restores the pixel order within each 128-bit lane; Y saturates at 255.
        const __m256i y16 = _mm256_packus_epi32(luma[0], luma[1]);
        const __m128i y8 = _mm_packus_epi16(_mm256_castsi256_si128(y16), _mm256_extracti128_si256(y16, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i), y8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cb + i), _mm256_packs_epi32(blue[0], blue[1]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cr + i), _mm256_packs_epi32(red[0], red[1]));
    }
    for (; i < n; ++i) {
        int red, green, blue;
        L::get(pixels + std::size_t(i) * L::kBytes, red, green, blue);
        const std::int32_t sum = kr * red + kg * green + kb * blue;
        y[i] = sum >= 255 * 65536 + 32768 ? 255 : std::uint8_t((sum + 32768) >> 16);
        cb[i] = std::int16_t(quotient(blue * 65536 - sum, db, inverseB));
        cr[i] = std::int16_t(quotient(red * 65536 - sum, dr, inverseR));
    }
}

}  // namespace

void computedTermsAVX2(const std::int64_t* k, const std::uint8_t* rgb, int n, std::uint8_t* y, std::int16_t* cb,
                       std::int16_t* cr)
{
    termsAVX2<RGBLayout>(k, rgb, n, y, cb, cr);
}

namespace {

// A chroma sample of the computed arithmetic from a sum of terms of total weight 2^log2Weight.
__attribute__((always_inline)) inline std::uint8_t chromaOf(int sum, int log2Weight)
{
    return CalcToYCC::chroma(sum, log2Weight);
}

// 16 chroma samples of pair sums of the terms (one row, or two added), of weight 2^(D - 1): int16(sum) rounded
// half to even over 2^D, plus 128, clamped.
template <int D>
IMAGING_AVX2_INLINE void pairSamples16(const std::int16_t* a, const std::int16_t* b, std::uint8_t* out)
{
    const __m256i ones = _mm256_set1_epi16(1);
    __m256i v[2];
    for (int h = 0; h < 2; ++h) {
        __m256i sum = _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 16 * h)), ones);
        if (b)
            sum = _mm256_add_epi32(
                sum, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 16 * h)), ones));
        sum = _mm256_srai_epi32(_mm256_slli_epi32(sum, 16), 16);  // the 16-bit sum
        const __m256i odd = _mm256_and_si256(_mm256_srai_epi32(sum, D), _mm256_set1_epi32(1));
        const __m256i rounded = _mm256_srai_epi32(
            _mm256_add_epi32(sum, _mm256_add_epi32(odd, _mm256_set1_epi32((1 << (D - 1)) - 1))), D);
        v[h] = _mm256_add_epi32(rounded, _mm256_set1_epi32(128));
    }
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(v[0], v[1]), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
}

// Chroma sample k from the terms of pixels 2k and 2k + 1 of one row (b null) or two; an odd last pixel alone.
IMAGING_AVX2 void boxPairs(const std::int16_t* __restrict a, const std::int16_t* __restrict b, int width,
                           std::uint8_t* __restrict out)
{
    const int pairs = width / 2;
    int k = 0;
    for (; k + 16 <= pairs; k += 16)
        b ? pairSamples16<3>(a + 2 * k, b + 2 * k, out + k) : pairSamples16<2>(a + 2 * k, nullptr, out + k);
    if (b) {
        for (; k < pairs; ++k)
            out[k] = chromaOf(std::int16_t(a[2 * k] + a[2 * k + 1] + b[2 * k] + b[2 * k + 1]), 2);
        if (width & 1)
            out[pairs] = chromaOf(std::int16_t(a[width - 1] + b[width - 1]), 1);
    } else {
        for (; k < pairs; ++k)
            out[k] = chromaOf(std::int16_t(a[2 * k] + a[2 * k + 1]), 1);
        if (width & 1)
            out[pairs] = chromaOf(a[width - 1], 0);
    }
}

// Chroma sample x from pixel x of two stacked rows.
IMAGING_AVX2 void boxColumns(const std::int16_t* __restrict a, const std::int16_t* __restrict b, int width,
                             std::uint8_t* __restrict out)
{
    for (int x = 0; x < width; ++x)
        out[x] = chromaOf(std::int16_t(a[x] + b[x]), 1);
}

// Chroma sample x from the terms of pixel x, of weight 2^log2Weight.
IMAGING_AVX2 void samples(const std::int16_t* __restrict t, int width, int log2Weight, std::uint8_t* __restrict out)
{
    for (int x = 0; x < width; ++x)
        out[x] = chromaOf(t[x], log2Weight);
}

// The vertical [1, 2, 1] sums of three rows of terms.
IMAGING_AVX2 void columnSums(const std::int16_t* __restrict above, const std::int16_t* __restrict centre,
                             const std::int16_t* __restrict below, int width, std::int16_t* __restrict out)
{
    for (int x = 0; x < width; ++x)
        out[x] = std::int16_t(above[x] + 2 * centre[x] + below[x]);
}

// Co-sited chroma sample k on pixel 2k: the horizontal [1, 2, 1] of terms t (themselves of weight
// 2^log2Weight) where pixels 2k - 1 and 2k + 1 lie in the row, else pixel 2k alone.
IMAGING_AVX2 void cositedSamples(const std::int16_t* __restrict t, int width, int log2Weight,
                                 std::uint8_t* __restrict out)
{
    const int samples = (width + 1) / 2;
    out[0] = chromaOf(t[0], log2Weight);
    for (int k = 1; k < samples; ++k) {
        const int x = 2 * k;
        out[k] = x + 1 < width ? chromaOf(std::int16_t(t[x - 1] + 2 * t[x] + t[x + 1]), log2Weight + 2)
                               : chromaOf(t[x], log2Weight);
    }
}

}  // namespace

template <class F, class L, class P>
bool ToYCCLines<F, L, P>::vectorRows()
{
    if constexpr (!std::is_same_v<P, CalcToYCC>) {
        return false;
    } else {
        if (!haveAVX2() || !computedTermsInRange(m_k))
            return false;
        if (!m_termBlock) {
            // Per row: the luma terms, then Cb and Cr, 16 bits each, of the rectangle's width; the fourth row
            // holds the co-sited filters' column sums.
            // Each part starts at a multiple of 32 bytes from the block's start.
            const std::size_t w = std::size_t(this->m_width);
            const std::size_t lumaBytes = (w + 31) / 32 * 32, chromaBytes = (2 * w + 31) / 32 * 32;
            const std::size_t rowBytes = lumaBytes + 2 * chromaBytes;
            m_termBlock.reset(new (std::nothrow) std::uint8_t[4 * rowBytes]);
            if (!m_termBlock)
                return false;
            std::uint8_t* next = m_termBlock.get();
            for (TermRow& r : m_termRows) {
                r.y = next;
                r.cb = reinterpret_cast<std::int16_t*>(next + lumaBytes);
                r.cr = reinterpret_cast<std::int16_t*>(next + lumaBytes + chromaBytes);
                next += rowBytes;
            }
        }
        return true;
    }
}

template <class F, class L, class P>
const typename ToYCCLines<F, L, P>::TermRow& ToYCCLines<F, L, P>::terms(int row)
{
    TermRow& r = m_termRows[row % 3];
    if (r.row != row) {
        termsAVX2<L>(m_k, L::row(*this->m_raster, row) + std::size_t(this->m_x) * L::kBytes, this->m_width, r.y, r.cb,
                     r.cr);
        r.row = row;
    }
    return r;
}

// The two rows of a co-sited pair: their luma, and the vertical [1, 2, 1] sums of the chroma terms around them
// (in the fourth slot).
template <class F, class L, class P>
const typename ToYCCLines<F, L, P>::TermRow& ToYCCLines<F, L, P>::cositedColumns()
{
    const int row = this->m_row, w = this->m_width;
    this->m_row += 2;
    const TermRow& above = terms(row - 1);
    const TermRow& c = terms(row);
    const TermRow& below = terms(row + 1);
    std::memcpy(this->m_yPos, c.y, std::size_t(w));
    std::memcpy(this->m_yPos + this->stripWidth(), below.y, std::size_t(w));
    const TermRow& sums = m_termRows[3];
    columnSums(above.cb, c.cb, below.cb, w, sums.cb);
    columnSums(above.cr, c.cr, below.cr, w, sums.cr);
    return sums;
}

// ---------------------------------------------------------------------------------------------------------------
// The line routines, pixel by pixel

template <class F, class L, class P>
typename ToYCCLines<F, L, P>::Terms ToYCCLines<F, L, P>::at(int row, int x) const
{
    const std::uint8_t* p = L::row(*this->m_raster, row) + std::size_t(this->m_x + x) * L::kBytes;
    int red, green, blue;
    L::get(p, red, green, blue);
    Terms t;
    P::pixel(m_k, red, green, blue, t.y, t.cb, t.cr);
    return t;
}

template <class F, class L, class P>
std::uint8_t ToYCCLines<F, L, P>::chroma(int sum, int log2Weight) const
{
    return P::chroma(sum, log2Weight);
}

// With H = 2 and an odd width, the luma one column right of the rectangle repeats value.
template <class F, class L, class P>
void ToYCCLines<F, L, P>::padLuma(std::uint8_t* y, std::uint8_t value) const
{
    if (this->m_hShift && (this->m_width & 1))
        y[this->m_width] = value;
}

template <class F, class L, class P>
short ToYCCLines<F, L, P>::setup(const Image_YCC* strip, int x, int y, int& lines)
{
    fixedCoefficients(strip, m_k);
    // The raster may have changed since the last strip: no terms are kept over.
    for (TermRow& r : m_termRows)
        r.row = -1;
    return F::setup(strip, x, y, lines);
}

template <class F, class L, class P>
void ToYCCLines<F, L, P>::copyLine()
{
    if (vectorRows()) {
        const TermRow& t = terms(this->m_row++);
        std::memcpy(this->m_yPos, t.y, std::size_t(this->m_width));
        samples(t.cb, this->m_width, 0, this->m_cbPos);
        samples(t.cr, this->m_width, 0, this->m_crPos);
        return;
    }
    const int row = this->m_row++;
    for (int x = 0; x < this->m_width; ++x) {
        const Terms t = at(row, x);
        this->m_yPos[x] = std::uint8_t(t.y);
        this->m_cbPos[x] = chroma(t.cb, 0);
        this->m_crPos[x] = chroma(t.cr, 0);
    }
}

template <class F, class L, class P>
void ToYCCLines<F, L, P>::centeredSingleLine()
{
    if (vectorRows()) {
        const TermRow& t = terms(this->m_row++);
        const int w = this->m_width;
        std::memcpy(this->m_yPos, t.y, std::size_t(w));
        boxPairs(t.cb, nullptr, w, this->m_cbPos);
        boxPairs(t.cr, nullptr, w, this->m_crPos);
        padLuma(this->m_yPos, t.y[w - 1]);
        return;
    }
    const int row = this->m_row++, w = this->m_width;
    std::uint8_t* y = this->m_yPos;
    for (int x = 0, k = 0; x < w; x += 2, ++k) {
        const Terms a = at(row, x);
        y[x] = std::uint8_t(a.y);
        if (x + 1 < w) {
            const Terms b = at(row, x + 1);
            y[x + 1] = std::uint8_t(b.y);
            this->m_cbPos[k] = chroma(a.cb + b.cb, 1);
            this->m_crPos[k] = chroma(a.cr + b.cr, 1);
        } else {
            this->m_cbPos[k] = chroma(a.cb, 0);
            this->m_crPos[k] = chroma(a.cr, 0);
        }
    }
    padLuma(y, y[w - 1]);
}

template <class F, class L, class P>
void ToYCCLines<F, L, P>::centeredMultiLine()
{
    if (vectorRows()) {
        const TermRow& a = terms(this->m_row);
        const TermRow& b = terms(this->m_row + 1);
        this->m_row += 2;
        std::memcpy(this->m_yPos, a.y, std::size_t(this->m_width));
        std::memcpy(this->m_yPos + this->stripWidth(), b.y, std::size_t(this->m_width));
        boxColumns(a.cb, b.cb, this->m_width, this->m_cbPos);
        boxColumns(a.cr, b.cr, this->m_width, this->m_crPos);
        return;
    }
    const int row = this->m_row;
    this->m_row += 2;
    std::uint8_t* upper = this->m_yPos;
    std::uint8_t* lower = upper + this->stripWidth();
    for (int x = 0; x < this->m_width; ++x) {
        const Terms a = at(row, x), b = at(row + 1, x);
        upper[x] = std::uint8_t(a.y);
        lower[x] = std::uint8_t(b.y);
        this->m_cbPos[x] = chroma(a.cb + b.cb, 1);
        this->m_crPos[x] = chroma(a.cr + b.cr, 1);
    }
}

template <class F, class L, class P>
void ToYCCLines<F, L, P>::centeredSquareLine()
{
    if (vectorRows()) {
        const TermRow& a = terms(this->m_row);
        const TermRow& b = terms(this->m_row + 1);
        this->m_row += 2;
        const int w = this->m_width;
        std::uint8_t* upper = this->m_yPos;
        std::uint8_t* lower = upper + this->stripWidth();
        std::memcpy(upper, a.y, std::size_t(w));
        std::memcpy(lower, b.y, std::size_t(w));
        boxPairs(a.cb, b.cb, w, this->m_cbPos);
        boxPairs(a.cr, b.cr, w, this->m_crPos);
        padLuma(upper, upper[w - 1]);
        padLuma(lower, upper[w - 1]);
        return;
    }
    const int row = this->m_row, w = this->m_width;
    this->m_row += 2;
    std::uint8_t* upper = this->m_yPos;
    std::uint8_t* lower = upper + this->stripWidth();
    for (int x = 0, k = 0; x < w; x += 2, ++k) {
        const Terms a = at(row, x), c = at(row + 1, x);
        upper[x] = std::uint8_t(a.y);
        lower[x] = std::uint8_t(c.y);
        if (x + 1 < w) {
            const Terms b = at(row, x + 1), d = at(row + 1, x + 1);
            upper[x + 1] = std::uint8_t(b.y);
            lower[x + 1] = std::uint8_t(d.y);
            this->m_cbPos[k] = chroma(a.cb + b.cb + c.cb + d.cb, 2);
            this->m_crPos[k] = chroma(a.cr + b.cr + c.cr + d.cr, 2);
        } else {
            this->m_cbPos[k] = chroma(a.cb + c.cb, 1);
            this->m_crPos[k] = chroma(a.cr + c.cr, 1);
        }
    }
    padLuma(upper, upper[w - 1]);
    padLuma(lower, upper[w - 1]);
}

template <class F, class L, class P>
void ToYCCLines<F, L, P>::cositedYLine()
{
    if (vectorRows()) {
        const TermRow& t = terms(this->m_row++);
        std::memcpy(this->m_yPos, t.y, std::size_t(this->m_width));
        padLuma(this->m_yPos, t.y[this->m_width - 1]);
        return;
    }
    const int row = this->m_row++;
    std::uint8_t* y = this->m_yPos;
    for (int x = 0; x < this->m_width; ++x)
        y[x] = std::uint8_t(at(row, x).y);
    padLuma(y, y[this->m_width - 1]);
}

template <class F, class L, class P>
void ToYCCLines<F, L, P>::cositedSingleLine()
{
    if (vectorRows()) {
        const TermRow& t = terms(this->m_row++);
        const int w = this->m_width;
        std::memcpy(this->m_yPos, t.y, std::size_t(w));
        cositedSamples(t.cb, w, 0, this->m_cbPos);
        cositedSamples(t.cr, w, 0, this->m_crPos);
        padLuma(this->m_yPos, t.y[w - 1]);
        return;
    }
    const int row = this->m_row++, w = this->m_width;
    std::uint8_t* y = this->m_yPos;
    for (int x = 0; x < w; ++x)
        y[x] = std::uint8_t(at(row, x).y);
    for (int x = 0, k = 0; x < w; x += 2, ++k) {
        const Terms c = at(row, x);
        int cb = c.cb, cr = c.cr, weight = 0;
        if (x >= 1 && x + 1 < w) {
            const Terms l = at(row, x - 1), r = at(row, x + 1);
            cb = l.cb + 2 * c.cb + r.cb;
            cr = l.cr + 2 * c.cr + r.cr;
            weight = 2;
        }
        this->m_cbPos[k] = chroma(cb, weight);
        this->m_crPos[k] = chroma(cr, weight);
    }
    padLuma(y, y[w - 1]);
}

template <class F, class L, class P>
void ToYCCLines<F, L, P>::cositedMultiLine()
{
    if (vectorRows()) {
        const TermRow& sums = cositedColumns();
        samples(sums.cb, this->m_width, 2, this->m_cbPos);
        samples(sums.cr, this->m_width, 2, this->m_crPos);
        return;
    }
    const int row = this->m_row;
    this->m_row += 2;
    std::uint8_t* upper = this->m_yPos;
    std::uint8_t* lower = upper + this->stripWidth();
    for (int x = 0; x < this->m_width; ++x) {
        const Terms above = at(row - 1, x), c = at(row, x), below = at(row + 1, x);
        upper[x] = std::uint8_t(c.y);
        lower[x] = std::uint8_t(below.y);
        this->m_cbPos[x] = chroma(above.cb + 2 * c.cb + below.cb, 2);
        this->m_crPos[x] = chroma(above.cr + 2 * c.cr + below.cr, 2);
    }
}

template <class F, class L, class P>
void ToYCCLines<F, L, P>::cositedSquareLine()
{
    if (vectorRows()) {
        const int w = this->m_width;
        const TermRow& sums = cositedColumns();
        cositedSamples(sums.cb, w, 2, this->m_cbPos);
        cositedSamples(sums.cr, w, 2, this->m_crPos);
        std::uint8_t* upper = this->m_yPos;
        padLuma(upper, upper[w - 1]);
        padLuma(upper + this->stripWidth(), upper[w - 1]);
        return;
    }
    const int row = this->m_row, w = this->m_width;
    this->m_row += 2;
    std::uint8_t* upper = this->m_yPos;
    std::uint8_t* lower = upper + this->stripWidth();
    // The vertical [1, 2, 1] sums of one column, and the luma of its centre and lower pixel.
    auto column = [&](int x, int& cb, int& cr) {
        const Terms above = at(row - 1, x), c = at(row, x), below = at(row + 1, x);
        cb = above.cb + 2 * c.cb + below.cb;
        cr = above.cr + 2 * c.cr + below.cr;
        upper[x] = std::uint8_t(c.y);
        lower[x] = std::uint8_t(below.y);
    };
    for (int x = 0, k = 0; x < w; x += 2, ++k) {
        int cb, cr;
        column(x, cb, cr);
        int weight = 2;
        if (x >= 1 && x + 1 < w) {
            int lcb, lcr, rcb, rcr;
            column(x - 1, lcb, lcr);
            column(x + 1, rcb, rcr);
            cb = lcb + 2 * cb + rcb;
            cr = lcr + 2 * cr + rcr;
            weight = 4;
        } else if (x + 1 < w) {
            int rcb, rcr;
            column(x + 1, rcb, rcr);  // its luma only
        }
        this->m_cbPos[k] = chroma(cb, weight);
        this->m_crPos[k] = chroma(cr, weight);
    }
    padLuma(upper, upper[w - 1]);
    padLuma(lower, upper[w - 1]);
}

template class ToYCCLines<Image_DIB2YCCConverter, DIBLayout, CalcToYCC>;
template class ToYCCLines<Image_DIB2YCCConverter, DIBLayout, TableToYCC>;
template class ToYCCLines<Image_RGB2YCCConverter, RGBLayout, CalcToYCC>;
template class ToYCCLines<Image_RGB2YCCConverter, RGBLayout, TableToYCC>;
template class ToYCCLines<Image_Pix2YCCConverter, PixLayout, CalcToYCC>;
template class ToYCCLines<Image_Pix2YCCConverter, PixLayout, TableToYCC>;

namespace {

// Answers whether the tables serve these coefficients, and points the table variants at their parts.
bool toYCCAvailable(const Image_Rational* c)
{
    if (!TRGB_YCC_TABLE || !isBT601(c))
        return false;
    const std::uint8_t* t = TRGB_YCC_TABLE;
    TableToYCC::yr = reinterpret_cast<const std::uint16_t*>(t + Exif_MakeTable::kYROffset);
    TableToYCC::yg = reinterpret_cast<const std::uint16_t*>(t + Exif_MakeTable::kYGOffset);
    TableToYCC::yb = reinterpret_cast<const std::uint16_t*>(t + Exif_MakeTable::kYBOffset);
    TableToYCC::cbTable = t + Exif_MakeTable::kCBOffset;
    TableToYCC::crTable = t + Exif_MakeTable::kCROffset;
    return true;
}

}  // namespace
}  // namespace imaging::colour

using namespace imaging::colour;

bool Image_TableDIB2YCC::isAvail(const Image_Rational* c) { return toYCCAvailable(c); }
bool Image_TableRGB2YCC::isAvail(const Image_Rational* c) { return toYCCAvailable(c); }
bool Image_TablePix2YCC::isAvail(const Image_Rational* c) { return toYCCAvailable(c); }

// ---------------------------------------------------------------------------------------------------------------
// The shared co-sited scheduling

short Image_RGBToYCCConverter::initialize(const Image_RGB* raster, int x, int y, int width, int height)
{
    m_firstStrip = 1;
    return Image_ColorConverter::initialize(raster, x, y, width, height);
}

void Image_RGBToYCCConverter::squareLinePad()
{
    // Completes the pair of an odd last row: its luma row, from the rectangle's left column over the width
    // rounded up to a multiple of H (the padded column included), is copied into the row below when the strip
    // has one.
    const int w = stripWidth();
    std::uint8_t* below = m_yPos + w;
    if (below + w > m_strip->y() + std::size_t(w) * std::size_t(m_strip->height()))
        return;
    std::memcpy(below, m_yPos, std::size_t(m_hShift ? (m_width + 1) & ~1 : m_width));
}

void Image_RGBToYCCConverter::cosited(int lines)
{
    const int w = stripWidth(), cw = chromaStride();
    const bool halfH = m_hShift != 0;
    if (m_vShift == 0) {
        for (; lines > 0; --lines) {
            halfH ? cositedSingleLine() : copyLine();
            m_yPos += w;
            m_cbPos += cw;
            m_crPos += cw;
        }
        m_firstStrip = 0;
        return;
    }
    // The top pair of the rectangle has no row above it: its chroma row comes from its first row alone.
    if (m_firstStrip && lines >= 2) {
        halfH ? cositedSingleLine() : copyLine();
        m_yPos += w;
        m_cbPos += cw;
        m_crPos += cw;
        cositedYLine();
        m_yPos += w;
        lines -= 2;
    }
    for (; lines >= 2; lines -= 2) {
        halfH ? cositedSquareLine() : cositedMultiLine();
        m_yPos += 2 * w;
        m_cbPos += cw;
        m_crPos += cw;
    }
    if (lines == 1) {
        halfH ? cositedSingleLine() : copyLine();
        squareLinePad();
    }
    m_firstStrip = 0;
}
