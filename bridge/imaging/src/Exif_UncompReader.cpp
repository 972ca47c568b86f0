/*
 * Opens an uncompressed Exif or TIFF stream and reads IFD0's image whole, in line bands, or into a
 * caller's DIB or pixel map. open or openTiff fills the directories, and the photometric value
 * then selects the RGB or the YCbCr reader. The whole-image and raster forms use a reader of their
 * own for each call, while the line forms keep one in m_rgbLines or m_yccLines between calls. The
 * raster forms wrap the caller's memory in an Image_RGB and share readIntoRaster.
 */
#include "imaging/Exif_UncompReader.h"

#include <cstring>
#include <memory>
#include <new>

#include "imaging/ExifEntries.h"
#include "imaging/Image_ColorConverter.h"
#include "imaging/Image_Layouts.h"
#include "imaging/ImagingResult.h"
#include "imaging/TIFF_Reader.h"

using namespace imaging;

namespace {

// Rows read and converted at a time by the raster forms.
constexpr std::uint32_t kBandLines = 16;
constexpr std::uint16_t kCoefficients = 529, kPositioning = 531;

}  // namespace

// The list ends with 0. It has one tag more than the list for YCbCr thumbnails, 531, the
// positioning.
const std::uint16_t Exif_UncompReader::thePrimaryYCCTags[] = {258, 259, 277, 278, 296, 530, 531, 0};

Exif_UncompReader::Exif_UncompReader(IO_Stream& stream)
    : Exif_Reader(stream), m_storage(stream), m_rgbLines(nullptr), m_yccLines(nullptr)
{
}

Exif_UncompReader::~Exif_UncompReader() { releaseLineReaders(); }

void Exif_UncompReader::releaseLineReaders()
{
    delete m_rgbLines;
    m_rgbLines = nullptr;
    delete m_yccLines;
    m_yccLines = nullptr;
}

// Closing first lets an open reader be opened again. Closing after a failure also replaces the
// storage, which initializeSubfiles does not do, so the next attempt starts afresh.
short Exif_UncompReader::openAs(bool tiffOnly)
{
    close();
    const short rc = initializeSubfiles(m_storage, tiffOnly);
    if (rc)
        close();
    return rc;
}

short Exif_UncompReader::open() { return openAs(false); }

short Exif_UncompReader::openTiff() { return openAs(true); }

void Exif_UncompReader::close()
{
    // The order matters: the line readers were built on m_ifd0 and the subfiles on m_storage, so
    // each goes before what it was built on.
    releaseLineReaders();
    releaseSubfiles();
    // A fresh storage on the same stream: the next open reads the header again instead of finding it open.
    m_storage = TIFF_Storage(*m_stream);
}

// False as well when nothing is open, or when the tag is not a single SHORT or LONG, so hasRGB and
// hasYCC can both be false.
bool Exif_UncompReader::photometricIs(std::uint32_t wanted) const
{
    std::uint32_t value = 0;
    return m_ifd0 && integerValue(*m_ifd0, ExifTag::PhotometricInterpretation, value) && value == wanted;
}

bool Exif_UncompReader::hasRGB() const { return photometricIs(2); }

bool Exif_UncompReader::hasYCC() const { return photometricIs(6); }

// The result shares its type with the error codes: kWrongState comes back in place of a size when
// nothing is open, and 0 when the tag is absent or malformed.
short Exif_UncompReader::dimension(std::uint16_t tag) const
{
    if (!m_ifd0)
        return kWrongState;
    std::uint32_t value = 0;
    return integerValue(*m_ifd0, tag, value) ? short(value) : 0;
}

short Exif_UncompReader::imageWidth() const { return dimension(ExifTag::ImageWidth); }

short Exif_UncompReader::imageHeight() const { return dimension(ExifTag::ImageLength); }

short Exif_UncompReader::imageOrientation() const { return m_ifd0 ? imageOrientationOf(m_ifd0) : kWrongState; }

// ---- the primary image

short Exif_UncompReader::analyzeYCC(TIFF_YCCReader& reader) const
{
    return reader.analyze(thePrimaryYCCTags, Exif_UncompYCCEntries);
}

short Exif_UncompReader::readRGB(Image_RGB*& out)
{
    out = nullptr;
    if (!m_ifd0)
        return kWrongState;
    if (hasRGB()) {
        TIFF_RGBReader reader(*m_ifd0);
        if (short rc = reader.analyze())
            return rc;
        return reader.readRGB(out);
    }
    if (hasYCC()) {
        TIFF_YCCReader reader(*m_ifd0);
        if (short rc = analyzeYCC(reader))
            return rc;
        return reader.readRGB(out);
    }
    return kUnsupported;
}

// Hands out the image in successive bands, each owned by the caller. The first call creates the
// reader, and it is dropped after an error or the last line, so the call after that begins with a
// new one.
short Exif_UncompReader::readRGBLines(Image_RGB*& out, std::uint32_t maxLines)
{
    out = nullptr;
    if (!m_ifd0)
        return kWrongState;
    if (!m_rgbLines) {
        if (!hasRGB())
            return kUnsupported;
        m_rgbLines = new (std::nothrow) TIFF_RGBReader(*m_ifd0);
        if (!m_rgbLines)
            return kNoRoom;
        if (short rc = m_rgbLines->analyze()) {
            // This drops an unfinished YCbCr line reader too, whereas a failed read below drops
            // only the RGB one.
            releaseLineReaders();
            return rc;
        }
    }
    const short rc = m_rgbLines->readRGBLines(out, maxLines);
    if (rc || m_rgbLines->isCompleted()) {
        delete m_rgbLines;
        m_rgbLines = nullptr;
    }
    return rc;
}

// Works as readRGBLines does, with its own reader and the primary image's tag list.
short Exif_UncompReader::readYCCLines(Image_YCC*& out, std::uint32_t maxLines)
{
    out = nullptr;
    if (!m_ifd0)
        return kWrongState;
    if (!m_yccLines) {
        if (!hasYCC())
            return kUnsupported;
        m_yccLines = new (std::nothrow) TIFF_YCCReader(*m_ifd0);
        if (!m_yccLines)
            return kNoRoom;
        if (short rc = analyzeYCC(*m_yccLines)) {
            releaseLineReaders();
            return rc;
        }
    }
    const short rc = m_yccLines->readYCCLines(out, maxLines);
    if (rc || m_yccLines->isCompleted()) {
        delete m_yccLines;
        m_yccLines = nullptr;
    }
    return rc;
}

// hasYCC is not asked first, so for another kind of image the result is whatever analyze reports.
short Exif_UncompReader::readYCC(Image_YCC*& out)
{
    out = nullptr;
    if (!m_ifd0)
        return kWrongState;
    TIFF_YCCReader reader(*m_ifd0);
    if (short rc = analyzeYCC(reader))
        return rc;
    return reader.readYCC(out);
}

// Expects a raster of exactly the image's size, in DIB or pixel map layout, and fills it band by
// band so that the whole image is never held twice. An error midway leaves the bands already
// written in place.
short Exif_UncompReader::readIntoRaster(Image_RGB& raster)
{
    const bool dib = raster.pixelType() == Image_RGB::kDIB;
    if (hasRGB()) {
        TIFF_RGBReader reader(*m_ifd0);
        if (short rc = reader.analyze())
            return rc;
        if (int(reader.width()) != raster.width() || int(reader.height()) != raster.height())
            return kBadArgument;
        // y counts lines across bands while r restarts in each. With 16 line bands and a height of
        // 100, the second band's first line is y = 16 and goes to DIB row 83.
        int y = 0;
        while (!reader.isCompleted()) {
            Image_RGB* band = nullptr;
            if (short rc = reader.readRGBLines(band, kBandLines))
                return rc;
            for (int r = 0; r < band->height(); ++r, ++y) {
                const std::uint8_t* in = band->row(r);
                std::uint8_t* o = raster.row(dib ? raster.height() - 1 - y : y);
                for (int x = 0; x < band->width(); ++x, in += 3) {
                    if (dib) {
                        o[3 * x] = in[2];
                        o[3 * x + 1] = in[1];
                        o[3 * x + 2] = in[0];
                    } else {
                        o[4 * x] = 0;
                        std::memcpy(o + 4 * x + 1, in, 3);
                    }
                }
            }
            delete band;
        }
        return kOK;
    }
    if (!hasYCC())
        return kUnsupported;
    // The bands carry IFD0's coefficients and positioning (co-sited when absent).
    Image_Rational coefficients[3] = {kImageBT601Coefficients[0], kImageBT601Coefficients[1],
                                      kImageBT601Coefficients[2]};
    // An absent entry keeps the BT.601 values, but one that is present and malformed or unreadable
    // fails the read.
    if (const TIFF_DirectoryEntry* c = m_ifd0->search(kCoefficients)) {
        TIFF_Rational values[3];
        if (c->type != 5 || c->count != 3 || m_ifd0->valueAt(kCoefficients, values))
            return kTiffParameter;
        for (int i = 0; i < 3; ++i)
            coefficients[i] = {values[i].numerator, values[i].denominator};
    }
    std::uint32_t positioning = 2;
    // The result is ignored on purpose: integerValue leaves positioning at 2 when the tag is
    // absent or malformed, so here a bad entry is no error.
    integerValue(*m_ifd0, kPositioning, positioning);
    TIFF_YCCReader reader(*m_ifd0);
    if (short rc = analyzeYCC(reader))
        return rc;
    if (int(reader.width()) != raster.width() || int(reader.height()) != raster.height())
        return kBadArgument;
    std::unique_ptr<Image_ColorConverter> converter(dib ? Image_ColorConverter::ycc2dib(coefficients)
                                                        : Image_ColorConverter::ycc2pix(coefficients));
    if (!converter)
        return kNoRoom;
    // The converter is set up once for the whole raster. The copy calls below pass no row number,
    // so the bands must reach it in reading order.
    if (short rc = converter->initialize(&raster, 0, 0, raster.width(), raster.height()))
        return rc;
    while (!reader.isCompleted()) {
        Image_YCC* band = nullptr;
        if (short rc = reader.readYCCLines(band, kBandLines))
            return rc;
        band->setPositioning(short(positioning));
        short rc = band->setCoefficients(coefficients);
        if (!rc)
            rc = converter->copy(band, 0, 0);
        // The band is freed before the code is tested, so a failed conversion does not leak it.
        delete band;
        if (rc)
            return rc;
    }
    return kOK;
}

// The header goes in last, so a failed read returns without writing one, though pixel bytes may
// already have changed.
short Exif_UncompReader::readImageDIB(void* dib, std::uint32_t size)
{
    if (!m_ifd0)
        return kWrongState;
    if (!hasRGB() && !hasYCC())
        return kUnsupported;
    const int w = imageWidth(), h = imageHeight();
    if (!dib || w < 1 || h < 1)
        return kBadArgument;
    // size must cover the header as well as the rows, since the pixels start kDIBHeaderBytes into
    // the buffer.
    if (size < imaging::dibBytes(w, h))
        return kBadArgument;
    Image_RGB raster;
    if (short rc = raster.attach(static_cast<std::uint8_t*>(dib) + imaging::kDIBHeaderBytes, w, h, Image_RGB::kDIB))
        return rc;
    short rc = readIntoRaster(raster);
    if (!rc)
        rc = raster.padding();
    // The raster only borrows the caller's memory, so it is detached on success and failure alike
    // before it goes out of scope.
    raster.detach();
    if (rc)
        return rc;
    imaging::writeDIBHeader(dib, w, h);
    return kOK;
}

short Exif_UncompReader::readImagePixMap(void* pixMap)
{
    if (!m_ifd0)
        return kWrongState;
    if (!hasRGB() && !hasYCC())
        return kUnsupported;
    // The record must describe a raster at least as large as the image.
    imaging::PixMapView view;
    if (imageWidth() < 1 || imageHeight() < 1 || !imaging::pixMapFor(pixMap, imageWidth(), imageHeight(), view))
        return kBadArgument;
    Image_RGB raster;
    if (short rc = raster.attach(view.base, imageWidth(), imageHeight(), Image_RGB::kPix))
        return rc;
    // The map's rows can be longer than the image's, so the raster must step by the record's row
    // bytes; this has to be set before the first row is written.
    raster.setPixMapRowBytes(view.rowBytes);
    const short rc = readIntoRaster(raster);
    raster.detach();
    return rc;
}
