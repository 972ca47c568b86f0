/*
 * Follows the offset table of a binary property list to its objects and stops at the first string
 * that holds a NUL. The trailer in the last 32 bytes gives the entry width, the object count and
 * the table's place; an object's marker byte then gives its kind and length. Offsets and lengths
 * are checked against the size before use, and an object that does not fit counts as having no
 * NUL.
 */
#include "BinaryPlistScan.h"

#include <cstring>

namespace host::plist::detail {
namespace {

constexpr std::size_t kHeader = 8;   // "bplist00"
constexpr std::size_t kTrailer = 32;

std::uint64_t bigEndian(const std::uint8_t* p, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The string object at offset: true when it holds NUL.
bool stringHasNul(const std::uint8_t* bytes, std::size_t size, std::uint64_t offset)
{
    if (offset >= size)
        return false;
    const std::uint8_t marker = bytes[offset];
    const unsigned kind = marker >> 4;
    if (kind != 0x5 && kind != 0x6 && kind != 0x7)  // ASCII, UTF-16 and UTF-8 strings
        return false;
    std::uint64_t pos = offset + 1;
    std::uint64_t count = marker & 0x0F;
    if (count == 0x0F) {
        // The length follows as an integer object: 0x1N and 2^N big-endian bytes.
        if (pos >= size || (bytes[pos] >> 4) != 0x1)
            return false;
        // Bytes 5F 11 01 00 give width 2 and a count of 256; a width above 8 would not fit the
        // 64-bit count.
        const std::uint64_t width = std::uint64_t{1} << (bytes[pos] & 0x0F);
        ++pos;
        if (width > 8 || width > size - pos)
            return false;
        count = bigEndian(bytes + pos, static_cast<std::size_t>(width));
        pos += width;
    }
    const std::uint64_t unit = kind == 0x6 ? 2 : 1;
    // Dividing the room left avoids count * unit, which could wrap for a huge count.
    if (pos > size || count > (size - pos) / unit)
        return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* c = bytes + pos + i * unit;
        // A zero high byte is normal in UTF-16 ('A' is 00 41), so both bytes must be zero.
        if (c[0] == 0 && (unit == 1 || c[1] == 0))
            return true;
    }
    return false;
}

} // namespace

bool binaryHasNulString(const std::uint8_t* bytes, std::size_t size)
{
    if (size < kHeader + kTrailer || std::memcmp(bytes, "bplist", 6) != 0)
        return false;
    const std::uint8_t* trailer = bytes + size - kTrailer;
    const std::size_t offsetSize = trailer[6];
    const std::uint64_t objects = bigEndian(trailer + 8, 8);
    const std::uint64_t table = bigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || table >= size - kTrailer)
        return false;
    // Whole entries that fit before the trailer; this bounds the loop however large the stated
    // object count is.
    const std::uint64_t room = (size - kTrailer - table) / offsetSize;
    const std::uint64_t n = objects < room ? objects : room;
    for (std::uint64_t i = 0; i < n; ++i)
        if (stringHasNul(bytes, size, bigEndian(bytes + table + i * offsetSize, offsetSize)))
            return true;
    return false;
}

} // namespace host::plist::detail
