/*
 * Writes an Exif JPEG front to back: open() lays down the APP1 head, the writeSubfiles calls fill
 * the TIFF directories behind it, and an image call closes APP1 and adds the tables, frame and
 * scan. The calls must therefore come in the order open, directories, thumbnail, image, close.
 * Values known late, such as the APP1 length and the pixel dimensions, are put into places
 * reserved earlier. m_h, m_v, m_positioning and m_coefficients are shared by the directories, the
 * frame header and the compressor, so they have to be settled before the directories are written.
 */
#include "imaging/Exif_CompWriter.h"

#include <cstring>
#include <memory>
#include <new>

#include "JpegTables.h"
#include "imaging/ExifEntries.h"
#include "imaging/Image_ColorConverter.h"
#include "imaging/Image_PlatformRecords.h"
#include "imaging/ImagingResult.h"
#include "imaging/TIFF_Writer.h"

using namespace imaging;

namespace {

// Two bytes of start-of-image marker plus the ten bytes of openAPP1 put the TIFF header at 12;
// TIFF offsets count from there.
constexpr std::uint32_t kTiffHeaderPosition = 12;
// The length field follows the two-byte start of image and the two-byte APP1 marker.
constexpr std::uint32_t kApp1LengthPosition = 4;
constexpr std::uint16_t kShort = 3, kUndefined = 7;
constexpr std::uint16_t kCoefficients = 529, kPositioning = 531, kComponentsConfiguration = 37121;
const std::uint8_t kComponents[4] = {1, 2, 3, 0};
// These rows reserve entries without a value; writeSubfiles puts the values in later with atPut.
// The all-zero row ends the list.
const TIFF_Entry kPositioningRow[] = {{kPositioning, kShort, 1, nullptr}, {0, 0, 0, nullptr}};
const TIFF_Entry kComponentsRow[] = {{kComponentsConfiguration, kUndefined, 4, nullptr}, {0, 0, 0, nullptr}};

// Rounds a positive value up to a multiple of factor: 100 with factor 16 gives 115 / 16 = 7, so
// 112.
int roundUp(int value, int factor) { return (value + factor - 1) / factor * factor; }

}  // namespace

Exif_CompWriter::Exif_CompWriter(IO_Stream& stream, std::uint16_t byteOrder, const TIFF_Entry* imageTemplate,
                                 const TIFF_Entry* exifTemplate)
    : Exif_Writer(stream), m_jif(stream), m_window(stream, kTiffHeaderPosition), m_storage(m_window),
      m_byteOrder(byteOrder), m_h(2), m_v(1),
      m_positioning(2), m_coefficients{kImageBT601Coefficients[0], kImageBT601Coefficients[1],
                                       kImageBT601Coefficients[2]},
      m_app2Count(0), m_app2{}, m_imageScale(1024), m_paddingType(1), m_tables{}
{
    // A null image template falls back to the mandatory entries, while a null Exif template keeps
    // the one the base class holds.
    m_imageTemplate = imageTemplate ? imageTemplate : Exif_CompMandatoryEntries;
    if (exifTemplate)
        m_exifTemplate = exifTemplate;
}

// Refuses a writer that still has a directory, so close() must come between two files. The segment
// head is written before the storage is created, because the TIFF data begins right behind it.
short Exif_CompWriter::open()
{
    if (m_ifd0)
        return kWrongState;
    short rc = m_stream->movePosition(0);
    if (!rc)
        rc = m_jif.open();
    if (!rc)
        rc = openAPP1();
    if (!rc)
        rc = initializeSubfiles(m_storage);
    if (!rc)
        rc = m_storage.createAs(m_byteOrder);
    if (rc) {
        close();
        return rc;
    }
    // Sampling, positioning and coefficients return to their defaults here, so setYCCParams has an
    // effect only when called after open(). The padding type, the image scale and the APP2 list
    // are not reset.
    m_h = 2;
    m_v = 1;
    m_positioning = 2;
    std::memcpy(m_coefficients, kImageBT601Coefficients, sizeof m_coefficients);
    return kOK;
}

short Exif_CompWriter::openAPP1()
{
    // The two zero bytes after the marker hold the place of the length, which closeAPP1 fills in
    // once the directories and thumbnail are written.
    const std::uint8_t head[10] = {0xFF, jpeg::markerCode(jpeg::kAPP1), 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    return m_stream->writeByte(sizeof head, head);
}

short Exif_CompWriter::close()
{
    // A writer that never opened has written nothing to end.
    if (!m_ifd0) {
        m_jif.cleanup();
        return kWrongState;
    }
    // Later steps run even after an earlier one fails, so the directories are still flushed and
    // released; the first error is the one returned. The storage is then replaced by a fresh one
    // on the same window for the next open().
    short rc = m_stream->tail();
    const short eoi = m_jif.close();
    if (!rc)
        rc = eoi;
    const short flushed = flushSubfiles();
    releaseSubfiles();
    m_storage = TIFF_Storage(m_window);
    return rc ? rc : flushed;
}

// Call this before writeSubfiles, which copies the positioning and coefficients into the
// directory.
short Exif_CompWriter::setYCCParams(short h, short v, short positioning, const Image_Rational* coefficients)
{
    return TIFF_YCCWriter::storeYCCParams(h, v, positioning, coefficients, m_h, m_v, m_positioning, m_coefficients);
}

short Exif_CompWriter::setPaddingType(short type)
{
    m_paddingType = type;
    return kOK;
}

// A scale of zero or less is reported as an error and also puts the default of 1024 back, dropping
// any scale set before.
short Exif_CompWriter::setImageScaleFactor(int scale)
{
    if (scale > 0) {
        m_imageScale = std::uint32_t(scale);
        return kOK;
    }
    m_imageScale = 1024;
    return kBadArgument;
}

// The pointer is kept and the data is not copied, so the caller must leave it in place until an
// image call has written the segments. 65533 is the 16-bit maximum of 65535 less the two bytes of
// the length field.
short Exif_CompWriter::setAPP2(void* data, std::uint32_t size)
{
    if (m_app2Count >= kMaxAPP2 || size == 0 || size > 65533 || !data)
        return kBadArgument;
    m_app2[m_app2Count++] = {data, std::uint16_t(size)};
    return kOK;
}

short Exif_CompWriter::writeAPP2()
{
    for (std::uint16_t i = 0; i < m_app2Count; ++i) {
        // The length counts itself but not the marker: 300 data bytes give 302, written high byte
        // first as 01 2E.
        const std::uint16_t length = std::uint16_t(m_app2[i].size + 2);
        const std::uint8_t head[4] = {0xFF, jpeg::markerCode(jpeg::kAPP2), std::uint8_t(length >> 8),
                                      std::uint8_t(length)};
        if (short rc = m_stream->writeByte(4, head))
            return rc;
        if (short rc = m_stream->writeByte(m_app2[i].size, m_app2[i].data))
            return rc;
    }
    return kOK;
}

// Ends APP1 by writing its real length into the head. The length is taken from the stream's size,
// so nothing may follow the segment before this call.
short Exif_CompWriter::closeAPP1()
{
    if (!m_ifd0)
        return kWrongState;
    const std::uint32_t n = m_stream->size();
    // A thumbnail directory with offset 0 was not written to the stream, so it is dropped here and
    // close() has none to flush.
    if (!m_ifd1 || m_ifd1->offset() == 0) {
        delete m_ifd1;
        m_ifd1 = nullptr;
        // The length is n - 4 and must fit in 16 bits, so 65539 is the largest possible end of the
        // segment.
        if (n > 65539)
            return kNoExif;
    } else if (n >= 65540) {
        // The thumbnail and its own directories go: nothing may write them at close.
        for (TIFF_Subfile** dir : {&m_ifd1, &m_ifd1Exif, &m_ifd1Gps}) {
            delete *dir;
            *dir = nullptr;
        }
        // IFD0's link to the thumbnail directory is cleared as well, or it would still point at
        // the directory just dropped.
        const short rc = m_ifd0->setNextIFDOffset(0);
        return rc ? rc : kThumbnailTooLong;
    }
    // A stream of 1004 bytes gives 1000, written as 03 E8. The position then returns to n so that
    // the next segment lands behind APP1.
    const std::uint16_t length = std::uint16_t(n - kApp1LengthPosition);
    const std::uint8_t bytes[2] = {std::uint8_t(length >> 8), std::uint8_t(length)};
    short rc = m_stream->movePosition(kApp1LengthPosition);
    if (!rc)
        rc = m_stream->writeByte(2, bytes);
    if (!rc)
        rc = m_stream->movePosition(n);
    return rc;
}

// Fills empty table slots with defaults, scales the quantization tables and writes both kinds of
// table. This has to come before the frame and scan headers, which refer to them.
short Exif_CompWriter::prepareTables()
{
    for (std::uint16_t slot = 0; slot < 3; ++slot)
        if (!m_jif.quantizeTable(slot))
            m_jif.addQuantizeTable(slot, slot == 0 ? JPEG_JIFWriter::defaultQuantizeTableForLuma
                                                   : JPEG_JIFWriter::defaultQuantizeTableForChroma);
    m_jif.addQuantizeTable(3, nullptr);
    m_jif.selectQuantizeTable(0, 1, 2);
    for (std::uint16_t slot = 0; slot < 3; ++slot) {
        const short* table = m_jif.quantizeTable(slot);
        // After the first image the slot already points at the scaled copy in m_tables; the test
        // keeps a second image from scaling it again.
        if (table != m_tables[slot])
            scaleQuantizeTable(table, m_imageScale, m_tables[slot]);
        m_jif.addQuantizeTable(slot, m_tables[slot]);
    }
    // With both DC tables present, the caller's AC tables and selection are used as they stand.
    // Otherwise just the missing tables are added, and the selection gives the first component
    // tables 0 and the other two tables 1. In a selector the high digit is 1 for AC and the low
    // digit is the table number.
    if (!m_jif.huffmanTable(0x00) || !m_jif.huffmanTable(0x01)) {
        const struct {
            std::uint16_t selector;
            const std::uint8_t* table;
        } defaults[] = {{0x00, JPEG_JIFWriter::defaultHuffmanTableForLumaDC},
                        {0x10, JPEG_JIFWriter::defaultHuffmanTableForLumaAC},
                        {0x01, JPEG_JIFWriter::defaultHuffmanTableForChromaDC},
                        {0x11, JPEG_JIFWriter::defaultHuffmanTableForChromaAC}};
        for (const auto& d : defaults)
            if (!m_jif.huffmanTable(d.selector))
                m_jif.addHuffmanTable(d.selector, d.table);
        m_jif.selectHuffmanTable(0, 0x11, 0x11);
    }
    if (short rc = m_jif.writeQuantizeTable())
        return rc;
    return m_jif.writeHuffmanTable();
}

// Adds entries before their directory is written and puts the values in afterwards. The pixel
// dimensions stay open even longer: setPixelDimensions supplies them when the image is coded.
short Exif_CompWriter::writeSubfiles()
{
    if (!m_ifd0 || !m_exif)
        return kWrongState;
    short rc = m_ifd0->addAll(kPositioningRow);
    if (!rc)
        rc = addImageEntries();
    if (!rc)
        rc = m_ifd0->write();
    if (!rc)
        rc = putImageEntries(m_storage);
    if (!rc)
        rc = m_exif->addAll(thePixelDimensions);
    const std::uint16_t positioning = std::uint16_t(m_positioning);
    if (!rc)
        rc = m_ifd0->atPut(kPositioning, &positioning);
    // The coefficients are stored just when the directory holds that tag, while the positioning
    // entry was added above.
    if (!rc && m_ifd0->search(kCoefficients))
        rc = m_ifd0->atPut(kCoefficients, m_coefficients);
    if (!rc)
        rc = m_exif->addAll(kComponentsRow);
    if (!rc)
        rc = writeExifSubfile();
    if (!rc)
        rc = m_exif->atPut(kComponentsConfiguration, kComponents);
    return rc;
}

// Takes the layout and colour parameters from the image, so the directories agree with it and the
// layout check in writeYCC passes for the same image.
short Exif_CompWriter::writeSubfiles(const Image_YCC* image)
{
    if (!image)
        return kBadArgument;
    m_h = image->h();
    m_v = image->v();
    m_positioning = image->positioning();
    std::memcpy(m_coefficients, image->coefficients(), sizeof m_coefficients);
    return writeSubfiles();
}

short Exif_CompWriter::writeGPSSubfiles()
{
    if (!m_ifd0)
        return kWrongState;
    short rc = addGPSEntries();
    if (!rc)
        rc = m_gps->write();
    if (!rc)
        rc = putGPSEntries(m_storage);
    if (!rc)
        rc = writeGPSSubfile();
    return rc;
}

// Derives the width and height to code and the width to announce. With m_h 2, a width of 100 is
// coded as 112 and announced as 100 by default; padding type 0 leaves it at 100, which imageSize
// then refuses.
void Exif_CompWriter::codedSize(int w0, int h0, int& width, int& frameWidth, int& height)
{
    height = roundUp(h0, 8 * m_v);
    frameWidth = w0;
    switch (m_paddingType) {
    case 0: width = w0; break;
    case 2:
        width = roundUp(w0, 64);
        // A decoder works out the MCUs in a row from the announced width. With m_h 2, 100 pads to
        // 128, one MCU more than 100 implies, so 128 must be announced; 120 also pads to 128 but
        // already implies eight MCUs and stays.
        if (width - w0 >= 8 * m_h)
            frameWidth = width;
        // One restart interval covers 64 pixels of width: 4 MCUs when m_h is 2, 8 when it is 1.
        m_jif.setRestartInterval(std::uint16_t(64 / (8 * m_h)));
        break;
    default: width = roundUp(w0, 8 * m_h); break;
    }
}

short Exif_CompWriter::imageSize(int w0, int h0, int& width, int& frameWidth, int& height)
{
    codedSize(w0, h0, width, frameWidth, height);
    // Exif keeps the unpadded size even when the frame is widened, so a reader can cut the padding
    // off: 100 in a frame of 128 reads back as 100.
    if (short rc = setPixelDimensions(w0, h0))
        return rc;
    // Padding type 0 leaves the width to the caller: it must be whole MCUs, or the scan would miss columns.
    if (width < 1 || height < 1 || w0 > 65535 || h0 > 65535 || width % (8 * m_h))
        return kBadArgument;
    return kOK;
}

short Exif_CompWriter::setPixelDimensions(int w0, int h0)
{
    if (!m_exif)
        return kWrongState;
    const std::uint32_t x = std::uint32_t(w0), y = std::uint32_t(h0);
    short rc = m_exif->atPut(ExifTag::PixelXDimension, &x);
    if (!rc)
        rc = m_exif->atPut(ExifTag::PixelYDimension, &y);
    return rc;
}

// closeAPP1 comes first because it measures the stream. The restart interval must already be set
// by codedSize, and the frame gets the real height h0, not the rounded one.
short Exif_CompWriter::writeHeaders(int frameWidth, int h0)
{
    short rc = closeAPP1();
    if (!rc)
        rc = writeAPP2();
    if (!rc)
        rc = prepareTables();
    if (!rc)
        rc = m_jif.writeInterval();
    if (!rc)
        rc = m_jif.writeFrame(std::uint16_t(frameWidth), std::uint16_t(h0), m_h, m_v);
    if (!rc)
        rc = m_jif.writeScan();
    return rc;
}

// Codes the image through one reused strip that is a single MCU row high. With m_v 2 and height
// 80, fill is called for rows 0, 16, 32, 48 and 64. The first error ends the loop and skips the
// flush.
template <typename Fill>
short Exif_CompWriter::compressStrips(int width, int height, Fill fill)
{
    Image_YCC strip(m_h, m_v);
    strip.setPositioning(m_positioning);
    short rc = strip.setCoefficients(m_coefficients);
    if (!rc)
        rc = strip.create(width, 8 * m_v);
    JPEG_YCCInterleavedCompressor compressor(*m_stream);
    compressor.setTotal(std::uint32_t(height));
    // This compressor writes to the stream itself, so it needs the interval that the headers
    // announced and the tables held by m_jif.
    compressor.setRestartInterval(m_jif.restartInterval());
    if (!rc)
        rc = m_jif.initializeCompressor(compressor);
    for (int y = 0; !rc && y < height; y += 8 * m_v) {
        rc = fill(strip, y);
        if (!rc)
            rc = compressor.compress(&strip);
    }
    if (!rc)
        rc = compressor.flush();
    return rc;
}

short Exif_CompWriter::writeRaster(const Image_RGB& raster)
{
    const int w0 = raster.width(), h0 = raster.height();
    int width = 0, frameWidth = 0, height = 0;
    if (short rc = imageSize(w0, h0, width, frameWidth, height))
        return rc;
    std::unique_ptr<Image_ColorConverter> converter(
        raster.pixelType() == Image_RGB::kDIB   ? Image_ColorConverter::dib2ycc(m_coefficients)
        : raster.pixelType() == Image_RGB::kPix ? Image_ColorConverter::pix2ycc(m_coefficients)
                                                : Image_ColorConverter::rgb2ycc(m_coefficients));
    if (!converter)
        return kNoRoom;
    // The converter is set up before any header goes out, so a failure here leaves APP1 still
    // open.
    if (short rc = converter->initialize(&raster, 0, 0, w0, h0))
        return rc;
    if (short rc = writeHeaders(frameWidth, h0))
        return rc;
    // The row argument is unused, as the converter keeps its own place in the raster from one copy
    // to the next. padImage runs on each strip because the coded size may exceed the raster.
    return compressStrips(width, height, [&](Image_YCC& strip, int) {
        short rc = converter->copy(&strip, 0, 0);
        return rc ? rc : converter->padImage(&strip);
    });
}

short Exif_CompWriter::writeRGB(const Image_RGB* image)
{
    if (!image || !image->data())
        return kBadArgument;
    return writeRaster(*image);
}

short Exif_CompWriter::writeImage(void* dibOrPixMap)
{
    Image_RGB raster;
    if (short rc = Image_Platform::attach(raster, dibOrPixMap))
        return rc;
    const short rc = writeRaster(raster);
    // The raster is detached after success and failure alike, since the pixels belong to the
    // caller.
    raster.detach();
    return rc;
}

short Exif_CompWriter::writeYCC(const Image_YCC* image)
{
    if (!image || !image->hasPlanes())
        return kBadArgument;
    // The image is coded with the layout SOF0 announces: another layout would make a corrupt file.
    if (image->h() != m_h || image->v() != m_v)
        return kBadArgument;
    const int w0 = image->width(), h0 = image->height();
    int width = 0, frameWidth = 0, height = 0;
    if (short rc = imageSize(w0, h0, width, frameWidth, height))
        return rc;
    if (short rc = writeHeaders(frameWidth, h0))
        return rc;
    // An image that needs no padding is coded directly. With a 2 x 1 layout and default padding,
    // 640 x 480 takes this path, while 641 x 480 is coded 656 wide through strips.
    if (width == w0 && height == h0)
        return m_jif.writeYCCImage(image);
    return compressStrips(width, height,
                          [&](Image_YCC& strip, int y) { return strip.copyFromYCC(image, std::min(y, h0)); });
}

// If sizes is given, it needs four places: the coded sizes of the three components, then the size
// of APP1. Unlike writeHeaders, this path writes no APP2 segments and no restart interval.
short Exif_CompWriter::writeYCCWithDCT(const Image_YCC* image, const short* coefficients, std::uint32_t* sizes)
{
    // Coefficient arrays hold whole MCUs only (JPEG_Encoder::forwardDCT); anything else is refused before a
    // segment is closed or written.
    if (!image || !coefficients || !image->hasPlanes() || image->width() % (8 * image->h()) ||
        image->height() % (8 * image->v()))
        return kBadArgument;
    short rc = closeAPP1();
    // The position is now the end of APP1, so taking off the two start-of-image bytes leaves the
    // segment with its marker: 1004 gives 1002.
    if (!rc && sizes)
        sizes[3] = m_stream->position() - 2;
    if (!rc)
        rc = prepareTables();
    if (!rc)
        rc = m_jif.writeFrame(image);
    if (!rc)
        rc = m_jif.writeScan();
    if (!rc)
        rc = m_jif.writeYCCImageWithDCT(image, coefficients);
    if (!rc && sizes)
        for (int c = 0; c < 3; ++c)
            sizes[c] = m_jif.codedSize(c);
    return rc;
}

// The thumbnail belongs inside APP1, which writeRGB closes, so it must be written between the
// directories and the image. The caller still has to open before and close after.
short Exif_CompWriter::writeAll(const Image_RGB* image, const Image_RGB* thumbnail)
{
    short rc = writeSubfiles();
    if (!rc)
        rc = Exif_Writer::writeThumbnail(thumbnail);
    if (!rc)
        rc = writeRGB(image);
    return rc;
}

short Exif_CompWriter::writeAll(const Image_YCC* image, const Image_RGB* thumbnail)
{
    // This overload adopts the image's layout and refuses a null image before anything is written.
    short rc = writeSubfiles(image);
    if (!rc)
        rc = Exif_Writer::writeThumbnail(thumbnail);
    if (!rc)
        rc = writeYCC(image);
    return rc;
}
