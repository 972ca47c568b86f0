/*
 * Keeps the directories of an Exif file, the main and thumbnail IFDs with their Exif, GPS and
 * interoperability directories, and writes them and the thumbnail. The work follows one pattern:
 * add the entries, write the directory so that it gets an offset, then put the values and store
 * that offset in the directory pointing to it. Thumbnails go out as one RGB or YCbCr strip, or as
 * a JPEG stream built in memory first. A derived class calls initializeSubfiles() before anything
 * else and flushSubfiles() before releaseSubfiles().
 */
#include "imaging/Exif_Writer.h"

#include <memory>
#include <new>

#include "imaging/ExifEntries.h"
#include "imaging/Image_PlatformRecords.h"
#include "imaging/ImagingResult.h"
#include "imaging/JPEG_Encoder.h"
#include "imaging/TIFF_Writer.h"

using namespace imaging;

namespace {

// These are field type codes of the TIFF standard; the tables below also use 5, RATIONAL, as a
// plain number.
constexpr std::uint16_t kLong = 4, kShort = 3;
constexpr std::uint16_t kStripOffsets = 273;

// One strip: the thumbnail is written as a single strip.
const TIFF_Entry kOneStrip[] = {{kStripOffsets, kLong, 1, nullptr}, {0, 0, 0, nullptr}};
// The YCbCr thumbnail's directory carries the subsampling and the positioning: without YCbCrPositioning a
// reader takes the chroma as centred, and a co-sited thumbnail would come back with its colours shifted.
const TIFF_Entry kThumbnailYCCTemplate[] = {{530, kShort, 2, nullptr}, {531, kShort, 1, nullptr}, {0, 0, 0, nullptr}};

}  // namespace

// A table entry holds tag, type, count and value, and an entry of zeros ends the table. The
// pointer has no value here because the offset is known only once the directory it points to has
// been written.
const TIFF_Entry Exif_Writer::theExifPointer[] = {{ExifTag::ExifIFDPointer, kLong, 1, nullptr}, {0, 0, 0, nullptr}};
const TIFF_Entry Exif_Writer::theGPSPointer[] = {{ExifTag::GPSIFDPointer, kLong, 1, nullptr}, {0, 0, 0, nullptr}};
const TIFF_Entry Exif_Writer::theInteroperabilityPointer[] = {{ExifTag::InteroperabilityIFDPointer, kLong, 1, nullptr},
                                                              {0, 0, 0, nullptr}};
const TIFF_Entry Exif_Writer::thePixelDimensions[] = {
    {ExifTag::PixelXDimension, kLong, 1, nullptr}, {ExifTag::PixelYDimension, kLong, 1, nullptr}, {0, 0, 0, nullptr}};

// A scale of 1024 stands for a factor of one, see scaleQuantizeTable. The mandatory Exif template
// applies until a derived class replaces it.
Exif_Writer::Exif_Writer(IO_Stream& stream)
    : m_stream(&stream), m_ifd0(nullptr), m_ifd1(nullptr), m_exif(nullptr), m_gps(nullptr), m_ifd1Exif(nullptr),
      m_ifd1Gps(nullptr), m_interop(nullptr), m_imageTemplate(nullptr), m_exifTemplate(Exif_ExifIFDMandatoryEntries),
      m_thumbnailScale(1024), m_thumbnailTables{}
{
}

Exif_Writer::~Exif_Writer() { releaseSubfiles(); }

void Exif_Writer::releaseSubfiles()
{
    // Each pointer is cleared after deletion, so the method can run again, as it does when the
    // destructor follows a close().
    for (TIFF_Subfile** dir : {&m_ifd0, &m_ifd1, &m_exif, &m_gps, &m_ifd1Exif, &m_ifd1Gps, &m_interop}) {
        delete *dir;
        *dir = nullptr;
    }
}

short Exif_Writer::initializeSubfiles(TIFF_Storage& storage)
{
    // Directories left from an earlier use are dropped first. After this method either the whole
    // set exists or none of it, so no caller meets a half-built set.
    releaseSubfiles();
    for (TIFF_Subfile** dir : {&m_ifd0, &m_ifd1, &m_exif, &m_gps, &m_ifd1Exif, &m_ifd1Gps, &m_interop}) {
        *dir = new (std::nothrow) TIFF_Subfile(storage);
        if (!*dir) {
            releaseSubfiles();
            return kNoRoom;
        }
    }
    // Having no template is a success: there is nothing to add.
    return m_exifTemplate ? m_exifTemplate->add(*m_exif) : kOK;
}

short Exif_Writer::addImageEntries()
{
    if (!m_ifd0)
        return kWrongState;
    short rc = m_ifd0->addAll(theExifPointer);
    // The GPS pointer is added only when the GPS directory already holds tags. putImageEntries and
    // writeExifSubfile repeat this test, so GPS tags must be in place before this call and must
    // not appear or vanish in between.
    if (!rc && holdsTags(m_gps))
        rc = m_ifd0->addAll(theGPSPointer);
    if (!rc && m_imageTemplate)
        rc = m_ifd0->addAll(m_imageTemplate);
    return rc;
}

short Exif_Writer::putImageEntries(TIFF_Storage& storage)
{
    if (!m_ifd0)
        return kWrongState;
    short rc = m_imageTemplate ? m_ifd0->putAll(m_imageTemplate) : kOK;
    if (!rc)
        rc = m_ifd0->putAll(theExifPointer);
    if (!rc && holdsTags(m_gps))
        rc = m_ifd0->putAll(theGPSPointer);
    // The storage header is pointed at IFD0, so IFD0 must have its offset by now; writeDirectories
    // ensures this by calling its layout step first.
    if (!rc)
        rc = storage.setFirstIFDOffset(m_ifd0->offset());
    return rc;
}

// Writes dir and stores its offset under tag in from. The write has to come first, because the
// offset is read from dir afterwards; if it fails, from is not changed.
short Exif_Writer::writeLinked(TIFF_Subfile& dir, TIFF_Subfile& from, std::uint16_t tag)
{
    if (short rc = dir.write())
        return rc;
    const std::uint32_t offset = dir.offset();
    return from.atPut(tag, &offset);
}

short Exif_Writer::writeExifSubfile()
{
    if (!m_ifd0 || !m_exif)
        return kWrongState;
    // The answer is taken once, so the pointer entry added here and the link filled in below
    // depend on the same condition.
    const bool interop = holdsTags(m_interop);
    // The pointer and the template entries go in before write(), since the number of entries
    // determines how much space a TIFF directory takes.
    short rc = interop ? m_exif->addAll(theInteroperabilityPointer) : kOK;
    if (!rc && m_exifTemplate)
        rc = m_exif->addAll(m_exifTemplate);
    if (!rc)
        rc = m_exif->write();
    if (!rc && m_exifTemplate)
        rc = m_exif->putAll(m_exifTemplate);
    if (!rc && interop)
        rc = writeLinked(*m_interop, *m_exif, ExifTag::InteroperabilityIFDPointer);
    // A caller's template may leave out ExifVersion, so it is set only where the entry exists. It
    // follows putAll so that Exif_Version wins over a value from the template.
    if (!rc && m_exif->search(ExifTag::ExifVersion))
        rc = m_exif->atPut(ExifTag::ExifVersion, Exif_Version);
    if (!rc) {
        // IFD0 gets the offset only after the steps on the Exif directory have succeeded.
        const std::uint32_t offset = m_exif->offset();
        rc = m_ifd0->atPut(ExifTag::ExifIFDPointer, &offset);
    }
    if (!rc && holdsTags(m_gps))
        rc = writeGPSSubfile();
    return rc;
}

short Exif_Writer::writeGPSSubfile()
{
    if (!m_ifd0 || !m_gps)
        return kWrongState;
    return writeLinked(*m_gps, *m_ifd0, ExifTag::GPSIFDPointer);
}

short Exif_Writer::addGPSEntries()
{
    if (!m_ifd0)
        return kWrongState;
    return m_ifd0->addAll(theGPSPointer);
}

short Exif_Writer::putGPSEntries(TIFF_Storage& storage)
{
    if (!m_ifd0)
        return kWrongState;
    if (short rc = m_ifd0->putAll(theGPSPointer))
        return rc;
    return storage.setFirstIFDOffset(m_gps ? m_gps->offset() : 0);
}

short Exif_Writer::writeThumbnailExifSubfile()
{
    if (!m_ifd0 || !m_ifd1)
        return kWrongState;
    // Only a null directory is skipped here; whether it holds tags is tested by the callers, which
    // also add the pointer entry to IFD1 beforehand.
    return m_ifd1Exif ? writeLinked(*m_ifd1Exif, *m_ifd1, ExifTag::ExifIFDPointer) : kOK;
}

short Exif_Writer::writeThumbnailGPSSubfile()
{
    if (!m_ifd0 || !m_ifd1)
        return kWrongState;
    return m_ifd1Gps ? writeLinked(*m_ifd1Gps, *m_ifd1, ExifTag::GPSIFDPointer) : kOK;
}

short Exif_Writer::flushSubfile(TIFF_Subfile* subfile)
{
    // Offset zero is the file header in TIFF, so here it means the directory was never placed. An
    // IFD1 without a thumbnail is thus left out of the file.
    return subfile && subfile->offset() != 0 ? subfile->write() : kOK;
}

// A failure does not stop the loop: the remaining directories are still written and the first
// error is returned. Null pointers are skipped, so this also works when no directories exist.
short Exif_Writer::flushSubfiles()
{
    short first = kOK;
    for (TIFF_Subfile* dir : {m_ifd0, m_exif, m_ifd1, m_gps, m_ifd1Exif, m_ifd1Gps, m_interop}) {
        const short rc = flushSubfile(dir);
        if (!first)
            first = rc;
    }
    return first;
}

// ---- uncompressed thumbnails

namespace {

// The steps of an uncompressed thumbnail around its strip writer: pointer tags and one strip, the directory,
// the thumbnail's own Exif and GPS directories, the strip, and the link from IFD0.
template <typename StripWriter, typename Image, typename WriteInformation, typename WriteStrip>
short writeStripThumbnail(Exif_Writer& writer, const Image& thumbnail, WriteInformation writeInformation,
                          WriteStrip writeStrip)
{
    // The callers have checked that IFD0 and IFD1 exist.
    TIFF_Subfile& ifd1 = *writer.ifd1();
    const bool exif = Exif_Writer::holdsTags(writer.ifd1ExifIFD());
    const bool gps = Exif_Writer::holdsTags(writer.ifd1GpsIFD());
    short rc = exif ? ifd1.addAll(Exif_Writer::theExifPointer) : kOK;
    if (!rc && gps)
        rc = ifd1.addAll(Exif_Writer::theGPSPointer);
    // A StripOffsets entry already present in IFD1 is kept with its own count; otherwise a single
    // strip is set up.
    if (!rc && !ifd1.search(kStripOffsets))
        rc = ifd1.addAll(kOneStrip);
    StripWriter strips(ifd1);
    // The pointer and strip entries are in place before this step lays out the directory. The
    // thumbnail's own directories follow, as they store their offsets in IFD1.
    if (!rc)
        rc = writeInformation(strips, thumbnail);
    if (!rc && exif)
        rc = writer.writeThumbnailExifSubfile();
    if (!rc && gps)
        rc = writer.writeThumbnailGPSSubfile();
    if (!rc)
        rc = writeStrip(strips, thumbnail);
    // The link from IFD0 comes last, so a failure in an earlier step leaves IFD0 without a
    // reference to an incomplete thumbnail.
    if (!rc)
        rc = writer.ifd0()->setNextIFDOffset(ifd1.offset());
    return rc;
}

}  // namespace

short Exif_Writer::writeThumbnail(const Image_RGB* thumbnail)
{
    // No thumbnail is a success, which lets writeAll pass a null pointer straight through.
    if (!thumbnail)
        return kOK;
    if (!m_ifd0 || !m_ifd1)
        return kWrongState;
    return writeStripThumbnail<TIFF_RGBWriter>(
        *this, *thumbnail, [](TIFF_RGBWriter& w, const Image_RGB& t) { return w.writeInformation(&t); },
        [](TIFF_RGBWriter& w, const Image_RGB& t) { return w.writeRGB(&t); });
}

short Exif_Writer::writeThumbnail(const Image_YCC* thumbnail)
{
    if (!thumbnail)
        return kOK;
    if (!m_ifd0 || !m_ifd1)
        return kWrongState;
    // The path is that of the RGB thumbnail, with a YCbCr strip writer and the subsampling
    // template.
    return writeStripThumbnail<TIFF_YCCWriter>(
        *this, *thumbnail,
        [](TIFF_YCCWriter& w, const Image_YCC& t) { return w.writeInformation(&t, kThumbnailYCCTemplate); },
        [](TIFF_YCCWriter& w, const Image_YCC& t) { return w.writeYCC(&t); });
}

// ---- the thumbnail family

short Exif_Writer::setThumbnailScaleFactor(int scale)
{
    // The scale is in units of 1/1024: 512 halves the quantization steps, so an entry of 16
    // becomes 8. Zero or a negative scale restores 1024 and still returns kBadArgument.
    if (scale > 0) {
        m_thumbnailScale = std::uint32_t(scale);
        return kOK;
    }
    m_thumbnailScale = 1024;
    return kBadArgument;
}

// Converts a raster to YCbCr with h = 2 and the given v, 1 or 2. On success the caller owns the
// image in out; on failure out stays null.
short Exif_Writer::yccThumbnailOf(const Image_RGB& raster, short v, Image_YCC*& out)
{
    out = nullptr;
    std::unique_ptr<Image_YCC> ycc(new (std::nothrow) Image_YCC(2, v));
    if (!ycc)
        return kNoRoom;
    // Positioning 1 means centred chroma in TIFF. For v = 1 the image keeps the positioning it was
    // constructed with.
    if (v == 2)
        ycc->setPositioning(1);
    // The size is rounded up to whole chroma samples: 159 x 119 becomes 160 x 120 for v = 2, and
    // 160 x 119 for v = 1.
    const int width = (raster.width() + 1) / 2 * 2;
    const int height = (raster.height() + v - 1) / v * v;
    if (short rc = ycc->create(width, height))
        return rc;
    // This value remains if the pixel type matches no case, so such a raster is refused.
    short rc = kBadArgument;
    switch (raster.pixelType()) {
    case Image_RGB::kRGB: rc = ycc->copyFromRGB(&raster); break;
    case Image_RGB::kDIB: rc = ycc->copyFromDIB(&raster); break;
    case Image_RGB::kPix: rc = ycc->copyFromPix(&raster); break;
    }
    if (rc)
        return rc;
    out = ycc.release();
    return kOK;
}

// The two uncompressed YCbCr types go to the strip path and everything else is coded as JPEG.
// Callers must therefore have dealt with RGB and with types out of range.
short Exif_Writer::writeYCCThumbnailOfType(const Image_YCC* thumbnail, std::uint16_t type)
{
    return type == kThumbnailYCC422 || type == kThumbnailYCC420 ? writeThumbnail(thumbnail)
                                                                : writeCompThumbnail(thumbnail);
}

short Exif_Writer::writeThumbnail(const Image_RGB* thumbnail, std::uint16_t type)
{
    // The range test relies on kThumbnailRGB being the lowest type and kThumbnailJPEG420 the
    // highest. It precedes the null test, so a bad type fails even without a thumbnail.
    if (type < kThumbnailRGB || type > kThumbnailJPEG420)
        return kBadArgument;
    if (!thumbnail || type == kThumbnailRGB)
        return writeThumbnail(thumbnail);
    const short v = (type == kThumbnailYCC420 || type == kThumbnailJPEG420) ? 2 : 1;
    Image_YCC* ycc = nullptr;
    if (short rc = yccThumbnailOf(*thumbnail, v, ycc))
        return rc;
    const short rc = writeYCCThumbnailOfType(ycc, type);
    delete ycc;
    return rc;
}

short Exif_Writer::writeThumbnail(const Image_YCC* thumbnail, std::uint16_t type)
{
    if (type < kThumbnailRGB || type > kThumbnailJPEG420)
        return kBadArgument;
    if (!thumbnail)
        return kOK;
    if (type == kThumbnailRGB) {
        std::unique_ptr<Image_RGB> rgb(thumbnail->asRGB());
        return rgb ? writeThumbnail(rgb.get()) : kNoRoom;
    }
    const short v = (type == kThumbnailYCC420 || type == kThumbnailJPEG420) ? 2 : 1;
    // An image that already has the wanted subsampling is written directly; any other is first
    // copied with h = 2 and the wanted v.
    if (thumbnail->h() == 2 && thumbnail->v() == v)
        return writeYCCThumbnailOfType(thumbnail, type);
    std::unique_ptr<Image_YCC> converted(thumbnail->copy(2, v));
    return converted ? writeYCCThumbnailOfType(converted.get(), type) : kNoRoom;
}

short Exif_Writer::writeThumbnail(void* dibOrPixMap, std::uint16_t type)
{
    Image_RGB raster;
    if (short rc = Image_Platform::attach(raster, dibOrPixMap))
        return rc;
    short rc = kOK;
    // RGB is converted from the caller's record itself, while the YCbCr and JPEG types use the
    // attached raster, which yccThumbnailOf reads according to its pixel type.
    if (type == kThumbnailRGB) {
        Image_RGB* rgb = nullptr;
        rc = Image_Platform::toRGB(dibOrPixMap, rgb);
        if (!rc)
            rc = writeThumbnail(rgb);
        // If the conversion failed, rgb may still be null, and deleting null does nothing.
        delete rgb;
    } else if (type >= kThumbnailYCC422 && type <= kThumbnailJPEG420) {
        rc = writeThumbnail(&raster, type);
    }
    raster.detach();
    return rc;
}

// ---- compressed thumbnails

void Exif_Writer::scaleQuantizeTable(const short* table, std::uint32_t scale, short* out)
{
    // Multiplies in fixed point with ten fraction bits and rounds: 16 at scale 1024 gives (16384 +
    // 512) >> 10 = 16. Below 512 the result would round to zero, which cannot serve as a divisor,
    // so it becomes 1. From 0x3FE00, which is 255.5 * 1024, it would round to 256 and no longer
    // fit a byte, so it is held at 255.
    for (int k = 0; k < 64; ++k) {
        const std::uint32_t qs = std::uint32_t(table[k] > 0 ? table[k] : 0) * scale;
        out[k] = qs < 512 ? 1 : qs >= 0x3FE00 ? 255 : short((qs + 512) >> 10);
    }
}

namespace {

// A copy of the thumbnail extended to whole MCUs: luma 0xA5 and chroma 0x80 outside the picture.
std::unique_ptr<Image_YCC> filledCopy(const Image_YCC& t, int width, int height)
{
    std::unique_ptr<Image_YCC> copy(new (std::nothrow) Image_YCC(t.h(), t.v()));
    if (!copy)
        return nullptr;
    if (t.h() == 2 && t.v() == 2)
        copy->setPositioning(1);
    if (copy->create(width, height))
        return nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            copy->y()[y * width + x] = (x < t.width() && y < t.height()) ? t.y()[y * t.width() + x] : 0xA5;
    const int cw = copy->chromaWidth(), ch = copy->chromaHeight();
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx) {
            // A chroma sample counts as inside when its first luma column and row are. With h = 2
            // and a width of 5, samples 0 to 2 start at columns 0, 2 and 4 and are copied; sample
            // 3 starts at 6 and is filled.
            const bool inside = cx * t.h() < t.width() && cy * t.v() < t.height();
            // Source and copy have different row lengths, so each index uses the chroma width of
            // its own image.
            const int from = cy * t.chromaWidth() + cx;
            copy->cb()[cy * cw + cx] = inside ? t.cb()[from] : 0x80;
            copy->cr()[cy * cw + cx] = inside ? t.cr()[from] : 0x80;
        }
    return copy;
}

// 720000 / 10000 is 72, in the unit given by kInch.
const TIFF_Rational kThumbnailResolution = {720000, 10000};
const std::uint16_t kInch = 2, kJPEGCompression = 6;
// Entries with a null value are filled in at the end of writeCompThumbnail, when the JPEG data has
// its offset (513) and length (514).
const TIFF_Entry kCompThumbnailTags[] = {{259, kShort, 1, nullptr}, {282, 5, 1, nullptr},     {283, 5, 1, nullptr},
                                         {296, kShort, 1, &kInch},  {513, kLong, 1, nullptr}, {514, kLong, 1, nullptr},
                                         {0, 0, 0, nullptr}};
// One byte above the largest accepted size, so a stream that exactly fills the block is refused
// too.
constexpr std::uint32_t kCompThumbnailCapacity = 65536;

}  // namespace

short Exif_Writer::writeCompThumbnail(const Image_YCC* thumbnail)
{
    if (!m_ifd0 || !m_ifd1)
        return kWrongState;
    // Unlike the strip variants, this one treats a missing thumbnail as an error.
    if (!thumbnail || !thumbnail->hasPlanes())
        return kBadArgument;
    const int h = thumbnail->h(), v = thumbnail->v();
    // An MCU covers 8 * h by 8 * v luma samples. With h = v = 2, a 160 x 120 thumbnail is coded as
    // 160 x 128: (120 + 15) / 16 * 16 = 128.
    const int width = (thumbnail->width() + 8 * h - 1) / (8 * h) * (8 * h);
    const int height = (thumbnail->height() + 8 * v - 1) / (8 * v) * (8 * v);
    std::unique_ptr<Image_YCC> filled;
    // coded points either to the caller's image or to filled, which therefore has to live until
    // writeYCCImage is done.
    const Image_YCC* coded = thumbnail;
    if (width != thumbnail->width() || height != thumbnail->height()) {
        filled = filledCopy(*thumbnail, width, height);
        if (!filled)
            return kNoRoom;
        coded = filled.get();
    }
    MemoStream jpeg;
    if (short rc = jpeg.initialize(kCompThumbnailCapacity))
        return rc;
    JPEG_JIFWriter writer(jpeg);
    // The tables are scaled again at each call, so a scale factor set since the last thumbnail
    // takes effect. Both chroma components share one scaled table.
    scaleQuantizeTable(JPEG_JIFWriter::defaultQuantizeTableForLuma, m_thumbnailScale, m_thumbnailTables[0]);
    scaleQuantizeTable(JPEG_JIFWriter::defaultQuantizeTableForChroma, m_thumbnailScale, m_thumbnailTables[1]);
    writer.addQuantizeTable(0, m_thumbnailTables[0]);
    writer.addQuantizeTable(1, m_thumbnailTables[1]);
    writer.addQuantizeTable(2, m_thumbnailTables[1]);
    writer.addQuantizeTable(3, nullptr);
    writer.selectQuantizeTable(0, 1, 2);
    // In a JPEG table number the high digit is the class, 0 for DC and 1 for AC, and the low digit
    // is the slot.
    writer.addHuffmanTable(0x00, JPEG_JIFWriter::defaultHuffmanTableForLumaDC);
    writer.addHuffmanTable(0x10, JPEG_JIFWriter::defaultHuffmanTableForLumaAC);
    writer.addHuffmanTable(0x01, JPEG_JIFWriter::defaultHuffmanTableForChromaDC);
    writer.addHuffmanTable(0x11, JPEG_JIFWriter::defaultHuffmanTableForChromaAC);
    writer.selectHuffmanTable(0, 0x11, 0x11);

    const bool exif = holdsTags(m_ifd1Exif), gps = holdsTags(m_ifd1Gps);
    // The pointer entries must join the others before IFD1 is written; their values are put once
    // the offsets are known.
    short rc = m_ifd1->addAll(kCompThumbnailTags);
    if (!rc && exif)
        rc = m_ifd1->addAll(theExifPointer);
    if (!rc && gps)
        rc = m_ifd1->addAll(theGPSPointer);
    if (!rc)
        rc = m_ifd1->write();
    if (!rc)
        rc = m_ifd0->setNextIFDOffset(m_ifd1->offset());
    if (rc)
        return rc;

    rc = writer.open();
    if (!rc)
        rc = writer.writeQuantizeTable();
    if (!rc)
        rc = writer.writeHuffmanTable();
    // The frame states the true size, not the padded one, so a decoder cuts off the filling.
    if (!rc)
        rc = writer.writeFrame(std::uint16_t(thumbnail->width()), std::uint16_t(thumbnail->height()), short(h),
                               short(v));
    if (!rc)
        rc = writer.writeScan();
    if (!rc)
        rc = writer.writeYCCImage(coded);
    if (!rc)
        rc = writer.close();
    // The memory block holds at most 65,535 bytes of JPEG data: more cannot be a thumbnail.
    if (rc == kNoRoom || (!rc && jpeg.size() >= kCompThumbnailCapacity))
        return kThumbnailTooLong;
    if (rc)
        return rc;
    // The JPEG data is complete in memory by now, so its exact length can be reserved in the file.
    // The stream must then be moved to the reserved place before the bytes are written.
    const std::uint32_t n = jpeg.size();
    TIFF_Storage& storage = m_ifd1->storage();
    std::uint32_t offset = 0;
    rc = storage.allocate(n, offset);
    if (!rc)
        rc = storage.movePosition(offset);
    if (!rc)
        rc = storage.writeByte(n, jpeg.block());
    if (!rc)
        rc = m_ifd1->atPut(259, &kJPEGCompression);
    if (!rc)
        rc = m_ifd1->atPut(282, &kThumbnailResolution);
    if (!rc)
        rc = m_ifd1->atPut(283, &kThumbnailResolution);
    if (!rc)
        rc = m_ifd1->atPut(296, &kInch);
    if (!rc)
        rc = m_ifd1->atPut(513, &offset);
    if (!rc)
        rc = m_ifd1->atPut(514, &n);
    // The thumbnail's own directories are written after the JPEG data, and each puts its offset
    // into IFD1.
    if (!rc && exif)
        rc = writeThumbnailExifSubfile();
    if (!rc && gps)
        rc = writeThumbnailGPSSubfile();
    return rc;
}
