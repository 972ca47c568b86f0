// Decoding of an Exif JPEG's primary image with its Exif colour parameters and at its Exif image size.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/ExifEntries.h"
#include "imaging/Exif_CompReader.h"
#include "imaging/Image_ColorConverter.h"
#include "imaging/Image_Layouts.h"
#include "imaging/ImagingResult.h"

using namespace imaging;

namespace {

constexpr std::uint16_t kXResolution = 0x011A, kYResolution = 0x011B, kResolutionUnit = 0x0128, kCoefficients = 0x0211,
                        kPositioning = 0x0213, kReferenceBlackWhite = 0x0214, kComponentsConfiguration = 0x9101;

// A zero denominator would make the rational unusable as a divisor, so one such value rejects the
// whole set.
bool denominatorsSet(const TIFF_Rational* values, int n)
{
    for (int i = 0; i < n; ++i)
        if (values[i].denominator == 0)
            return false;
    return true;
}

}  // namespace

// Checks the colour parameters in both directories and writes the three outputs after the last
// check, so a failure leaves the caller's values untouched. A missing positioning or component tag
// gives kTagAbsent, a malformed value kTiffParameter, and a component order that cannot be mapped
// kUnsupported.
short Exif_CompReader::readParams(std::uint8_t* assign, TIFF_Rational* coefficients, std::uint16_t& positioning)
{
    if (!m_ifd0 || !m_exif || !assign || !coefficients)
        return m_ifd0 && m_exif ? kBadArgument : kWrongState;
    TIFF_Rational resolution;
    // The resolutions may be absent, but one that is present has to read; the values themselves
    // are not used.
    for (std::uint16_t tag : {kXResolution, kYResolution})
        if (m_ifd0->search(tag))
            if (short rc = Exif_CompEntries->get(tag, &resolution, *m_ifd0))
                return rc;
    std::uint16_t unit = 0;
    if (short rc = Exif_CompEntries->get(kResolutionUnit, &unit, *m_ifd0))
        return rc;
    if (unit < 1 || unit > 3)
        return kTiffParameter;

    if (!m_ifd0->search(kPositioning))
        return kTagAbsent;
    std::uint16_t position = 0;
    if (Exif_CompEntries->get(kPositioning, &position, *m_ifd0) || (position != 1 && position != 2))
        return kTiffParameter;

    TIFF_Rational luma[3], blackWhite[6];
    if (Exif_CompEntries->get(kCoefficients, luma, *m_ifd0) || !denominatorsSet(luma, 3))
        return kTiffParameter;
    // The reference black and white values are validated here and then dropped; they do not reach
    // the caller.
    if (Exif_CompEntries->get(kReferenceBlackWhite, blackWhite, *m_ifd0) || !denominatorsSet(blackWhite, 6))
        return kTiffParameter;

    const TIFF_DirectoryEntry* config = m_exif->search(kComponentsConfiguration);
    if (!config)
        return kTagAbsent;
    if (config->count != 4 || (config->type != 7 && config->type != 1))
        return kTiffParameter;
    // Four different values from 0 to 3 with 0 in last place leave 1, 2 and 3 in some order for
    // the first three, so subtracting 1 below cannot underflow. For example 1, 3, 2, 0 becomes the
    // assignment 0, 2, 1, FF.
    bool seen[4] = {false, false, false, false};
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t b = config->bytes[i];
        if (b > 3 || seen[b])
            return kUnsupported;
        seen[b] = true;
    }
    if (config->bytes[3] != 0)
        return kUnsupported;
    for (int i = 0; i < 3; ++i)
        assign[i] = std::uint8_t(config->bytes[i] - 1);
    assign[3] = 0xFF;
    std::copy(luma, luma + 3, coefficients);
    positioning = position;
    return kOK;
}

// Moves the file's parameters into the members that the converters and image setters use, and
// hands the component order to m_jif. It has to run before the first band is decoded; if
// readParams fails, the previous members stay.
short Exif_CompReader::prepareDecoding()
{
    if (!m_ifd0 || !m_exif)
        return kWrongState;
    std::uint8_t assign[4];
    TIFF_Rational luma[3];
    std::uint16_t positioning = 0;
    if (short rc = readParams(assign, luma, positioning))
        return rc;
    for (int i = 0; i < 3; ++i)
        m_coefficients[i] = {luma[i].numerator, luma[i].denominator};
    m_positioning = std::int16_t(positioning);
    m_jif.setComponentAssign(assign);
    return kOK;
}

// Returns the next band, which the caller then owns. The parameters are read when no decompression
// is running, so later bands of the same frame reuse them. If the coefficients are refused, the
// band is deleted and the decompressor released, and the next call begins the frame again.
short Exif_CompReader::readYCCLines(Image_YCC*& out, std::uint32_t maxLines)
{
    out = nullptr;
    if (!m_jif.decompressing())
        if (short rc = prepareDecoding())
            return rc;
    if (short rc = m_jif.readYCCLines(out, maxLines))
        return rc;
    out->setPositioning(m_positioning);
    if (short rc = out->setCoefficients(m_coefficients)) {
        delete out;
        out = nullptr;
        m_jif.releaseDecompressor();
        return rc;
    }
    return kOK;
}

short Exif_CompReader::readYCC(Image_YCC*& out)
{
    out = nullptr;
    if (!m_ifd0 || !m_exif)
        return kWrongState;
    const short ew = imageWidth(), eh = imageHeight();
    // A frame that does not have three components gets a 2 x 2 layout for the output image instead
    // of its own sampling factors.
    const int h = m_jif.frameComponentCount() == 3 ? m_jif.maxH() : 2;
    const int v = m_jif.frameComponentCount() == 3 ? m_jif.maxV() : 2;
    if (h > 2 || v > 2)
        return kUnsupported;
    if (ew < 1 || eh < 1)
        return kUnsupported;
    const int width = std::uint16_t(ew), height = std::uint16_t(eh);
    std::unique_ptr<Image_YCC> image(new (std::nothrow) Image_YCC(short(h), short(v)));
    if (!image)
        return kNoRoom;
    // The stored width is made even, and the height too when v is 2: 101 x 75 is held as 102 x 76
    // with v 2, and as 102 x 75 with v 1.
    const int outWidth = (width + 1) & ~1, outHeight = v == 2 ? (height + 1) & ~1 : height;
    if (short rc = image->create(outWidth, outHeight))
        return rc;
    // Earlier readYCCLines calls may have left a frame half decoded; releasing it makes the loop
    // start at the first row and read the parameters afresh.
    m_jif.releaseDecompressor();
    int row = 0;
    while (row < height) {
        Image_YCC* band = nullptr;
        if (short rc = readYCCLines(band, 16)) {
            m_jif.releaseDecompressor();
            return rc;
        }
        std::unique_ptr<Image_YCC> b(band);
        const int bw = b->width(), bcw = b->chromaWidth(), cw = image->chromaWidth();
        for (int r = 0; r < b->height() && row + r < height; ++r) {
            std::uint8_t* d = image->y() + std::size_t(row + r) * outWidth;
            std::memcpy(d, b->y() + std::size_t(r) * bw, std::size_t(width));
            // The added column repeats the last real pixel, so with width 101 column 101 copies
            // column 100.
            if (outWidth > width)
                d[width] = d[width - 1];
            // Chroma has one row for v luma rows. With v 2, row 16 and r 2, chroma row 1 of the
            // band goes to row 9 of the image; r 3 copies luma alone.
            if (r % v == 0) {
                const std::size_t dc = std::size_t((row + r) / v) * cw, sc = std::size_t(r / v) * bcw;
                const int n = std::min(cw, bcw);
                std::memcpy(image->cb() + dc, b->cb() + sc, std::size_t(n));
                std::memcpy(image->cr() + dc, b->cr() + sc, std::size_t(n));
            }
        }
        row += b->height();
        if (!m_jif.decompressing())
            break;
    }
    m_jif.releaseDecompressor();
    if (row < height)
        return kBadHuffmanCode;  // the frame ended before the Exif height
    if (outHeight > height)
        std::memcpy(image->y() + std::size_t(height) * outWidth, image->y() + std::size_t(height - 1) * outWidth,
                    std::size_t(outWidth));
    image->setPositioning(m_positioning);
    image->setCoefficients(m_coefficients);
    out = image.release();
    return kOK;
}

// Takes ownership of the converter, even on failure. A null one is reported as kNoRoom, which lets
// callers pass a factory's result straight in. m_coefficients and m_positioning must already come
// from prepareDecoding.
short Exif_CompReader::decodeExifRaster(Image_RGB& raster, Image_ColorConverter* converter)
{
    std::unique_ptr<Image_ColorConverter> owned(converter);
    if (!converter)
        return kNoRoom;
    if (short rc = converter->initialize(&raster, 0, 0, raster.width(), raster.height()))
        return rc;
    return m_jif.convertBands(*converter, m_positioning, m_coefficients);
}

short Exif_CompReader::readRGB(Image_RGB*& out)
{
    out = nullptr;
    if (short rc = prepareDecoding())
        return rc;
    std::unique_ptr<Image_RGB> raster(new (std::nothrow) Image_RGB);
    if (!raster)
        return kNoRoom;
    // prepareDecoding has made sure that m_exif exists, so the size getters cannot return
    // kWrongState here and have it taken for a dimension.
    if (short rc = raster->create(std::uint16_t(imageWidth()), std::uint16_t(imageHeight()), Image_RGB::kRGB))
        return rc;
    if (short rc = decodeExifRaster(*raster, Image_ColorConverter::ycc2rgb(m_coefficients)))
        return rc;
    out = raster.release();
    return kOK;
}

short Exif_CompReader::readImageDIB(void* dib, std::uint32_t size)
{
    if (short rc = prepareDecoding())
        return rc;
    // The converter is created inside the callback, and decodeExifRaster frees it when that one
    // decode ends.
    return fillDIB(dib, size, std::uint16_t(imageWidth()), std::uint16_t(imageHeight()), [this](Image_RGB& raster) {
        return decodeExifRaster(raster, Image_ColorConverter::ycc2dib(m_coefficients));
    });
}

short Exif_CompReader::readImagePixMap(void* pixMap)
{
    if (short rc = prepareDecoding())
        return rc;
    return fillPixMap(pixMap, std::uint16_t(imageWidth()), std::uint16_t(imageHeight()), [this](Image_RGB& raster) {
        return decodeExifRaster(raster, Image_ColorConverter::ycc2pix(m_coefficients));
    });
}
