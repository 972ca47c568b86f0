/*
 * Opens a stream as a JPEG with Exif data or, failing that, as an uncompressed TIFF, and answers
 * questions about the image, its thumbnail and single tags. open() picks the reader, takes the
 * directories and dimensions from it and then classifies image and thumbnail. The getters read
 * tags through those directory pointers, so they need a successful open and return kNoExif when
 * the directory is not there. All of them share the same checks for presence, type and count.
 */
#include "imaging/Exif_Information.h"

#include <cstring>
#include <new>

#include "imaging/ExifEntries.h"
#include "imaging/Exif_CompReader.h"
#include "imaging/Exif_UncompReader.h"
#include "imaging/ImagingResult.h"

using namespace imaging;

namespace {

constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5, kSRational = 10, kAscii = 2, kUndefined = 7;
constexpr std::uint16_t kPlanarConfiguration = 0x011C, kYCbCrSubSampling = 0x0212;
constexpr std::uint32_t kMaxThumbnailLength = 65535;

// The value of a tag of exactly this type and count (count 1: from the entry field).
bool exactEntry(const TIFF_Subfile& dir, std::uint16_t tag, std::uint16_t type, std::uint32_t count)
{
    // A tag of another type or count gives false just like a missing one. Where the difference
    // matters, as for the planar configuration, callers search for the tag first.
    const TIFF_DirectoryEntry* entry = dir.search(tag);
    return entry && entry->type == type && entry->count == count;
}

// The getters' checks in their order: 1100 no directory, 1203 no tag, 1205 another type, 1206 another count
// (type 0 and count 0 accept any).
short checkEntry(const TIFF_Subfile* dir, std::uint16_t tag, std::uint16_t type, std::uint32_t count)
{
    if (!dir)
        return kNoExif;
    const TIFF_DirectoryEntry* entry = dir->search(tag);
    if (!entry)
        return kTagAbsent;
    if (type && entry->type != type)
        return kTagType;
    if (count && entry->count != count)
        return kTagCount;
    return kOK;
}

}  // namespace

// Nothing is read before open(). The stream is borrowed and must outlive this object.
Exif_Information::Exif_Information(IO_Stream& stream)
    : m_stream(&stream), m_compReader(nullptr), m_uncompReader(nullptr), m_ifd0(nullptr), m_ifd1(nullptr),
      m_exif(nullptr), m_imageKind(0), m_imageWidth(0), m_imageHeight(0), m_subsamplingH(0), m_subsamplingV(0),
      m_thumbnailKind(0), m_thumbnailWidth(0), m_thumbnailHeight(0), m_thumbnailLength(0)
{
}

Exif_Information::~Exif_Information() { deleteReaders(); }

void Exif_Information::deleteReaders()
{
    delete m_compReader;
    m_compReader = nullptr;
    delete m_uncompReader;
    m_uncompReader = nullptr;
    // The directory pointers were obtained from the readers, so they are cleared with them.
    // Getters called afterwards find null and return kNoExif.
    m_ifd0 = m_ifd1 = m_exif = nullptr;
}

// Image kind, dimensions and thumbnail data keep their last values; only open() resets them.
void Exif_Information::close() { deleteReaders(); }

short Exif_Information::open()
{
    // Starting from a clean state allows open() to be called repeatedly, and nothing of an earlier
    // image survives a failure.
    deleteReaders();
    m_imageKind = m_imageWidth = m_imageHeight = m_subsamplingH = m_subsamplingV = 0;
    m_thumbnailKind = m_thumbnailWidth = m_thumbnailHeight = 0;
    m_thumbnailLength = 0;

    m_compReader = new (std::nothrow) Exif_CompReader(*m_stream);
    if (!m_compReader)
        return kNoRoom;
    short rc = m_compReader->open();
    // This code means that the stream was recognised as a JPEG but has no Exif data, so trying it
    // as TIFF is pointless. Any other failure leads to the second reader below.
    if (rc == kNoExif) {
        deleteReaders();
        return kJpegWithoutExif;
    }
    if (rc == kOK) {
        m_ifd0 = m_compReader->ifd0();
        m_ifd1 = m_compReader->ifd1();
        m_exif = m_compReader->exifIFD();
        m_imageWidth = m_compReader->imageWidth();
        m_imageHeight = m_compReader->imageHeight();
        // The largest sampling factors of the JPEG frame stand for the subsampling here. For YCC
        // images in TIFF form, classifyImage takes it from a tag instead.
        m_subsamplingH = short(m_compReader->jifReader().maxH());
        m_subsamplingV = short(m_compReader->jifReader().maxV());
        if (m_ifd1) {
            m_thumbnailWidth = m_compReader->thumbnailWidth();
            m_thumbnailHeight = m_compReader->thumbnailHeight();
        }
        m_imageKind = kImageJPEG;
    } else {
        delete m_compReader;
        m_compReader = nullptr;
        m_uncompReader = new (std::nothrow) Exif_UncompReader(*m_stream);
        if (!m_uncompReader)
            return kNoRoom;
        rc = m_uncompReader->open();
        if (rc == kNoExif) {
            deleteReaders();
            return kTiffWithoutExif;
        }
        // Neither reader accepted the stream, so the second reader's own code is replaced by a
        // general one.
        if (rc) {
            deleteReaders();
            return kUnsupported;
        }
        m_ifd0 = m_uncompReader->ifd0();
        m_ifd1 = m_uncompReader->ifd1();
        m_exif = m_uncompReader->exifIFD();
        m_imageWidth = m_uncompReader->imageWidth();
        m_imageHeight = m_uncompReader->imageHeight();
        if (m_ifd1) {
            m_thumbnailWidth = m_uncompReader->thumbnailWidth();
            m_thumbnailHeight = m_uncompReader->thumbnailHeight();
        }
    }

    // An image that cannot be classified closes everything again. A thumbnail problem does not:
    // open() then returns its code, for example kThumbnailTooLong, while the readers stay and the
    // getters still work.
    if ((rc = classifyImage())) {
        deleteReaders();
        return rc;
    }
    return classifyThumbnail();
}

short Exif_Information::classifyImage()
{
    if (!m_ifd0)
        return kUnsupported;
    if (!m_exif)
        return kNoExif;
    // The reader has already settled the kind for JPEG, so only the presence of both directories
    // is required. The photometric checks below apply to TIFF images.
    if (m_imageKind == kImageJPEG)
        return kOK;
    std::uint32_t photometric = 0;
    if (!Exif_Reader::integerValue(*m_ifd0, ExifTag::PhotometricInterpretation, photometric))
        return kTiffParameter;
    if (photometric == 6) {
        m_imageKind = kImageYCC;
        // Two SHORT values take 4 bytes and so lie in the entry itself, which is why they can be
        // read from shorts[0] and shorts[1]. A YCC image without this tag is refused.
        if (!exactEntry(*m_ifd0, kYCbCrSubSampling, kShort, 2))
            return kTiffParameter;
        const TIFF_DirectoryEntry* sub = m_ifd0->search(kYCbCrSubSampling);
        m_subsamplingH = short(sub->shorts[0]);
        m_subsamplingV = short(sub->shorts[1]);
        return kOK;
    }
    if (photometric != 2)
        return kTiffParameter;
    // Without the tag, the RGB samples count as chunky, as with the value 1.
    if (!m_ifd0->search(kPlanarConfiguration)) {
        m_imageKind = kImageRGBChunky;
        return kOK;
    }
    if (!exactEntry(*m_ifd0, kPlanarConfiguration, kShort, 1))
        return kTiffParameter;
    switch (m_ifd0->search(kPlanarConfiguration)->shorts[0]) {
    case 1: m_imageKind = kImageRGBChunky; return kOK;
    case 2: m_imageKind = kImageRGBPlanar; return kOK;
    default: return kTiffParameter;
    }
}

short Exif_Information::classifyThumbnail()
{
    m_thumbnailKind = kThumbnailNone;
    if (!m_ifd1)
        return kOK;
    // A JPEG offset decides the kind before the photometric tag is looked at.
    if (exactEntry(*m_ifd1, ExifTag::JPEGInterchangeFormat, kLong, 1)) {
        m_thumbnailKind = kThumbnailJPEG;
        // A length that is missing or has another type leaves m_thumbnailLength at 0, and the
        // thumbnail still counts as JPEG.
        if (exactEntry(*m_ifd1, ExifTag::JPEGInterchangeFormatLength, kLong, 1)) {
            m_thumbnailLength = m_ifd1->search(ExifTag::JPEGInterchangeFormatLength)->value;
            if (m_thumbnailLength > kMaxThumbnailLength)
                return kThumbnailTooLong;
        }
        return kOK;
    }
    // Without a usable photometric tag the kind stays kThumbnailNone, and this is no error.
    if (!exactEntry(*m_ifd1, ExifTag::PhotometricInterpretation, kShort, 1))
        return kOK;
    switch (m_ifd1->search(ExifTag::PhotometricInterpretation)->shorts[0]) {
    case 6: m_thumbnailKind = kThumbnailYCC; return kOK;
    case 2:
        if (!m_ifd1->search(kPlanarConfiguration)) {
            m_thumbnailKind = kThumbnailRGBChunky;
            return kOK;
        }
        if (!exactEntry(*m_ifd1, kPlanarConfiguration, kShort, 1))
            return kTiffParameter;
        // More lenient than for the main image: any value other than 2 counts as chunky here,
        // where classifyImage accepts only 1 and 2.
        m_thumbnailKind = m_ifd1->search(kPlanarConfiguration)->shorts[0] == 2 ? kThumbnailRGBPlanar
                                                                               : kThumbnailRGBChunky;
        return kOK;
    default: return kTiffParameter;
    }
}

// ---- getters

short Exif_Information::textCount(const TIFF_Subfile* dir, std::uint16_t tag, int& count) const
{
    // The count is set first, so the caller has a defined value on failure too. The type is not
    // checked, so the count is that of whatever type the tag has.
    count = 0;
    if (short rc = checkEntry(dir, tag, 0, 0))
        return rc;
    count = int(dir->countAt(tag));
    return kOK;
}

short Exif_Information::textValue(const TIFF_Subfile* dir, std::uint16_t tag, std::uint8_t* buffer,
                                  std::uint32_t size) const
{
    if (short rc = checkEntry(dir, tag, kAscii, 0))
        return rc;
    const std::uint32_t count = dir->countAt(tag);
    if (count == 0)
        return kTagCount;
    // The value is never cut short: the buffer must take all of it, or nothing is written. The
    // matching count getter gives the size needed.
    if (count > size)
        return kBadArgument;
    return dir->valueAt(tag, buffer);
}

short Exif_Information::fixedValue(const TIFF_Subfile* dir, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                                   std::uint8_t* buffer, std::uint32_t size) const
{
    // Compares bytes with a number of values, which works because the callers ask only for
    // one-byte types. It comes before the tag checks, so a short buffer gives kBadArgument even
    // when the tag is absent.
    if (size < count)
        return kBadArgument;
    if (short rc = checkEntry(dir, tag, type, count))
        return rc;
    return dir->valueAt(tag, buffer);
}

short Exif_Information::shortValue(const TIFF_Subfile* dir, std::uint16_t tag, short& value) const
{
    if (short rc = checkEntry(dir, tag, kShort, 1))
        return rc;
    // intValueAt widens into 4 bytes: read into a u32, never into the caller's short.
    std::uint32_t wide = 0;
    const short rc = dir->intValueAt(tag, &wide);
    // On failure value keeps what the caller had in it. Numbers above 32767 come out negative:
    // 40000 becomes -25536.
    if (!rc)
        value = short(wide);
    return rc;
}

short Exif_Information::rationalValue(std::uint16_t tag, std::uint16_t type, void* value) const
{
    // The caller provides room for a numerator and a denominator, 1 and 125 for 1/125. Both are
    // zeroed first, so a failed call leaves 0/0. Signed rationals take the same path, since only
    // their bytes are copied.
    TIFF_Rational r = {0, 0};
    std::memcpy(value, &r, sizeof r);
    if (short rc = checkEntry(m_exif, tag, type, 1))
        return rc;
    const short rc = m_exif->valueAt(tag, &r);
    if (!rc)
        std::memcpy(value, &r, sizeof r);
    return rc;
}

short Exif_Information::imageOrientation(short& value) const { return shortValue(m_ifd0, ExifTag::Orientation, value); }

short Exif_Information::getImageMakeCount(int& count) const { return textCount(m_ifd0, 0x010F, count); }

// getImageMakeCount tells how large the buffer has to be.
short Exif_Information::imageMake(std::uint8_t* buffer, std::uint32_t size) const
{
    return textValue(m_ifd0, 0x010F, buffer, size);
}

short Exif_Information::getImageModelCount(int& count) const { return textCount(m_ifd0, 0x0110, count); }

short Exif_Information::imageModel(std::uint8_t* buffer, std::uint32_t size) const
{
    return textValue(m_ifd0, 0x0110, buffer, size);
}

// Exactly 4 bytes are delivered without a terminating zero, so the buffer cannot be used as a C
// string as it stands.
short Exif_Information::imageExifVersion(std::uint8_t* buffer, std::uint32_t size) const
{
    return fixedValue(m_exif, 0x9000, kUndefined, 4, buffer, size);
}

// The 20 bytes are 19 characters of date and time and the terminating zero. A tag with any other
// count gives kTagCount.
short Exif_Information::imageDateTimeOriginal(std::uint8_t* buffer, std::uint32_t size) const
{
    return fixedValue(m_exif, ExifTag::DateTimeOriginal, kAscii, 20, buffer, size);
}

short Exif_Information::imageDateTimeDigitized(std::uint8_t* buffer, std::uint32_t size) const
{
    return fixedValue(m_exif, 0x9004, kAscii, 20, buffer, size);
}

short Exif_Information::imageComponentsConfiguration(std::uint8_t* buffer, std::uint32_t size) const
{
    return fixedValue(m_exif, 0x9101, kUndefined, 4, buffer, size);
}

short Exif_Information::imageCompressedBitsPerPixel(int* value) const
{
    return rationalValue(0x9102, kRational, value);
}
// The type passed has to match the tag exactly: an entry stored as an unsigned rational gives
// kTagType here.
short Exif_Information::imageShutterSpeedValue(int* value) const { return rationalValue(0x9201, kSRational, value); }
short Exif_Information::imageApertureValue(std::uint32_t* value) const
{
    return rationalValue(0x9202, kRational, value);
}
short Exif_Information::imageBrightnessValue(int* value) const { return rationalValue(0x9203, kSRational, value); }
short Exif_Information::imageExposureBiasValue(int* value) const { return rationalValue(0x9204, kSRational, value); }
short Exif_Information::imageMaxApertureValue(int* value) const { return rationalValue(0x9205, kRational, value); }
short Exif_Information::imageSubjectDistance(int* value) const { return rationalValue(0x9206, kRational, value); }
short Exif_Information::imageMeteringMode(short& value) const { return shortValue(m_exif, 0x9207, value); }
short Exif_Information::imageLightSource(short& value) const { return shortValue(m_exif, 0x9208, value); }
short Exif_Information::imageFlash(short& value) const { return shortValue(m_exif, 0x9209, value); }
short Exif_Information::imageFocalLength(int* value) const { return rationalValue(0x920A, kRational, value); }
short Exif_Information::imageExposureTime(int* value) const { return rationalValue(0x829A, kRational, value); }
short Exif_Information::imageFNumber(int* value) const { return rationalValue(0x829D, kRational, value); }
