/*
 * Keeps a private copy of an image and answers queries about its Exif tags. An Open call fills the
 * copy, Init or InitForHeif builds a reader over it and finds IFD0, the Exif IFD and the maker
 * note, and the tag queries search those three directories. The maker note gets its own re-headed
 * buffer, stream and reader, so that TIFF code can parse it like a file. Before a successful Init
 * the directories are null and the TagInfo queries fail. Readers and streams sit on the buffers,
 * so a new image needs a new Init.
 */
#include "imaging/CExifMetaInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imaging/DebugDump.h"
#include "imaging/ExifEntries.h"
#include "imaging/Exif_CompReader.h"
#include "imaging/Exif_UncompReader.h"
#include "imaging/ImagingResult.h"
#include "imaging/JPEG_JIFReader.h"
#include "imaging/TIFF_Subfile.h"

namespace {

// Results are tested as truth values here, so kOk has to stay 0 and the rest non-zero.
constexpr int kOk = 0, kFailed = -1, kNoMemory = -2, kNoImage = -3, kNoExifData = -4, kUnknownLook = -256;

// Maker-note tags.
constexpr std::uint16_t kCompressionModeTag = 0x1000, kWBModeTag = 0x1002, kMonochromeTag = 0x1003, kKelvinTag = 0x1005,
                        kLookTag = 0x1401;

// The maker note is re-headed in place: it needs its 8-byte identification and the 4-byte IFD offset.
constexpr std::uint32_t kMinMakerNote = 12;

// These TIFF types take one byte per value, so an entry's count is also its length in bytes;
// InitExifData relies on that when it allocates the maker note.
bool byteType(std::uint16_t type) { return type == 1 || type == 2 || type == 6 || type == 7; }

// The first value of an integer or rational tag. A camera may write several values where one is expected
// (the shot counter with a count above 1): the first is the answer, read by itself from its place in the
// stream, so that the caller's single value is all that is ever written.
bool firstInteger(TIFF_Subfile* dir, std::uint16_t tag, int& out)
{
    const TIFF_DirectoryEntry* entry = dir ? dir->search(tag) : nullptr;
    // A null directory counts as a missing tag, which is how queries made before Init fail.
    if (!entry || entry->count == 0 || (entry->type != 3 && entry->type != 4))
        return false;
    // Up to 4 bytes sit in the entry itself, anything larger at the stream offset in value: two
    // shorts take 4 bytes and are read from shorts[0], three take 6 and must be fetched.
    if (entry->byteSize() <= 4) {
        out = entry->type == 3 ? int(entry->shorts[0]) : int(entry->value);
        return true;
    }
    TIFF_Storage& storage = dir->storage();
    // Only the first value has to lie inside the stream, not the whole array the count announces.
    if (!storage.holds(entry->value, entry->type == 3 ? 2 : 4) || storage.movePosition(entry->value))
        return false;
    if (entry->type == 3) {
        std::uint16_t v = 0;
        if (storage.readShort(1, &v))
            return false;
        out = v;
    } else {
        std::uint32_t v = 0;
        if (storage.readLong(1, &v))
            return false;
        out = int(v);
    }
    return true;
}

bool firstRational(TIFF_Subfile* dir, std::uint16_t tag, TIFF_Rational& out)
{
    const TIFF_DirectoryEntry* entry = dir ? dir->search(tag) : nullptr;
    if (!entry || entry->count == 0 || (entry->type != 5 && entry->type != 10))
        return false;
    // A rational takes 8 bytes and never fits the entry, so value is an offset here whatever the
    // count.
    TIFF_Storage& storage = dir->storage();
    return storage.holds(entry->value, 8) && !storage.movePosition(entry->value) && !storage.readRational(1, &out);
}

struct NamedValue {
    int value;
    const char* name;
};

// Null means that the value is not in the table; callers test for it before copying.
const char* nameOf(const NamedValue* table, std::size_t count, int value)
{
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].value == value)
            return table[i].name;
    return nullptr;
}

// 0 is a real key here and in kWhiteBalances, so a missing tag must be told by the return code,
// not by the zeroed value.
const NamedValue kLooks[] = {
    {0, "ALDER/STANDARD"}, {0x120, "CEDAR/SOFT"}, {0x200, "Birch/VIVD"}, {0x500, "FIR Std"}, {0x501, "FIR Hi"}};
// The longest name has 20 characters, so GetLookModeName may write 21 bytes.
const NamedValue kMonochromes[] = {{0x300, "B/W"},
                                   {0x301, "MONOCHROME+R FILTER"},
                                   {0x302, "MONOCHROME+Ye FILTER"},
                                   {0x303, "MONOCHROME+G FILTER"},
                                   {0x310, "SEPIA"}};
const NamedValue kWhiteBalances[] = {{0, "AUTO"},        {0x100, "FINE"},    {0x200, "SHADE"},
                                     {0x300, "FL1"},     {0x301, "FL2"},     {0x302, "FL3"},
                                     {0x400, "INC."},    {0x600, "UW"},      {0xF00, "CUSTOM(CUSTOM1)"},
                                     {0xF01, "CUSTOM2"}, {0xF02, "CUSTOM3"}, {0xFF0, "COLOR TEMPERATURE"}};

template <std::size_t N>
const char* nameOf(const NamedValue (&table)[N], int value)
{
    return nameOf(table, N, value);
}

}  // namespace

CExifMetaInfo::CExifMetaInfo()
    : m_pData(nullptr), m_dwDataSize(0), m_imageStreamOpen(0), m_makerNoteStreamOpen(0), m_exifReader(nullptr),
      m_makerNoteReader(nullptr), m_ifd0(nullptr), m_exifIFD(nullptr), m_makerNoteIFD(nullptr), m_exifItemOffset(0),
      m_exifItemLength(0), m_makerNote(nullptr), m_makerNoteSize(0)
{
}

CExifMetaInfo::~CExifMetaInfo() { Close(); }

// Leaves m_pData and the m_makerNote buffer alone. Each reader is deleted before the stream it was
// built on is closed, and the directory pointers, which came from the readers, are cleared with
// them.
void CExifMetaInfo::releaseReaders()
{
    delete m_makerNoteReader;
    m_makerNoteReader = nullptr;
    delete m_exifReader;
    m_exifReader = nullptr;
    m_imageStream.close();
    m_imageStreamOpen = 0;
    m_makerNoteStream.close();
    m_makerNoteStreamOpen = 0;
    m_ifd0 = nullptr;
    m_exifIFD = nullptr;
    m_makerNoteIFD = nullptr;
}

// Callers go on to releaseReaders, since the old stream was opened over the buffer freed here. An
// empty image still gets one byte, so emptiness shows in m_dwDataSize and not in a null pointer.
int CExifMetaInfo::copyImage(const std::uint8_t* data, std::uint32_t size)
{
    delete[] m_pData;
    m_pData = new (std::nothrow) std::uint8_t[size ? size : 1];
    if (!m_pData) {
        m_dwDataSize = 0;
        return kNoMemory;
    }
    if (size)
        std::memcpy(m_pData, data, size);
    m_dwDataSize = size;
    return kOk;
}

int CExifMetaInfo::Open(std::uint8_t* data, std::uint32_t size)
{
    if (int rc = copyImage(data, size))
        return rc;
    imaging::writeDebugDump(kDebugDumpFolder, kDebugDumpName, m_pData, m_dwDataSize);
    releaseReaders();
    return kOk;
}

int CExifMetaInfo::Open(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return kFailed;
    struct stat st {};
    int rc = kOk;
    // Sizes are kept in 32 bits, and only a regular file has an st_size that tells how much to
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) > UINT32_MAX) {
        rc = kFailed;
    } else {
        const auto size = std::uint32_t(st.st_size);
        delete[] m_pData;
        // The size stays 0 until the last byte has arrived, so after a failed read Init reports
        // kNoImage instead of parsing half a file.
        m_dwDataSize = 0;
        m_pData = new (std::nothrow) std::uint8_t[size ? size : 1];
        if (!m_pData)
            rc = kNoMemory;
        std::uint32_t done = 0;
        while (!rc && done < size) {
            // A read may deliver less than asked, so the loop adds up the pieces; a signal only
            // repeats the call, while an end of file before size bytes is a failure.
            const ssize_t n = ::read(fd, m_pData + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                rc = kFailed;
            else
                done += std::uint32_t(n);
        }
        if (!rc)
            m_dwDataSize = size;
    }
    ::close(fd);
    releaseReaders();
    return rc;
}

int CExifMetaInfo::OpenForHeifData(std::uint8_t* data, std::uint32_t size, std::uint64_t exifOffset,
                                   std::uint64_t exifLength)
{
    if (int rc = copyImage(data, size))
        return rc;
    releaseReaders();
    // Only stored here; probe and initReader pass the pair to openForHeif.
    m_exifItemOffset = exifOffset;
    m_exifItemLength = exifLength;
    return kOk;
}

int CExifMetaInfo::Close()
{
    // The streams were opened over m_pData, so they are closed before it is freed.
    Exit();
    delete[] m_pData;
    m_pData = nullptr;
    m_dwDataSize = 0;
    m_exifItemOffset = 0;
    m_exifItemLength = 0;
    return kOk;
}

bool CExifMetaInfo::IsExif()
{
    int width = 0, height = 0;
    return IsExif(&width, &height);
}

bool CExifMetaInfo::probe(bool heif, int* width, int* height)
{
    // An open reader already proves that there is Exif data; width and height are not written in
    // this case.
    if (m_exifReader)
        return true;
    if (!m_pData || m_dwDataSize == 0)
        return false;
    // A local stream and reader leave the members as they were, so asking needs no Init and does
    // not disturb one.
    FileStream stream;
    std::uint32_t size = m_dwDataSize;
    stream.open(m_pData, &size, false);
    Exif_CompReader reader(stream);
    const bool opened = (heif ? reader.openForHeif(m_exifItemOffset, m_exifItemLength) : reader.open()) == 0;
    // The HEIF caller passes null for both sizes, so this return has to come before the frame scan
    // writes through them.
    if (!opened || heif)
        return opened;
    // The frame scan takes over the same stream. If it fails, the size is 0 by 0 but the answer
    // stays true, because the Exif data was found.
    reader.close();
    JPEG_JIFReader frame(stream);
    if (frame.analyze() == 0) {
        *width = frame.frameWidth();
        *height = frame.frameHeight();
    } else {
        *width = 0;
        *height = 0;
    }
    return true;
}

bool CExifMetaInfo::IsExif(int* width, int* height) { return probe(false, width, height); }

bool CExifMetaInfo::IsExifForHeif() { return probe(true, nullptr, nullptr); }

int CExifMetaInfo::initReader(bool heif)
{
    if (!m_pData || m_dwDataSize == 0)
        return kNoImage;
    // Makes a repeated Init start from nothing instead of leaking the previous reader.
    releaseReaders();
    std::uint32_t size = m_dwDataSize;
    m_imageStream.open(m_pData, &size, false);
    m_imageStreamOpen = 1;
    m_exifReader = new (std::nothrow) Exif_CompReader(m_imageStream);
    if (!m_exifReader)
        return kNoMemory;
    const short rc = heif ? m_exifReader->openForHeif(m_exifItemOffset, m_exifItemLength) : m_exifReader->open();
    // A reader that failed to open must not stay, because probe takes a non-null m_exifReader as
    // proof of Exif data.
    if (rc) {
        delete m_exifReader;
        m_exifReader = nullptr;
        return kNoExifData;
    }
    // The code says why a maker note could not be opened; it is dropped, since the other tags can
    // be read without one.
    short code = 0;
    return InitExifData(code);
}

int CExifMetaInfo::Init() { return initReader(false); }

int CExifMetaInfo::InitForHeif() { return initReader(true); }

int CExifMetaInfo::InitExifData(short& code)
{
    code = 0;
    m_ifd0 = m_exifReader ? m_exifReader->ifd0() : nullptr;
    m_exifIFD = m_exifReader ? m_exifReader->exifIFD() : nullptr;
    delete[] m_makerNote;
    m_makerNote = nullptr;
    m_makerNoteSize = 0;
    delete m_makerNoteReader;
    m_makerNoteReader = nullptr;
    m_makerNoteStream.close();
    m_makerNoteStreamOpen = 0;
    m_makerNoteIFD = nullptr;

    // A missing maker note is no error: m_makerNoteIFD stays null and only the maker-note queries
    // fail.
    const TIFF_DirectoryEntry* entry = m_exifIFD ? m_exifIFD->search(ExifTag::MakerNote) : nullptr;
    if (!entry)
        return kOk;
    // Only a byte-typed maker note long enough to be re-headed, whose bytes lie inside the Exif data, is
    // copied; anything else counts as no maker note.
    if (!byteType(entry->type) || entry->count < kMinMakerNote || !m_exifIFD->valueInStream(*entry))
        return kOk;
    const std::uint32_t count = entry->count;
    // A copy is needed because re-heading overwrites bytes 0 to 7, and the image in m_pData must
    // stay intact.
    m_makerNote = new (std::nothrow) std::uint8_t[count];
    if (!m_makerNote)
        return kNoMemory;
    if (m_exifIFD->valueAt(ExifTag::MakerNote, m_makerNote)) {
        delete[] m_makerNote;
        m_makerNote = nullptr;
        return kOk;
    }
    m_makerNoteSize = count;
    // Re-heading: "II", 42 little-endian, then the maker note's own IFD offset from bytes 8 to 11. Every
    // offset inside the maker note counts from its first byte, so they all stay valid.
    const std::uint8_t head[4] = {0x49, 0x49, 0x2A, 0x00};
    std::memcpy(m_makerNote, head, 4);
    // An IFD offset of 12 in bytes 8 to 11 now also stands in bytes 4 to 7, where a TIFF header
    // holds it, and still means byte 12 of the note.
    std::memmove(m_makerNote + 4, m_makerNote + 8, 4);

    std::uint32_t size = count;
    m_makerNoteStream.open(m_makerNote, &size, false);
    m_makerNoteStreamOpen = 1;
    m_makerNoteReader = new (std::nothrow) Exif_UncompReader(m_makerNoteStream);
    code = m_makerNoteReader ? m_makerNoteReader->openTiff() : imaging::kNoRoom;
    if (code == 0) {
        m_makerNoteIFD = m_makerNoteReader->ifd0();
        return kOk;
    }
    // The reader goes first, then its stream, then the buffer under both. The result is still kOk,
    // with the reason left in code.
    delete m_makerNoteReader;
    m_makerNoteReader = nullptr;
    m_makerNoteStream.close();
    m_makerNoteStreamOpen = 0;
    delete[] m_makerNote;
    m_makerNote = nullptr;
    m_makerNoteSize = 0;
    return kOk;
}

// Keeps the image bytes, so Init can run again without another Open.
int CExifMetaInfo::Exit()
{
    delete[] m_makerNote;
    m_makerNote = nullptr;
    m_makerNoteSize = 0;
    releaseReaders();
    return kOk;
}

// ---- tag queries

int CExifMetaInfo::GetTagInfo(TIFF_Subfile* dir, std::uint16_t tag, int* value)
{
    // Cleared first, so that a failed query leaves 0 and not the caller's old value.
    if (value)
        *value = 0;
    if (!value || !firstInteger(dir, tag, *value))
        return kFailed;
    return kOk;
}

int CExifMetaInfo::GetTagInfo(TIFF_Subfile* dir, std::uint16_t tag, std::uint16_t* value)
{
    if (value)
        *value = 0;
    // Only the low 16 bits are kept: a stored 65537 comes out as 1.
    int wide = 0;
    if (!value || GetTagInfo(dir, tag, &wide))
        return kFailed;
    *value = std::uint16_t(wide);
    return kOk;
}

int CExifMetaInfo::GetTagInfo(TIFF_Subfile* dir, std::uint16_t tag, int* numerator, int* denominator)
{
    if (numerator)
        *numerator = 0;
    // The 0/1 default can be divided even after a failed query; a denominator of 0 stored in the
    // file is passed on as it is.
    if (denominator)
        *denominator = 1;
    TIFF_Rational r{};
    if (!numerator || !denominator || !firstRational(dir, tag, r))
        return kFailed;
    *numerator = int(r.numerator);
    *denominator = int(r.denominator);
    return kOk;
}

int CExifMetaInfo::GetTagInfo(TIFF_Subfile* dir, std::uint16_t tag, std::uint32_t size, char* text)
{
    if (!text || size == 0 || !dir)
        return kFailed;
    const TIFF_DirectoryEntry* entry = dir->search(tag);
    // The whole stored value has to fit into size, including bytes after its terminator.
    if (!entry || !TIFF_validType(entry->type) || entry->byteSize() > size || !dir->valueInStream(*entry))
        return kFailed;
    const auto byteSize = std::uint32_t(entry->byteSize());
    // The value is read aside first, so text is written only once the result is known to fit; up
    // to 512 bytes need no heap.
    char local[512];
    char* value = byteSize <= sizeof local ? local : new (std::nothrow) char[byteSize];
    if (!value)
        return kNoMemory;
    int rc = dir->valueAt(tag, value) ? kFailed : kOk;
    if (!rc) {
        const void* zero = std::memchr(value, 0, byteSize);
        // Counts the terminator if there is one: "SOFT" and three zeros are 7 bytes stored and 5
        // copied. Four letters without a zero need a size of at least 5.
        const std::uint32_t length = zero ? std::uint32_t(static_cast<const char*>(zero) - value) + 1 : byteSize;
        // A text without its own terminator is terminated here, so it needs one byte more than it holds.
        if (!zero && length >= size) {
            rc = kFailed;
        } else {
            std::memcpy(text, value, length);
            if (!zero)
                text[length] = '\0';
        }
    }
    if (value != local)
        delete[] value;
    return rc;
}

// The wrappers from here on only choose the directory; a null one makes GetTagInfo return kFailed.
int CExifMetaInfo::GetTIFFTagInfo(std::uint16_t tag, int* value) { return GetTagInfo(m_ifd0, tag, value); }
int CExifMetaInfo::GetTIFFTagInfo(std::uint16_t tag, std::uint16_t* value) { return GetTagInfo(m_ifd0, tag, value); }
int CExifMetaInfo::GetTIFFTagInfo(std::uint16_t tag, int* numerator, int* denominator)
{
    return GetTagInfo(m_ifd0, tag, numerator, denominator);
}
int CExifMetaInfo::GetTIFFTagInfo(std::uint16_t tag, std::uint32_t size, char* text)
{
    return GetTagInfo(m_ifd0, tag, size, text);
}
int CExifMetaInfo::GetExifTagInfo(std::uint16_t tag, int* value) { return GetTagInfo(m_exifIFD, tag, value); }
int CExifMetaInfo::GetExifTagInfo(std::uint16_t tag, std::uint16_t* value) { return GetTagInfo(m_exifIFD, tag, value); }
int CExifMetaInfo::GetExifTagInfo(std::uint16_t tag, int* numerator, int* denominator)
{
    return GetTagInfo(m_exifIFD, tag, numerator, denominator);
}
int CExifMetaInfo::GetExifTagInfo(std::uint16_t tag, std::uint32_t size, char* text)
{
    return GetTagInfo(m_exifIFD, tag, size, text);
}
int CExifMetaInfo::GetMakerNoteTagInfo(std::uint16_t tag, int* value) { return GetTagInfo(m_makerNoteIFD, tag, value); }
int CExifMetaInfo::GetMakerNoteTagInfo(std::uint16_t tag, std::uint16_t* value)
{
    return GetTagInfo(m_makerNoteIFD, tag, value);
}
int CExifMetaInfo::GetMakerNoteTagInfo(std::uint16_t tag, int* numerator, int* denominator)
{
    return GetTagInfo(m_makerNoteIFD, tag, numerator, denominator);
}
int CExifMetaInfo::GetMakerNoteTagInfo(std::uint16_t tag, std::uint32_t size, char* text)
{
    return GetTagInfo(m_makerNoteIFD, tag, size, text);
}

// ---- maker-note names

int CExifMetaInfo::GetCompressionMode(char* out)
{
    // A tag that cannot be read gives an empty name and kOk, a text without a blank gives
    // kNoImage.
    out[0] = '\0';
    char text[256] = {};
    if (GetMakerNoteTagInfo(kCompressionModeTag, sizeof text, text))
        return kOk;
    const char* blank = std::strchr(text, ' ');
    if (!blank)
        return kNoImage;
    const std::size_t length = std::size_t(blank - text);
    // The text has at most 255 characters and the blank is one of them, so 255 bytes in out are
    // enough with the terminator.
    std::memcpy(out, text, length);
    out[length] = '\0';
    return kOk;
}

int CExifMetaInfo::GetLookModeName(char* out)
{
    out[0] = '\0';
    std::uint16_t value = 0;
    const char* name = nullptr;
    // The monochrome tag is asked only when the look tag cannot be read; a look value absent from
    // kLooks ends in kUnknownLook.
    if (GetMakerNoteTagInfo(kLookTag, &value) == kOk)
        name = nameOf(kLooks, value);
    else if (GetMakerNoteTagInfo(kMonochromeTag, &value) == kOk)
        name = nameOf(kMonochromes, value);
    if (!name)
        return kUnknownLook;
    std::strcpy(out, name);
    return kOk;
}

int CExifMetaInfo::GetWBMode(char* out)
{
    out[0] = '\0';
    int value = 0;
    if (GetMakerNoteTagInfo(kWBModeTag, &value))
        return kOk;
    // A value absent from the table leaves out empty and still returns kOk.
    if (const char* name = nameOf(kWhiteBalances, value))
        std::strcpy(out, name);
    int kelvin = 0;
    // The colour temperature replaces the name, so 5600 gives "5600K"; without it "COLOR
    // TEMPERATURE" stays, whose 17 characters and terminator are the 18 bytes out must hold.
    if (value == 0xFF0 && GetMakerNoteTagInfo(kKelvinTag, &kelvin) == kOk)
        std::snprintf(out, 18, "%dK", kelvin);
    return kOk;
}

int CExifMetaInfo::Yakubun(int numerator, int denominator, int* outNumerator, int* outDenominator)
{
    if (denominator == 0) {
        *outNumerator = 0;
        *outDenominator = 1;
        return kFailed;
    }
    // Euclid on the magnitudes: a zero numerator gives 0/1, signs stay where they were.
    std::int64_t a = std::llabs(numerator), b = std::llabs(denominator);
    // For 10/600 the pair (a, b) runs (10, 600), (600, 10), (10, 0), so the divisor is 10 and the
    // result 1/60.
    while (b != 0) {
        const std::int64_t t = a % b;
        a = b;
        b = t;
    }
    // At least 1, because a denominator of 0 has already returned.
    const std::int64_t g = a;
    *outNumerator = int(numerator / g);
    *outDenominator = numerator == 0 ? 1 : int(denominator / g);
    return kOk;
}
