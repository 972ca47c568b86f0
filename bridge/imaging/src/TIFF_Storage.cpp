/*
 * Reads and writes the numbers of a TIFF stream, converting between the file's byte order and the
 * machine's on the way. open() takes the order from an existing header, createAs() writes a new
 * header, and until one of them succeeds the typed calls return kWrongState. Reads and writes
 * happen at the current stream position, so callers move there first, while allocate() adds zeroed
 * blocks at the end.
 */
#include "imaging/TIFF_Storage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/ImagingResult.h"

using namespace imaging;

namespace {

const std::uint32_t kTypeSizes[13] = {4, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

// The shift works on a promoted int and the cast drops the excess: 0x1234 gives 0x123412, cut to
// 0x3412.
std::uint16_t swap16(std::uint16_t v) { return std::uint16_t((v >> 8) | (v << 8)); }
std::uint32_t swap32(std::uint32_t v) { return __builtin_bswap32(v); }

}  // namespace

bool is_little_endian() { return true; }

std::uint32_t TIFF_typeSize(std::uint16_t type) { return type <= 12 ? kTypeSizes[type] : 0; }

// The stream is held by pointer and has to outlive this object. A file byte order of 0 stands for
// storage that is not open yet.
TIFF_Storage::TIFF_Storage(IO_Stream& stream)
    : m_stream(&stream), m_machineByteOrder(TIFF_ByteOrderII), m_fileByteOrder(0), m_firstIFDOffset(0)
{
}

short TIFF_Storage::open()
{
    if (isOpen())
        return kWrongState;
    const std::uint64_t streamSize = m_stream->size();
    if (streamSize < 8)
        return kTiffStructure;
    std::uint16_t order = 0;
    if (m_stream->movePosition(0) || m_stream->readByte(2, &order))
        return kTiffStructure;
    if (order != TIFF_ByteOrderII && order != TIFF_ByteOrderMM)
        return kTiffStructure;
    // Stored before the header is verified because readShort and readLong refuse to run on closed
    // storage and need the order to decide on swapping. The failure path sets it back to 0.
    m_fileByteOrder = order;
    std::uint16_t magic = 0;
    std::uint32_t first = 0;
    std::uint16_t count = 0;
    // The first directory has to fit whole: 2 bytes of count, 12 per entry and 4 for the next
    // offset. With first = 8 and count = 10 the stream needs at least 8 + 120 + 6 = 134 bytes. The
    // 64-bit sums cannot wrap for a large offset.
    if (readShort(1, &magic) || readLong(1, &first) || magic != 42 || first < 8 ||
        std::uint64_t(first) + 2 > streamSize || movePosition(first) || readShort(1, &count) ||
        std::uint64_t(first) + 12ull * count + 6 > streamSize) {
        m_fileByteOrder = 0;
        return kTiffStructure;
    }
    m_firstIFDOffset = first;
    return kOK;
}

short TIFF_Storage::createAs(std::uint16_t byteOrder)
{
    if (isOpen())
        return kWrongState;
    if (byteOrder == 0)
        byteOrder = m_machineByteOrder;
    if (byteOrder != TIFF_ByteOrderII && byteOrder != TIFF_ByteOrderMM)
        return kBadArgument;
    m_fileByteOrder = byteOrder;
    const std::uint16_t magic = 42;
    short rc = m_stream->movePosition(0);
    if (!rc)
        rc = m_stream->writeByte(2, &byteOrder);
    if (!rc)
        rc = writeShort(1, &magic);
    if (!rc)
        rc = writeLong(1, &m_firstIFDOffset);
    if (rc)
        m_fileByteOrder = 0;
    return rc;
}

short TIFF_Storage::readShort(std::uint32_t count, std::uint16_t* values)
{
    if (!isOpen())
        return kWrongState;
    // Checked in 64 bits because a count of 0x80000000 would double to 0 in 32 bits and pass as an
    // empty read.
    if (std::uint64_t(count) * 2 > UINT32_MAX)
        return kBadArgument;
    if (short rc = m_stream->readByte(count * 2, values))
        return rc;
    if (swaps())
        for (std::uint32_t i = 0; i < count; ++i)
            values[i] = swap16(values[i]);
    return kOK;
}

short TIFF_Storage::readLong(std::uint32_t count, std::uint32_t* values)
{
    if (!isOpen())
        return kWrongState;
    if (std::uint64_t(count) * 4 > UINT32_MAX)
        return kBadArgument;
    if (short rc = m_stream->readByte(count * 4, values))
        return rc;
    if (swaps())
        for (std::uint32_t i = 0; i < count; ++i)
            values[i] = swap32(values[i]);
    return kOK;
}

short TIFF_Storage::readRational(std::uint32_t count, TIFF_Rational* values)
{
    // Guards only the doubling; readLong then checks the byte total and the open state.
    if (std::uint64_t(count) * 2 > UINT32_MAX)
        return kBadArgument;
    return readLong(count * 2, reinterpret_cast<std::uint32_t*>(values));
}

short TIFF_Storage::readByte(std::uint32_t count, std::uint8_t* values)
{
    if (!isOpen())
        return kWrongState;
    return m_stream->readByte(count, values);
}

namespace {

// Writes count values of type T, swapped through a 256-byte stack buffer when the orders differ.
template <typename T, typename Swap>
short writeSwapped(IO_Stream& stream, bool swap, std::uint32_t count, const T* values, Swap swapOne)
{
    if (std::uint64_t(count) * sizeof(T) > UINT32_MAX)
        return kBadArgument;
    if (!swap)
        return stream.writeByte(std::uint32_t(count * sizeof(T)), values);
    // The caller's values are const, so they are swapped in the buffer, 128 shorts or 64 longs at
    // a time. A run of 300 shorts goes out as 128, 128 and 44.
    constexpr std::uint32_t kChunk = 256 / sizeof(T);
    T buffer[kChunk];
    while (count > 0) {
        const std::uint32_t n = std::min(count, kChunk);
        for (std::uint32_t i = 0; i < n; ++i)
            buffer[i] = swapOne(values[i]);
        if (short rc = stream.writeByte(std::uint32_t(n * sizeof(T)), buffer))
            return rc;
        values += n;
        count -= n;
    }
    return kOK;
}

}  // namespace

short TIFF_Storage::writeShort(std::uint32_t count, const std::uint16_t* values)
{
    if (!isOpen())
        return kWrongState;
    return writeSwapped(*m_stream, swaps(), count, values, swap16);
}

short TIFF_Storage::writeLong(std::uint32_t count, const std::uint32_t* values)
{
    if (!isOpen())
        return kWrongState;
    return writeSwapped(*m_stream, swaps(), count, values, swap32);
}

short TIFF_Storage::writeRational(std::uint32_t count, const TIFF_Rational* values)
{
    if (std::uint64_t(count) * 2 > UINT32_MAX)
        return kBadArgument;
    return writeLong(count * 2, reinterpret_cast<const std::uint32_t*>(values));
}

short TIFF_Storage::writeByte(std::uint32_t count, const std::uint8_t* values)
{
    if (!isOpen())
        return kWrongState;
    return m_stream->writeByte(count, values);
}

// Appends a zeroed block at an even offset. With the end at 101 and size 10, one pad byte is
// written first, the block starts at 102 and the stream ends at 112. offset is set only on
// success, which lets callers keep 0 as the sign of no block.
short TIFF_Storage::allocate(std::uint32_t size, std::uint32_t& offset)
{
    if (!isOpen())
        return kWrongState;
    if (short rc = m_stream->tail())
        return rc;
    const std::uint32_t p = m_stream->position();
    const std::uint32_t pad = p & 1;
    std::uint64_t remaining = std::uint64_t(pad) + size;
    if (std::uint64_t(p) + remaining > UINT32_MAX)
        return kNoRoom;
    std::uint8_t small[256] = {};
    std::unique_ptr<std::uint8_t[]> large;
    std::uint8_t* zeros = small;
    std::uint32_t piece = sizeof small;
    if (size > sizeof small) {
        large.reset(new (std::nothrow) std::uint8_t[16384]());
        if (!large)
            return kNoRoom;
        zeros = large.get();
        piece = 16384;
    }
    while (remaining > 0) {
        const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(remaining, piece));
        if (short rc = m_stream->writeByte(n, zeros))
            return rc;
        remaining -= n;
    }
    offset = p + pad;
    return kOK;
}

short TIFF_Storage::setFirstIFDOffset(std::uint32_t offset)
{
    if (!isOpen())
        return kWrongState;
    m_firstIFDOffset = offset;
    // Bytes 4 to 7 of the header hold this offset, after the order mark and the magic number.
    if (short rc = m_stream->movePosition(4))
        return rc;
    return writeLong(1, &offset);
}
