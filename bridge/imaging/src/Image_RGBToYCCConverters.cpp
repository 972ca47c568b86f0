// RGB-to-YCbCr converters: the co-sited scheduling with its first-strip handling, and the line routines of the
// six concrete classes (three raster layouts, computed or table arithmetic).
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
// The vectorised rows: the terms of whole raster rows in 32-bit lanes, then the chroma filters over the rows of
// terms, for processors with AVX2. The terms equal CalcToYCC::pixel's for coefficients of 0 to 1 whose sum is
// at most 2 and whose divisors 1 - KB and 1 - KR are at least 1/256: the weighted sum S then stays below 2^26,
// and each truncating division is a float estimate of the quotient's magnitude, within one of it, corrected by
// exact products. The filters add the 16-bit terms with 16-bit wrap-around, as the routines' sums are kept.

namespace {

#define IMAGING_AVX2 __attribute__((target("avx2")))

} // namespace

bool computedTermsInRange(const std::int64_t* k)
{
    return k[0] >= 0 && k[1] >= 0 && k[2] >= 0 && k[0] <= 65536 - 256 && k[2] <= 65536 - 256 && k[1] <= 65536 &&
           k[0] + k[1] + k[2] <= 131072;
}

namespace {

// x / d truncated toward zero, for |x| below 2^26 and d from 256 to 65536.
__attribute__((always_inline)) inline std::int32_t quotient(std::int32_t x, std::int32_t d, float inverse)
{
    const std::int32_t a = x < 0 ? -x : x;
    std::int32_t q = std::int32_t(float(a) * inverse);
    q += std::int32_t((q + 1) * d <= a);
    q -= std::int32_t(q * d > a);
    return x < 0 ? -q : q;
}

template <class L>
IMAGING_AVX2 void termsAVX2(const std::int64_t* k64, const std::uint8_t* __restrict pixels, int n,
                            std::uint8_t* __restrict y, std::int16_t* __restrict cb, std::int16_t* __restrict cr)
{
    const std::int32_t kr = std::int32_t(k64[0]), kg = std::int32_t(k64[1]), kb = std::int32_t(k64[2]);
    const std::int32_t db = 65536 - kb, dr = 65536 - kr;
    const float inverseB = 1.0f / float(db), inverseR = 1.0f / float(dr);
    for (int i = 0; i < n; ++i) {
        int red, green, blue;
        L::get(pixels + std::size_t(i) * L::kBytes, red, green, blue);
        const std::int32_t sum = kr * red + kg * green + kb * blue;
        y[i] = sum >= 255 * 65536 + 32768 ? 255 : std::uint8_t((sum + 32768) >> 16);
        cb[i] = std::int16_t(quotient(blue * 65536 - sum, db, inverseB));
        cr[i] = std::int16_t(quotient(red * 65536 - sum, dr, inverseR));
    }
}

} // namespace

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

// Chroma sample k from the terms of pixels 2k and 2k + 1 of one row (b null) or two; an odd last pixel alone.
IMAGING_AVX2 void boxPairs(const std::int16_t* __restrict a, const std::int16_t* __restrict b, int width,
                           std::uint8_t* __restrict out)
{
    const int pairs = width / 2;
    if (b) {
        for (int k = 0; k < pairs; ++k)
            out[k] = chromaOf(std::int16_t(a[2 * k] + a[2 * k + 1] + b[2 * k] + b[2 * k + 1]), 2);
        if (width & 1)
            out[pairs] = chromaOf(std::int16_t(a[width - 1] + b[width - 1]), 1);
    } else {
        for (int k = 0; k < pairs; ++k)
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

} // namespace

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
            const std::size_t w = std::size_t(this->m_width);
            m_termBlock.reset(new (std::nothrow) std::uint8_t[4 * (w + 4 * w + 64)]);
            if (!m_termBlock)
                return false;
            std::uint8_t* next = m_termBlock.get();
            for (TermRow& r : m_termRows) {
                r.y = next;
                r.cb = reinterpret_cast<std::int16_t*>(next + (w + 31) / 32 * 32);
                r.cr = r.cb + w;
                next += w + 4 * w + 64;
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
        samples(sums.cb, w, 2, this->m_cbPos);
        samples(sums.cr, w, 2, this->m_crPos);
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
        const int row = this->m_row, w = this->m_width;
        this->m_row += 2;
        const TermRow& above = terms(row - 1);
        const TermRow& c = terms(row);
        const TermRow& below = terms(row + 1);
        std::uint8_t* upper = this->m_yPos;
        std::uint8_t* lower = upper + this->stripWidth();
        std::memcpy(upper, c.y, std::size_t(w));
        std::memcpy(lower, below.y, std::size_t(w));
        const TermRow& sums = m_termRows[3];
        columnSums(above.cb, c.cb, below.cb, w, sums.cb);
        columnSums(above.cr, c.cr, below.cr, w, sums.cr);
        cositedSamples(sums.cb, w, 2, this->m_cbPos);
        cositedSamples(sums.cr, w, 2, this->m_crPos);
        padLuma(upper, upper[w - 1]);
        padLuma(lower, upper[w - 1]);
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

} // namespace
} // namespace imaging::colour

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
