// YCbCr-to-RGB converters: the co-sited scheduling with its held-back row, and the line routines of the six
// concrete classes (three raster layouts, computed or table arithmetic).
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <new>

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
// KG is a float estimate corrected to the exact truncated quotient. Built for AVX2 and for any x86-64.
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

__attribute__((target("avx2"))) void calcRunAVX2(const std::int32_t* k, float inverseKG, const std::uint8_t* y,
                                                const std::uint8_t* cb, const std::uint8_t* cr, int n,
                                                std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue)
{
    calcRunBody(k, inverseKG, y, cb, cr, n, red, green, blue);
}

void calcRunGeneric(const std::int32_t* k, float inverseKG, const std::uint8_t* y, const std::uint8_t* cb,
                    const std::uint8_t* cr, int n, std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue)
{
    calcRunBody(k, inverseKG, y, cb, cr, n, red, green, blue);
}

// Rows of the computed variant with full-resolution (shift 0) or halved (shift 1) chroma; false when the
// coefficients are outside the range of the 32-bit form, which then falls back to the general arithmetic.
template <class L>
bool calcRows(const Image_RGB& raster, int x0, int row, int rows, int width, const std::uint8_t* y, int stride,
              const std::uint8_t* cb, const std::uint8_t* cr, const std::int64_t* k, int shift)
{
    for (int i = 0; i < 3; ++i)
        if (k[i] < 0 || k[i] > 65536)
            return false;
    if (k[1] < 1)
        return false;
    const std::int32_t k32[3] = {std::int32_t(k[0]), std::int32_t(k[1]), std::int32_t(k[2])};
    const float inverse = 1.0f / float(k[1]);
    std::uint8_t eCb[kRun], eCr[kRun], red[kRun], green[kRun], blue[kRun];
    for (int start = 0; start < width; start += kRun) {
        const int n = std::min(kRun, width - start);
        for (int i = 0; i < n; ++i) {
            eCb[i] = cb[(start + i) >> shift];
            eCr[i] = cr[(start + i) >> shift];
        }
        for (int r = 0; r < rows; ++r) {
            (haveAVX2() ? calcRunAVX2 : calcRunGeneric)(k32, inverse, y + std::ptrdiff_t(r) * stride + start, eCb, eCr,
                                                        n, red, green, blue);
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
