/*
 * Walks the boxes of a HEIF file held in memory to find an embedded JPEG item and the Exif item.
 * Analyze drives the walk; analyzeBoxData reads one header, hands the payload to the handler for
 * its type and then moves to the next box, and handlers of container boxes call it again for their
 * children. The handlers leave item IDs and locations in members, and only after the walk does
 * Analyze join the two, copy the JPEG out and record where the Exif data lies. The walk reports no
 * errors itself: what counts is what it found.
 */
#include "imaging/CHeifBoxInfo.h"

#include <algorithm>
#include <new>

#include "imaging/ImagingLog.h"

namespace Pelagon::Heif {

namespace {

// The array of 5 is four characters and the terminator. The first character becomes the highest
// byte, as in the file: "ftyp" gives 0x66747970.
constexpr std::uint32_t fourcc(const char (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

constexpr std::uint32_t kFtyp = fourcc("ftyp"), kMeta = fourcc("meta"), kIinf = fourcc("iinf"), kInfe = fourcc("infe"),
                        kIref = fourcc("iref"), kIloc = fourcc("iloc"), kHeic = fourcc("heic"), kHeix = fourcc("heix"),
                        kJpeg = fourcc("jpeg"), kExif = fourcc("Exif");

// Boxes nest only a few levels in a real file (meta > iinf > infe); deeper nesting is malformed input.
constexpr int kMaxDepth = 8;
// A bound on the item locations kept, so that a file of many tiny items cannot grow the map without end.
constexpr std::size_t kMaxLocations = 65536;

// kWalkError stays inside the walk; Analyze returns the other codes.
constexpr int kOk = 0, kStreamError = -1, kWalkError = -2, kNoJpegItem = -4, kNoJpegData = -5;

}  // namespace

// An item ID of 0 stands for "not found yet" throughout.
CHeifBoxInfo::CHeifBoxInfo()
    : m_pJpegData(nullptr), m_nJpegSize(0), m_bHasExif(false), m_nExifOffset(0), m_nExifLength(0), m_size(0),
      m_jpegItemId(0), m_exifItemId(0), m_depth(0)
{
}

CHeifBoxInfo::~CHeifBoxInfo()
{
    delete[] m_pJpegData;
    m_pJpegData = nullptr;
    m_bHasExif = false;
    m_nExifOffset = 0;
    m_nExifLength = 0;
}

bool CHeifBoxInfo::skipTo(std::uint64_t position)
{
    m_stream.movePosition(position > UINT32_MAX ? UINT32_MAX : std::uint32_t(position));
    // A position equal to m_size is valid: it is the end of the last box.
    return position <= m_size;
}

// Reads a big-endian number of 0 to 8 bytes: 01 02 gives 258. A width of 0 reads nothing and gives
// 0, which lets the item location box treat absent fields like present ones.
int CHeifBoxInfo::readVariableLengthData(std::uint32_t byteCount, std::uint64_t& value)
{
    value = 0;
    if (byteCount > 8)
        return kWalkError;
    std::uint8_t bytes[8];
    if (byteCount && m_stream.readByte(byteCount, bytes))
        return kWalkError;
    for (std::uint32_t i = 0; i < byteCount; ++i)
        value = value << 8 | bytes[i];
    return kOk;
}

int CHeifBoxInfo::readBoxHeader(std::uint64_t& size, std::uint32_t& type, bool& largeSize)
{
    std::uint64_t v = 0;
    largeSize = false;
    if (readVariableLengthData(4, size) || readVariableLengthData(4, v))
        return kWalkError;
    type = std::uint32_t(v);
    // A 32-bit size of 1 announces a 64-bit size after the type, which makes the header 16 bytes
    // long instead of 8.
    if (size == 1) {
        largeSize = true;
        if (readVariableLengthData(8, size))
            return kWalkError;
    }
    return kOk;
}

// Takes 4 bytes in all, which is why callers check for a payload of 4 and subtract it.
int CHeifBoxInfo::readFullBoxAdditionalData(short& version, std::uint32_t& flags)
{
    std::uint64_t v = 0, f = 0;
    if (readVariableLengthData(1, v) || readVariableLengthData(3, f))
        return kWalkError;
    version = short(v);
    flags = std::uint32_t(f);
    return kOk;
}

int CHeifBoxInfo::analyzeBoxData(std::uint64_t& boxSize)
{
    const std::uint64_t start = m_stream.position();
    std::uint64_t size = 0;
    std::uint32_t type = 0;
    bool largeSize = false;
    boxSize = 0;
    if (readBoxHeader(size, type, largeSize))
        return kWalkError;
    boxSize = size;
    // A size of 0 means that the box runs to the end of the file. Nothing can follow it, so the
    // callers stop when they see 0.
    if (size == 0)
        return kOk;
    const std::uint64_t header = largeSize ? 16 : 8;
    // Without the first test the payload below would wrap round to a huge number.
    if (size < header || m_depth >= kMaxDepth)
        return kWalkError;
    const std::uint64_t payload = size - header;
    // Handlers report failure by their return code, so the matching decrement is reached after a
    // failed box too.
    ++m_depth;
    int rc = kOk;
    switch (type) {
    case kFtyp: rc = readFileTypeBox(payload); break;
    case kMeta: rc = readMetaBox(payload); break;
    case kIinf: rc = readItemInfoBox(); break;
    case kInfe: rc = readItemInfoEntryBox(payload); break;
    case kIref: rc = readItemReferenceBox(payload); break;
    case kIloc: rc = readItemLocationBox(); break;
    default: break;
    }
    --m_depth;
    // Whatever the handler read, the next box starts right after this one.
    if (rc == kOk && !skipTo(start + size))
        rc = kWalkError;
    return rc;
}

int CHeifBoxInfo::readFileTypeBox(std::uint64_t payload)
{
    if (payload < 8)
        return kWalkError;
    std::uint64_t brand = 0, minor = 0;
    if (readVariableLengthData(4, brand) || readVariableLengthData(4, minor))
        return kWalkError;
    bool accepted = brand == kHeic || brand == kHeix;
    // After the major brand and minor version, the rest is a list of 4-byte compatible brands: a
    // payload of 16 holds two. One accepted brand anywhere is enough.
    for (std::uint64_t i = 0; i < (payload - 8) / 4; ++i) {
        if (readVariableLengthData(4, brand))
            return kWalkError;
        accepted = accepted || brand == kHeic || brand == kHeix;
    }
    // A refusal ends the whole walk, so a file that begins with such a box yields no item IDs.
    return accepted ? kOk : kWalkError;
}

int CHeifBoxInfo::readMetaBox(std::uint64_t payload)
{
    short version;
    std::uint32_t flags;
    if (payload < 4 || readFullBoxAdditionalData(version, flags))
        return kWalkError;
    // The children have no count of their own; their sizes are added up until they fill the
    // payload.
    for (std::uint64_t total = 0; total < payload - 4;) {
        std::uint64_t child = 0;
        if (int rc = analyzeBoxData(child))
            return rc;
        if (child == 0)
            return kOk;
        total += child;
    }
    return kOk;
}

int CHeifBoxInfo::readItemInfoBox()
{
    short version;
    std::uint32_t flags;
    std::uint64_t count = 0;
    // Version 0 stores the number of entries in 2 bytes, later versions in 4.
    if (readFullBoxAdditionalData(version, flags) || readVariableLengthData(version == 0 ? 2 : 4, count))
        return kWalkError;
    // Every child box takes at least 8 bytes of the file, so the count is bounded by the data.
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t child = 0;
        if (int rc = analyzeBoxData(child))
            return rc;
        if (child == 0)
            return kOk;
    }
    return kOk;
}

int CHeifBoxInfo::readItemInfoEntryBox(std::uint64_t payload)
{
    short version;
    std::uint32_t flags;
    if (payload < 4 || readFullBoxAdditionalData(version, flags))
        return kWalkError;
    // Entries before version 2 carry no item type, so there is nothing to match.
    if (version < 2)
        return kOk;
    std::uint64_t id = 0, protection = 0, type = 0;
    if (readVariableLengthData(version == 2 ? 2 : 4, id) || readVariableLengthData(2, protection) ||
        readVariableLengthData(4, type))
        return kWalkError;
    // The first item of a type wins; later ones are ignored.
    if (type == kJpeg && m_jpegItemId == 0)
        m_jpegItemId = std::uint32_t(id);
    if (type == kExif && m_exifItemId == 0)
        m_exifItemId = std::uint32_t(id);
    return kOk;
}

int CHeifBoxInfo::readItemReferenceBox(std::uint64_t payload)
{
    short version;
    std::uint32_t flags;
    if (payload < 4 || readFullBoxAdditionalData(version, flags))
        return kWalkError;
    // Item IDs are 2 bytes wide in version 0 and 4 in later ones.
    const std::uint32_t idLength = version == 0 ? 2 : 4;
    for (std::uint64_t total = 0; total < payload - 4;) {
        const std::uint64_t start = m_stream.position();
        std::uint64_t size = 0;
        std::uint32_t type = 0;
        bool largeSize = false;
        // The type here names a kind of reference, not a box to dispatch on, so the header is read
        // directly and analyzeBoxData is not used.
        if (readBoxHeader(size, type, largeSize))
            return kWalkError;
        if (size == 0)
            return kOk;
        if (size < (largeSize ? 16u : 8u))
            return kWalkError;
        if (type == kJpeg) {
            std::uint64_t from = 0, count = 0;
            if (readVariableLengthData(idLength, from) || readVariableLengthData(2, count))
                return kWalkError;
            for (std::uint64_t i = 0; i < count; ++i) {
                std::uint64_t to = 0;
                if (readVariableLengthData(idLength, to))
                    return kWalkError;
                // Serves as a second source for the JPEG item: whichever of this box and the item
                // entries comes first in the file sets the ID.
                if (m_jpegItemId == 0)
                    m_jpegItemId = std::uint32_t(to);
            }
        }
        if (!skipTo(start + size))
            return kWalkError;
        total += size;
    }
    return kOk;
}

int CHeifBoxInfo::readItemLocationBox()
{
    short version;
    std::uint32_t flags;
    std::uint64_t sizes = 0, count = 0;
    if (readFullBoxAdditionalData(version, flags) || version > 2 || readVariableLengthData(2, sizes))
        return kWalkError;
    // Each field width is one hex digit: 0x4440 means 4-byte offsets, lengths and bases and no
    // index. In version 0 the last digit is not a width and is ignored.
    const std::uint32_t offsetSize = (sizes >> 12) & 0xF, lengthSize = (sizes >> 8) & 0xF,
                        baseSize = (sizes >> 4) & 0xF, indexSize = version >= 1 ? sizes & 0xF : 0;
    for (std::uint32_t n : {offsetSize, lengthSize, baseSize, indexSize})
        if (n != 0 && n != 4 && n != 8)
            return kWalkError;
    const std::uint32_t idSize = version < 2 ? 2 : 4;
    if (readVariableLengthData(idSize, count))
        return kWalkError;
    // Every item takes at least 6 bytes of the file, so the count is bounded by the data.
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t id = 0, skipped = 0, base = 0, extents = 0;
        if (readVariableLengthData(idSize, id) || (version >= 1 && readVariableLengthData(2, skipped)) ||
            readVariableLengthData(2, skipped) || readVariableLengthData(baseSize, base) ||
            readVariableLengthData(2, extents))
            return kWalkError;
        // All extents are read to keep the stream in step, but only the first is kept: base 1000
        // and offset 24 give position 1024.
        const std::uint32_t extentBytes = indexSize + offsetSize + lengthSize;
        Extent first{base, 0};
        // Extents of no bytes at all carry nothing to read, however many the count says.
        const std::uint64_t toRead = extentBytes ? extents : std::min<std::uint64_t>(extents, 1);
        for (std::uint64_t e = 0; e < toRead; ++e) {
            std::uint64_t offset = 0, length = 0;
            if (readVariableLengthData(indexSize, skipped) || readVariableLengthData(offsetSize, offset) ||
                readVariableLengthData(lengthSize, length))
                return kWalkError;
            if (e == 0)
                // A sum past what 64 bits hold marks the extent as lying outside any file.
                first = {base + offset < base ? UINT64_MAX : base + offset, length};
        }
        // Past the limit items are still read, just not stored. emplace keeps the first location
        // when an ID occurs twice.
        if (extents > 0 && m_locations.size() < kMaxLocations)
            m_locations.emplace(std::uint32_t(id), first);
    }
    return kOk;
}

int CHeifBoxInfo::walk()
{
    while (m_stream.position() < m_size) {
        std::uint64_t size = 0;
        // A broken box only ends the walk; what was found before it is still used.
        if (analyzeBoxData(size) || size == 0)
            break;
    }
    return kOk;
}

bool CHeifBoxInfo::firstExtentInFile(std::uint32_t item, Extent& extent) const
{
    if (item == 0)
        return false;
    const auto found = m_locations.find(item);
    if (found == m_locations.end())
        return false;
    extent = found->second;
    // Subtracting instead of adding avoids an overflow: in a file of 100 bytes, offset 90 leaves
    // room for 10, so a length of 20 is refused.
    return extent.offset <= m_size && extent.length <= m_size - extent.offset;
}

int CHeifBoxInfo::Analyze(char* data, std::uint64_t size)
{
    m_bHasExif = false;
    // The stream counts in 32 bits. Null data is accepted with size 0 and ends as kNoJpegItem if
    // no item is known.
    if (size > UINT32_MAX || (!data && size))
        return kStreamError;
    std::uint32_t streamSize = std::uint32_t(size);
    m_stream.open(data, &streamSize, false);
    // Has to be set before the walk, because skipTo and walk measure against it.
    m_size = size;
    try {
        walk();
    } catch (const std::bad_alloc&) {
        // Growing the location map may throw; the stream is closed and the failure becomes a
        // return code.
        m_stream.close();
        return kStreamError;
    }

    if (m_jpegItemId == 0) {
        imaging::log("[HEIF] Cannot be found Information(item_ID) of inner JPG (jpeg).");
        m_stream.close();
        return kNoJpegItem;
    }
    int result = kOk;
    Extent jpeg{};
    if (!m_locations.count(m_jpegItemId)) {
        imaging::log("[HEIF] Cannot be found Information(offset, length) of inner JPG(jpeg).");
        m_stream.close();
        return kNoJpegData;
    }
    // The JPEG item's extent is checked against the file before anything is allocated for it.
    if (!firstExtentInFile(m_jpegItemId, jpeg)) {
        m_stream.close();
        return kNoJpegData;
    }
    // The object owns the JPEG bytes; an earlier result is freed only once a valid extent is
    // known.
    delete[] m_pJpegData;
    m_nJpegSize = jpeg.length;
    m_pJpegData = new (std::nothrow) std::uint8_t[jpeg.length ? jpeg.length : 1];
    if (!m_pJpegData) {
        m_nJpegSize = 0;
        // No early return here: the Exif position is still recorded although the JPEG could not be
        // stored.
        result = kNoJpegData;
    } else if (m_stream.movePosition(std::uint32_t(jpeg.offset)) ||
               m_stream.readByte(std::uint32_t(jpeg.length), m_pJpegData)) {
        m_stream.close();
        return kNoJpegData;
    }

    Extent exif{};
    // Exif data is optional: without it m_bHasExif stays false and the result does not change.
    if (firstExtentInFile(m_exifItemId, exif)) {
        m_nExifOffset = exif.offset;
        m_nExifLength = exif.length;
        m_bHasExif = true;
    } else {
        imaging::log("[HEIF] Cannot be found Information(offset, length) of Exif.");
    }
    m_stream.close();
    return result;
}

}  // namespace Pelagon::Heif
