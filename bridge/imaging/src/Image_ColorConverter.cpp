/*
 * Drives the conversion between rasters and planar strips, leaving the pixel arithmetic to the
 * line routines of concrete converters. A converter is first bound to a raster rectangle by
 * initialize; then copy is called strip after strip, top to bottom, with setup placing the plane
 * pointers and the centred or co-sited schedule calling the line routines. The row position and
 * the count of rows left carry over between calls, so strips have to arrive in order. The
 * factories choose table or computed arithmetic, and the whole-image conversions of both buffer
 * classes treat the entire image as a single strip.
 */
#include "imaging/Image_ColorConverter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/ImagingResult.h"

using namespace imaging;

Image_ColorConverter::Image_ColorConverter()
    : m_raster(nullptr), m_x(0), m_row(0), m_width(0), m_rowsRemaining(0), m_hShift(0), m_vShift(0), m_strip(nullptr),
      m_yPos(nullptr), m_cbPos(nullptr), m_crPos(nullptr)
{
}

Image_ColorConverter::~Image_ColorConverter() = default;

short Image_ColorConverter::initialize(const Image_RGB* raster, int x, int y, int width, int height)
{
    // The sums are taken in 64 bits, so that a huge x and width cannot overflow int and slip past
    // the bounds.
    if (!raster || x < 0 || y < 0 || width < 1 || height < 1 || std::int64_t(x) + width > raster->width() ||
        std::int64_t(y) + height > raster->height())
        return kBadArgument;
    // The converters write into the caller's raster through its pixel pointer.
    m_raster = const_cast<Image_RGB*>(raster);
    m_x = x;
    m_row = y;
    m_width = width;
    m_rowsRemaining = height;
    return kOK;
}

short Image_ColorConverter::setup(const Image_YCC* strip, int x, int y, int& lines)
{
    if (!m_raster)
        return kWrongState;
    if (!strip || x < 0 || y < 0 || !strip->hasPlanes())
        return kBadArgument;
    // The factors 1 and 2 become shifts 0 and 1, which the schedules test as flags for halved
    // chroma.
    m_hShift = std::int16_t(strip->h() - 1);
    m_vShift = std::int16_t(strip->v() - 1);
    // The rows this strip takes: 20 rows over strips 16 high give 16, then 4. The value is
    // negative when y lies below the strip, which the next test refuses.
    lines = std::min(m_rowsRemaining, strip->height() - y);
    // An offset between two chroma samples has no place in the chroma planes, so x and y must be
    // multiples of the sampling factors.
    if (x % strip->h() || y % strip->v() || std::int64_t(x) + m_width > strip->width() || lines < 0)
        return kBadArgument;
    m_strip = strip;
    // For a 2 x 2 strip 64 wide, x = 4 and y = 2 give luma offset 132 and chroma offset 34.
    m_yPos = strip->y() + std::size_t(strip->width()) * std::size_t(y) + std::size_t(x);
    const std::size_t chroma = std::size_t(y / strip->v()) * std::size_t(strip->chromaWidth()) +
                               std::size_t(x / strip->h());
    m_cbPos = strip->cb() + chroma;
    m_crPos = strip->cr() + chroma;
    // Charged before any pixel is converted, so setup must run once per strip.
    m_rowsRemaining -= lines;
    return kOK;
}

short Image_ColorConverter::copy(const Image_YCC* strip, int x, int y)
{
    int lines = 0;
    if (short rc = setup(strip, x, y, lines))
        return rc;
    // Positioning 1 selects centred chroma; any other value, including the 2 a new Image_YCC
    // starts with, is handled as co-sited.
    if (strip->positioning() == 1)
        centered(lines);
    else
        cosited(lines);
    return kOK;
}

void Image_ColorConverter::centered(int lines)
{
    const int w = stripWidth(), cw = chromaStride();
    const bool halfH = m_hShift != 0, halfV = m_vShift != 0;
    // Two luma rows share one chroma row here, so the luma pointer advances two strides for one
    // chroma stride. The raster row is not advanced here: the line routines move m_row themselves.
    if (halfV) {
        for (; lines >= 2; lines -= 2) {
            halfH ? centeredSquareLine() : centeredMultiLine();
            m_yPos += 2 * w;
            m_cbPos += cw;
            m_crPos += cw;
        }
        // An odd last row completes its pair with a copy of its luma in the row below, so that no sample of
        // the strip is left unwritten.
        if (lines == 1) {
            halfH ? centeredSingleLine() : copyLine();
            squareLinePad();
        }
        return;
    }
    for (; lines > 0; --lines) {
        halfH ? centeredSingleLine() : copyLine();
        m_yPos += w;
        m_cbPos += cw;
        m_crPos += cw;
    }
}

// Fills the part of the strip that the raster did not cover: the columns on its right and, in the
// last strip, the rows below. It has to follow the copy of the same strip, because it works out
// what was converted from the m_row that copy left behind.
short Image_ColorConverter::padImage(const Image_YCC* strip)
{
    if (!strip || !m_raster || !strip->hasPlanes())
        return kOK;
    const int h = strip->h(), v = strip->v();
    const int sh = strip->height(), w = strip->width();
    const int rh = m_raster->height();
    // The converted width rounded up to a whole chroma sample, as the column next to an odd width
    // was already written: 101 becomes 102 at h = 2.
    const int rw = std::min((m_raster->width() + h - 1) / h * h, w);
    // Rows from the current position to the end of the strip grid. With 20 raster rows and strips
    // of 16, m_row is 16 after the first strip and n = 16, so no rows are filled; after the second
    // m_row is 20, n = 12, and 4 rows count as converted.
    const int n = (rh / sh + 1) * sh - m_row;
    const bool last = n < sh;
    const int converted = sh - n;
    // The strip's own start, which is where the scheduler began when the copy put the raster at its row 0 and
    // column 0 (as an encoder strip is filled); a copy elsewhere cannot make the fill leave the strip.
    std::uint8_t* y = strip->y();
    std::uint8_t* cb = strip->cb();
    std::uint8_t* cr = strip->cr();
    // Rounded up to a multiple of v so that both rows of a pair start filling at the same column;
    // 5 converted rows at v = 2 give 6, the sixth being the copied luma row.
    const int fullFrom = last ? (converted + v - 1) / v * v : sh;
    for (int r = 0; r < sh; ++r, y += w) {
        const int from = r >= fullFrom ? 0 : rw;
        const bool chromaRow = (sh - 1 - r) % v == 0;
        // The chroma pointers run on through the plane, so the samples already converted have to
        // be stepped over before the fill.
        if (chromaRow && from) {
            cb += from / h;
            cr += from / h;
        }
        for (int c = from; c < w; ++c) {
            y[c] = 165;
            if (chromaRow && (w - c) % h == 0) {
                *cb++ = 128;
                *cr++ = 128;
            }
        }
    }
    return kOK;
}

// ---------------------------------------------------------------------------------------------------------------
// Factories

namespace {

template <class Table, class Calc>
Image_ColorConverter* choose(const Image_Rational* coefficients)
{
    // For the raster-to-YCC classes isAvail does more than answer: it also points the table
    // arithmetic at its tables, so it must run before such a converter is used.
    if (Table::isAvail(coefficients))
        return new (std::nothrow) Table;
    return new (std::nothrow) Calc;
}

}  // namespace

// As with the other factories, the caller owns the converter and must expect null when memory runs
// out.
Image_ColorConverter* Image_ColorConverter::ycc2dib(const Image_Rational* c)
{
    return choose<Image_TableYCC2DIB, Image_CalcYCC2DIB>(c);
}
Image_ColorConverter* Image_ColorConverter::ycc2pix(const Image_Rational* c)
{
    return choose<Image_TableYCC2Pix, Image_CalcYCC2Pix>(c);
}
Image_ColorConverter* Image_ColorConverter::ycc2rgb(const Image_Rational* c)
{
    return choose<Image_TableYCC2RGB, Image_CalcYCC2RGB>(c);
}
Image_ColorConverter* Image_ColorConverter::dib2ycc(const Image_Rational* c)
{
    return choose<Image_TableDIB2YCC, Image_CalcDIB2YCC>(c);
}
Image_ColorConverter* Image_ColorConverter::rgb2ycc(const Image_Rational* c)
{
    return choose<Image_TableRGB2YCC, Image_CalcRGB2YCC>(c);
}
Image_ColorConverter* Image_ColorConverter::pix2ycc(const Image_Rational* c)
{
    return choose<Image_TablePix2YCC, Image_CalcPix2YCC>(c);
}

// ---------------------------------------------------------------------------------------------------------------
// Whole-image conversions of the buffers

namespace {

using Factory = Image_ColorConverter* (*)(const Image_Rational*);

Image_RGB* asRaster(const Image_YCC& image, int type, Factory factory)
{
    if (!image.hasPlanes())
        return nullptr;
    std::unique_ptr<Image_RGB> raster(new (std::nothrow) Image_RGB);
    if (!raster || raster->create(image.width(), image.height(), type))
        return nullptr;
    std::unique_ptr<Image_ColorConverter> converter(factory(image.coefficients()));
    if (!converter || converter->initialize(raster.get(), 0, 0, image.width(), image.height()) ||
        converter->copy(&image, 0, 0))
        return nullptr;
    // A packed raster has no padding, and padding() would refuse it.
    if (type != Image_RGB::kRGB)
        raster->padding();
    return raster.release();
}

// Converts the centred overlap of raster and image. A larger raster is cropped evenly: 100 columns
// into 90 start at rx = 5. A smaller one is placed in the middle of the image.
short fromRaster(Image_YCC& image, const Image_RGB* raster, Factory factory)
{
    if (!image.hasPlanes() || !raster || !raster->data())
        return kBadArgument;
    const int h = image.h(), v = image.v();
    const int columns = std::min(raster->width(), image.width());
    const int rows = std::min(raster->height(), image.height());
    const int rx = raster->width() > image.width() ? (raster->width() - image.width()) >> 1 : 0;
    const int ry = raster->height() > image.height() ? (raster->height() - image.height()) >> 1 : 0;
    // Rounded down to a multiple of h, since setup refuses other offsets: 10 columns in 16 at h =
    // 2 give 7 / 2 = 3, then 2. A raster one column short of the image starts at 0.
    const int ix = (image.width() - columns + h - 1) / 2 / h * h;
    const int iy = (image.height() - rows + v - 1) / 2 / v * v;
    std::unique_ptr<Image_ColorConverter> converter(factory(image.coefficients()));
    if (!converter)
        return kNoRoom;
    if (short rc = converter->initialize(raster, rx, ry, columns, rows))
        return rc;
    return converter->copy(&image, ix, iy);
}

// Columns from `columns` on take the value of column columns - 1, in the luma and (H = 1) chroma planes.
void repeatLastColumn(Image_YCC& image, int columns)
{
    const int w = image.width();
    for (int r = 0; r < image.height(); ++r) {
        std::uint8_t* y = image.y() + std::size_t(r) * std::size_t(w);
        std::memset(y + columns, y[columns - 1], std::size_t(w - columns));
    }
    const int cw = image.chromaWidth();
    for (std::uint8_t* plane : {image.cb(), image.cr()})
        for (int r = 0; r < image.chromaHeight(); ++r) {
            // The same column index serves luma and chroma only because H = 1 makes the planes
            // equally wide; with halved chroma the length below would wrap.
            std::uint8_t* c = plane + std::size_t(r) * std::size_t(cw);
            std::memset(c + columns, c[columns - 1], std::size_t(cw - columns));
        }
}

// Builds an image of even width around the raster. With roundHeight an odd height is rounded up
// for v = 2, so 101 x 51 becomes 102 x 52; without it create refuses the odd height and the result
// is null.
Image_YCC* asYCCImage(const Image_RGB& raster, short h, short v, bool roundHeight, Factory factory)
{
    if (!raster.data())
        return nullptr;
    std::unique_ptr<Image_YCC> image(new (std::nothrow) Image_YCC(h, v));
    if (!image)
        return nullptr;
    // Has to precede the conversion, because copy picks its schedule from the positioning.
    if (h == 2 && v == 2)
        image->setPositioning(1);
    const int vv = v == 2 ? 2 : 1;
    const int height = roundHeight ? (raster.height() + vv - 1) / vv * vv : raster.height();
    if (image->create((raster.width() + 1) & ~1, height) || fromRaster(*image, &raster, factory))
        return nullptr;
    // With H = 1 the width rounded up to even leaves a column the converter does not reach: it repeats the
    // last one in every plane.
    if (image->h() == 1 && image->width() > raster.width())
        repeatLastColumn(*image, raster.width());
    return image.release();
}

}  // namespace

Image_RGB* Image_YCC::asDIB() const { return asRaster(*this, Image_RGB::kDIB, Image_ColorConverter::ycc2dib); }
Image_RGB* Image_YCC::asPix() const { return asRaster(*this, Image_RGB::kPix, Image_ColorConverter::ycc2pix); }
Image_RGB* Image_YCC::asRGB() const { return asRaster(*this, Image_RGB::kRGB, Image_ColorConverter::ycc2rgb); }

short Image_YCC::copyFromRGB(const Image_RGB* raster)
{
    return fromRaster(*this, raster, Image_ColorConverter::rgb2ycc);
}
short Image_YCC::copyFromDIB(const Image_RGB* raster)
{
    return fromRaster(*this, raster, Image_ColorConverter::dib2ycc);
}
short Image_YCC::copyFromPix(const Image_RGB* raster)
{
    return fromRaster(*this, raster, Image_ColorConverter::pix2ycc);
}

Image_YCC* Image_RGB::asYCC(short h, short v) const
{
    return asYCCImage(*this, h, v, true, Image_ColorConverter::rgb2ycc);
}
// Unlike its two siblings it keeps the height as it is, so an odd height with v = 2 yields null.
Image_YCC* Image_RGB::asYCCDIB(short h, short v) const
{
    return asYCCImage(*this, h, v, false, Image_ColorConverter::dib2ycc);
}
Image_YCC* Image_RGB::asYCCPix(short h, short v) const
{
    return asYCCImage(*this, h, v, true, Image_ColorConverter::pix2ycc);
}
