/*
 * Reads the directories of an Exif or plain TIFF stream into owned subfiles and answers questions
 * about IFD1's thumbnail from them. initializeSubfiles must succeed first; the pointers are null
 * before that, and a null m_ifd1 afterwards just means there is no second directory. Tag values
 * come through two helpers, one strict about LONG and one that also takes SHORT. getCompThumbnail
 * copies the JPEG thumbnail out of the TIFF data, and thumbnailFrameSize relies on it when it has
 * to parse the JPEG for its size.
 */
#include "imaging/Exif_Reader.h"

#include <memory>
#include <new>

#include "imaging/ExifEntries.h"
#include "imaging/ImagingResult.h"
#include "imaging/JPEG_JIFReader.h"

using namespace imaging;

namespace {

constexpr std::uint32_t kMaxCompThumbnail = 65535;

// Reads the directory at offset into a new subfile; null (with the code) on failure.
TIFF_Subfile* readSubfile(TIFF_Storage& storage, std::uint32_t offset, short& rc)
{
    auto* dir = new (std::nothrow) TIFF_Subfile(storage);
    if (!dir) {
        rc = kNoRoom;
        return nullptr;
    }
    // The caller owns a returned directory; one whose read fails is deleted here, so a half-read
    // directory never gets out.
    rc = dir->read(offset);
    if (rc) {
        delete dir;
        return nullptr;
    }
    return dir;
}

// The value of a LONG, count 1 tag; false when absent or of another type or count.
bool longValue(const TIFF_Subfile& dir, std::uint16_t tag, std::uint32_t& value)
{
    const TIFF_DirectoryEntry* entry = dir.search(tag);
    if (!entry || entry->type != 4 || entry->count != 1)
        return false;
    value = entry->value;
    return true;
}

}  // namespace

Exif_Reader::Exif_Reader(IO_Stream& stream)
    : m_stream(&stream), m_ifd0(nullptr), m_ifd1(nullptr), m_exif(nullptr), m_gps(nullptr), m_ifd1Exif(nullptr),
      m_ifd1Gps(nullptr), m_interop(nullptr)
{
}

Exif_Reader::~Exif_Reader() { releaseSubfiles(); }

// Nulling each pointer allows repeated calls: initializeSubfiles releases at its start and again
// on failure, and the destructor does so once more.
void Exif_Reader::releaseSubfiles()
{
    for (TIFF_Subfile** dir : {&m_ifd0, &m_ifd1, &m_exif, &m_gps, &m_ifd1Exif, &m_ifd1Gps, &m_interop}) {
        delete *dir;
        *dir = nullptr;
    }
}

// Takes a single SHORT or a single LONG. When it returns false, value is untouched, so a caller
// can preload it with a default.
bool Exif_Reader::integerValue(const TIFF_Subfile& dir, std::uint16_t tag, std::uint32_t& value)
{
    const TIFF_DirectoryEntry* entry = dir.search(tag);
    if (!entry || entry->count != 1)
        return false;
    if (entry->type == 3) {
        value = entry->shorts[0];
        return true;
    }
    if (entry->type == 4) {
        value = entry->value;
        return true;
    }
    return false;
}

// Every failure leaves all seven pointers null. With tiffOnly the Exif pointer may be missing, and
// the Exif and interoperability directories are not read even when it is there.
short Exif_Reader::initializeSubfiles(TIFF_Storage& storage, bool tiffOnly)
{
    releaseSubfiles();
    if (short rc = storage.open())
        return rc;
    short rc = kOK;
    m_ifd0 = readSubfile(storage, storage.firstIFDOffset(), rc);
    if (!m_ifd0)
        return rc;

    std::uint32_t exifOffset = 0;
    const bool hasExif = Exif_CompEntries->get(ExifTag::ExifIFDPointer, &exifOffset, *m_ifd0) == kOK;
    if (!hasExif && !tiffOnly) {
        releaseSubfiles();
        return kNoExif;
    }
    // Sub-directory reads that fail make the whole Exif structure unreadable (1100), unless memory ran out.
    auto subfileFailed = [this](short code) {
        releaseSubfiles();
        return code == kNoRoom ? kNoRoom : kNoExif;
    };
    std::uint32_t offset = 0;
    if (!tiffOnly) {
        if (!(m_exif = readSubfile(storage, exifOffset, rc)))
            return subfileFailed(rc);
        // A pointer tag that is absent or not a single LONG just skips its directory; only one
        // that is followed and fails ends the open. The GPS pointers and IFD1's own pointers below
        // follow the same rule.
        if (longValue(*m_exif, ExifTag::InteroperabilityIFDPointer, offset) &&
            !(m_interop = readSubfile(storage, offset, rc)))
            return subfileFailed(rc);
    }
    // A failing IFD1 passes its own code on, unlike the sub-directories, whose failures become
    // kNoExif.
    if (m_ifd0->nextIFDOffset() != 0 && !(m_ifd1 = readSubfile(storage, m_ifd0->nextIFDOffset(), rc))) {
        releaseSubfiles();
        return rc;
    }
    if (longValue(*m_ifd0, ExifTag::GPSIFDPointer, offset) && !(m_gps = readSubfile(storage, offset, rc)))
        return subfileFailed(rc);
    if (m_ifd1) {
        if (longValue(*m_ifd1, ExifTag::ExifIFDPointer, offset) && !(m_ifd1Exif = readSubfile(storage, offset, rc)))
            return subfileFailed(rc);
        if (longValue(*m_ifd1, ExifTag::GPSIFDPointer, offset) && !(m_ifd1Gps = readSubfile(storage, offset, rc)))
            return subfileFailed(rc);
    }
    return kOK;
}

// Answers 1 when the directory is null or has no single SHORT orientation. A stored value is
// passed on without a range check.
short Exif_Reader::imageOrientationOf(const TIFF_Subfile* dir) const
{
    if (!dir)
        return 1;
    const TIFF_DirectoryEntry* entry = dir->search(ExifTag::Orientation);
    if (!entry || entry->type != 3 || entry->count != 1)
        return 1;
    return short(entry->shorts[0]);
}

short Exif_Reader::thumbnailOrientation() const { return imageOrientationOf(m_ifd1); }

// The size tags win; only without them is the JPEG copied to memory and its frame header parsed.
// Failures come back as 0, the same answer as for no thumbnail.
short Exif_Reader::thumbnailFrameSize(bool width) const
{
    if (!m_ifd1)
        return 0;
    std::uint32_t value = 0;
    if (integerValue(*m_ifd1, width ? ExifTag::ImageWidth : ExifTag::ImageLength, value))
        return short(value);
    std::uint32_t offset = 0, length = 0;
    if (!longValue(*m_ifd1, ExifTag::JPEGInterchangeFormat, offset) ||
        !longValue(*m_ifd1, ExifTag::JPEGInterchangeFormatLength, length) || length > kMaxCompThumbnail)
        return 0;
    MemoStream thumbnail;
    if (thumbnail.initialize(length))
        return 0;
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[length ? length : 1]);
    if (!bytes || getCompThumbnail(bytes.get(), length))
        return 0;
    if (thumbnail.from(length, bytes.get()))
        return 0;
    JPEG_JIFReader jif(thumbnail);
    if (jif.analyze())
        return 0;
    return short(width ? jif.frameWidth() : jif.frameHeight());
}

short Exif_Reader::thumbnailWidth() const { return thumbnailFrameSize(true); }

short Exif_Reader::thumbnailHeight() const { return thumbnailFrameSize(false); }

// kOK does not prove that buffer was filled: a zero length, an absent offset tag and a zero offset
// all return it without writing. Callers that need the bytes must check those cases themselves.
short Exif_Reader::getCompThumbnail(void* buffer, std::uint32_t size) const
{
    if (!m_ifd1)
        return kWrongState;
    const TIFF_DirectoryEntry* lengthEntry = m_ifd1->search(ExifTag::JPEGInterchangeFormatLength);
    if (!lengthEntry)
        return kTagAbsent;
    std::uint32_t length = 0;
    if (!longValue(*m_ifd1, ExifTag::JPEGInterchangeFormatLength, length))
        return kTiffParameter;
    if (length == 0)
        return kOK;
    // The format limit is tested before the caller's buffer, so a length of 70000 gives
    // kThumbnailTooLong even with room for 80000 bytes.
    if (length > kMaxCompThumbnail)
        return kThumbnailTooLong;
    if (length > size)
        return kBadArgument;
    if (!m_ifd1->search(ExifTag::JPEGInterchangeFormat))
        return kOK;
    std::uint32_t offset = 0;
    if (!longValue(*m_ifd1, ExifTag::JPEGInterchangeFormat, offset))
        return kTiffParameter;
    if (offset == 0)
        return kOK;
    // The offset counts from the TIFF header; the thumbnail must lie inside the TIFF data.
    TIFF_Storage& storage = m_ifd1->storage();
    if (!storage.holds(offset, length))
        return kTiffParameter;
    if (short rc = storage.movePosition(offset))
        return rc;
    return storage.readByte(length, static_cast<std::uint8_t*>(buffer));
}
