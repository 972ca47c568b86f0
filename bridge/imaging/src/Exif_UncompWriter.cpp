/*
 * Stores uncompressed pictures in an Exif file, as RGB, planar RGB or YCbCr strips, on top of the
 * directory handling in Exif_Writer. The core class template owns the strip writer, and a non-null
 * m_writer is what marks the file as open. Calls run in a fixed order: open(), the directories
 * through writeSubfiles, an optional thumbnail, the pixels, then close(). Methods return zero on
 * success, and a chain of steps stops at the first code that is not zero. The YCbCr class adds
 * subsampling, which affects the stored dimensions and the conversion of platform bitmaps.
 */
#include "imaging/Exif_UncompWriter.h"

#include <memory>
#include <new>

#include "imaging/ExifEntries.h"
#include "imaging/Image_PlatformRecords.h"
#include "imaging/ImagingResult.h"

using namespace imaging;

namespace {

// Rounds up to a multiple of factor, which must be positive: roundUp(101, 2) is 102 / 2 * 2 = 102,
// and roundUp(102, 2) is 103 / 2 * 2 = 102 as well.
int roundUp(int value, int factor) { return (value + factor - 1) / factor * factor; }

}  // namespace

// ---- Exif_UncompWriterCore

template <typename StripWriter>
Exif_UncompWriterCore<StripWriter>::Exif_UncompWriterCore(IO_Stream& stream, std::uint16_t byteOrder,
                                                          const TIFF_Entry* imageTemplate,
                                                          const TIFF_Entry* exifTemplate,
                                                          const TIFF_Entry* defaultImageTemplate)
    : Exif_Writer(stream), m_byteOrder(byteOrder), m_storage(stream), m_writer(nullptr)
{
    // A null image template selects the default for the pixel format. A null Exif template leaves
    // the one set by the base constructor in place.
    m_imageTemplate = imageTemplate ? imageTemplate : defaultImageTemplate;
    if (exifTemplate)
        m_exifTemplate = exifTemplate;
}

template <typename StripWriter>
Exif_UncompWriterCore<StripWriter>::~Exif_UncompWriterCore()
{
    // The strip writer was built on *m_ifd0, so it goes first; the base destructor releases the
    // directories afterwards. Directories are flushed by close(), not here.
    delete m_writer;
}

template <typename StripWriter>
short Exif_UncompWriterCore<StripWriter>::open()
{
    // A second open() without a close() is refused, so the current writer and its directories stay
    // untouched.
    if (m_writer)
        return kWrongState;
    short rc = initializeSubfiles(m_storage);
    if (!rc)
        rc = m_storage.createAs(m_byteOrder);
    if (!rc) {
        m_writer = new (std::nothrow) StripWriter(*m_ifd0);
        if (!m_writer)
            rc = kNoRoom;
    }
    // A failed open is undone through close(), whose own result is dropped so that the caller sees
    // the original cause.
    if (rc)
        close();
    return rc;
}

template <typename StripWriter>
short Exif_UncompWriterCore<StripWriter>::close()
{
    // The order matters: the strip writer refers to IFD0, and flushing needs the directories that
    // releaseSubfiles() deletes. Only the result of the flush is reported, and the teardown is
    // completed even when the flush fails.
    delete m_writer;
    m_writer = nullptr;
    const short rc = flushSubfiles();
    releaseSubfiles();
    // A new storage on the stream, so that the writer can be opened again.
    m_storage = TIFF_Storage(*m_stream);
    return rc;
}

template <typename StripWriter>
short Exif_UncompWriterCore<StripWriter>::writeGPSSubfiles()
{
    if (!m_writer)
        return kWrongState;
    short rc = addGPSEntries();
    if (!rc)
        rc = putGPSEntries(m_storage);
    if (!rc)
        rc = writeGPSSubfile();
    return rc;
}

template <typename StripWriter>
short Exif_UncompWriterCore<StripWriter>::writeRGB(const Image_RGB* image)
{
    return m_writer ? m_writer->writeRGB(image) : kWrongState;
}

// Runs the sequence shared by the writeSubfiles variants; layout is the one step that differs, and
// it receives the open strip writer. Entries are added before layout, and values are put after it,
// because putImageEntries needs the offset of IFD0. The Exif directory comes last, since its
// offset is stored in IFD0.
template <typename StripWriter>
template <typename Layout>
short Exif_UncompWriterCore<StripWriter>::writeDirectories(Layout layout)
{
    if (!m_writer)
        return kWrongState;
    short rc = addImageEntries();
    if (!rc)
        rc = layout(*m_writer);
    if (!rc)
        rc = putImageEntries(m_storage);
    if (!rc)
        rc = writeExifSubfile();
    return rc;
}

// ---- RGB and planar RGB

template <typename StripWriter>
Exif_UncompRGBWriterOf<StripWriter>::Exif_UncompRGBWriterOf(IO_Stream& stream, std::uint16_t byteOrder,
                                                            const TIFF_Entry* imageTemplate,
                                                            const TIFF_Entry* exifTemplate)
    : Exif_UncompWriterCore<StripWriter>(stream, byteOrder, imageTemplate, exifTemplate, Exif_RGBMandatoryEntries)
{
}

template <typename StripWriter>
short Exif_UncompRGBWriterOf<StripWriter>::writeSubfiles(const Image_RGB* image)
{
    // The argument is tested before the state, so a null image gives kBadArgument even when the
    // writer is not open.
    if (!image)
        return kBadArgument;
    return this->writeDirectories([image](StripWriter& w) { return w.writeInformation(image); });
}

template <typename StripWriter>
short Exif_UncompRGBWriterOf<StripWriter>::writeSubfiles(void* dibOrPixMap)
{
    // Only the dimensions are needed for the directories, so the bitmap is recognised but its
    // pixels are not converted here.
    int width = 0, height = 0;
    if (Image_Platform::recognise(dibOrPixMap, width, height) == Image_Platform::kNeither)
        return kBadArgument;
    return this->writeDirectories([=](StripWriter& w) { return w.writeInformation(width, height); });
}

template <typename StripWriter>
short Exif_UncompRGBWriterOf<StripWriter>::writeYCC(const Image_YCC* image)
{
    if (!image)
        return kBadArgument;
    // The converted image is a temporary owned here and freed after the strip is written. A null
    // result from the conversion is reported as kNoRoom.
    std::unique_ptr<Image_RGB> rgb(image->asRGB());
    if (!rgb)
        return kNoRoom;
    return this->writeRGB(rgb.get());
}

template <typename StripWriter>
short Exif_UncompRGBWriterOf<StripWriter>::writeAll(const Image_RGB* image, const Image_RGB* thumbnail)
{
    // The directories come first because the thumbnail step links IFD1 from IFD0. A null thumbnail
    // counts as success, so the picture is still written; a failing thumbnail stops the sequence
    // before the pixels.
    short rc = writeSubfiles(image);
    if (!rc)
        rc = Exif_Writer::writeThumbnail(thumbnail);
    if (!rc)
        rc = this->writeRGB(image);
    return rc;
}

template <typename StripWriter>
short Exif_UncompRGBWriterOf<StripWriter>::writeImage(void* dibOrPixMap)
{
    // toRGB hands over a new image on success, and this method has to delete it whatever writeRGB
    // returns.
    Image_RGB* rgb = nullptr;
    if (short rc = Image_Platform::toRGB(dibOrPixMap, rgb))
        return rc;
    const short rc = this->writeRGB(rgb);
    delete rgb;
    return rc;
}

// The template bodies live in this source file, so other sources can link only against the
// instantiations listed here; a new strip writer needs its own line. Instantiating the class does
// not instantiate the member template writeDirectories, which is therefore usable only from this
// file.
template class Exif_UncompWriterCore<TIFF_RGBWriter>;
template class Exif_UncompWriterCore<TIFF_PlanarRGBWriter>;
template class Exif_UncompWriterCore<TIFF_YCCWriter>;
template class Exif_UncompRGBWriterOf<TIFF_RGBWriter>;
template class Exif_UncompRGBWriterOf<TIFF_PlanarRGBWriter>;

// ---- YCbCr

const TIFF_Entry Exif_UncompYCCWriter::theSubsamplingTemplate[] = {
    {530, 3, 2, nullptr}, {531, 3, 1, nullptr}, {0, 0, 0, nullptr}};

Exif_UncompYCCWriter::Exif_UncompYCCWriter(IO_Stream& stream, std::uint16_t byteOrder, const TIFF_Entry* imageTemplate,
                                           const TIFF_Entry* exifTemplate)
    : Exif_UncompWriterCore<TIFF_YCCWriter>(stream, byteOrder, imageTemplate, exifTemplate, Exif_YCCMandatoryEntries)
{
}

short Exif_UncompYCCWriter::setYCCParams(short h, short v, short positioning, const Image_Rational* coefficients)
{
    // The parameters are kept by the strip writer, so they can be set only after open() and are
    // lost at close(). Set them before writeSubfiles, which reads them to work out the stored
    // size.
    return m_writer ? m_writer->setYCCParams(h, v, positioning, coefficients) : kWrongState;
}

short Exif_UncompYCCWriter::writeSubfilesSized(int width, int height)
{
    // The stored size is rounded up to whole chroma samples. With h = 2 and v = 2, a 101 x 75
    // picture is entered as 102 x 76; with v = 1 the height stays 75. The parameters are read
    // inside the lambda because writeDirectories has checked m_writer by then.
    return writeDirectories([=](TIFF_YCCWriter& w) {
        short h, v, positioning;
        const Image_Rational* coefficients;
        w.getYCCParams(h, v, positioning, coefficients);
        return w.writeInformation(std::uint32_t(roundUp(width, h)), std::uint32_t(roundUp(height, v)),
                                  theSubsamplingTemplate);
    });
}

short Exif_UncompYCCWriter::writeSubfiles(const Image_RGB* image)
{
    if (!image)
        return kBadArgument;
    return writeSubfilesSized(image->width(), image->height());
}

short Exif_UncompYCCWriter::writeSubfiles(const Image_YCC* image)
{
    if (!image)
        return kBadArgument;
    // A YCbCr image is passed on as it is, so its dimensions are not rounded here.
    return writeDirectories([image](TIFF_YCCWriter& w) { return w.writeInformation(image, theSubsamplingTemplate); });
}

short Exif_UncompYCCWriter::writeSubfiles(void* dibOrPixMap)
{
    int width = 0, height = 0;
    if (Image_Platform::recognise(dibOrPixMap, width, height) == Image_Platform::kNeither)
        return kBadArgument;
    return writeSubfilesSized(width, height);
}

short Exif_UncompYCCWriter::writeYCC(const Image_YCC* image)
{
    return m_writer ? m_writer->writeYCC(image) : kWrongState;
}

short Exif_UncompYCCWriter::writeAll(const Image_RGB* image, const Image_RGB* thumbnail)
{
    short rc = writeSubfiles(image);
    if (!rc)
        rc = Exif_Writer::writeThumbnail(thumbnail);
    if (!rc)
        rc = writeRGB(image);
    return rc;
}

short Exif_UncompYCCWriter::writeAll(const Image_YCC* image, const Image_RGB* thumbnail)
{
    // Same order as the RGB variant: directories, thumbnail, then the planes.
    short rc = writeSubfiles(image);
    if (!rc)
        rc = Exif_Writer::writeThumbnail(thumbnail);
    if (!rc)
        rc = writeYCC(image);
    return rc;
}

short Exif_UncompYCCWriter::writeImage(void* dibOrPixMap)
{
    Image_RGB raster;
    if (short rc = Image_Platform::attach(raster, dibOrPixMap))
        return rc;
    // Once attach has succeeded, each way out has to detach the raster, this early return
    // included.
    if (!m_writer) {
        raster.detach();
        return kWrongState;
    }
    short h, v, positioning;
    const Image_Rational* coefficients;
    m_writer->getYCCParams(h, v, positioning, coefficients);
    // The image takes its subsampling, positioning and coefficients from the strip writer, so that
    // the converted samples agree with the parameters chosen for the file.
    std::unique_ptr<Image_YCC> ycc(new (std::nothrow) Image_YCC(h, v));
    short rc = ycc ? kOK : kNoRoom;
    if (!rc) {
        ycc->setPositioning(positioning);
        rc = ycc->setCoefficients(coefficients);
    }
    if (!rc)
        rc = ycc->create(roundUp(raster.width(), 2), roundUp(raster.height(), v));
    if (!rc)
        rc = raster.pixelType() == Image_RGB::kDIB ? ycc->copyFromDIB(&raster) : ycc->copyFromPix(&raster);
    // The conversion has filled ycc, so the raster is detached before writing, on success and
    // failure alike.
    raster.detach();
    if (!rc)
        rc = m_writer->writeYCC(ycc.get());
    return rc;
}
