// RGB-to-YCbCr converters: the co-sited scheduling with its first-strip handling, and the line routines of the
// six concrete classes (three raster layouts, computed or table arithmetic).
#include <cstring>

#include "ColorConverterPixels.h"
#include "imaging/Image_ColorConverter.h"

namespace imaging::colour {

const std::uint16_t* TableToYCC::yr = nullptr;
const std::uint16_t* TableToYCC::yg = nullptr;
const std::uint16_t* TableToYCC::yb = nullptr;
const std::uint8_t* TableToYCC::cbTable = nullptr;
const std::uint8_t* TableToYCC::crTable = nullptr;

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
    return F::setup(strip, x, y, lines);
}

template <class F, class L, class P>
void ToYCCLines<F, L, P>::copyLine()
{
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
    const int row = this->m_row++;
    std::uint8_t* y = this->m_yPos;
    for (int x = 0; x < this->m_width; ++x)
        y[x] = std::uint8_t(at(row, x).y);
    padLuma(y, y[this->m_width - 1]);
}

template <class F, class L, class P>
void ToYCCLines<F, L, P>::cositedSingleLine()
{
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
