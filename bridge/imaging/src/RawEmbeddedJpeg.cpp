/*
 * Reads an offset and a length, two big-endian 32-bit numbers at byte 84 of a file held in memory,
 * and reports them only when they name a non-empty range inside the data.
 */
#include "imaging/RawEmbeddedJpeg.h"

#include "imaging/IO_Stream.h"

namespace imaging {

namespace {
constexpr std::uint32_t kOffsetAt = 84;
}

bool findRawEmbeddedJpeg(const std::uint8_t* data, std::uint64_t size, std::uint32_t& offset, std::uint32_t& length)
{
    if (!data || size > UINT32_MAX)
        return false;
    std::uint32_t streamSize = std::uint32_t(size);
    FileStream stream;
    stream.open(const_cast<std::uint8_t*>(data), &streamSize, false);
    std::uint8_t b[8];
    if (stream.movePosition(kOffsetAt) || stream.readByte(8, b))
        return false;
    const std::uint32_t at = std::uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
    const std::uint32_t count = std::uint32_t(b[4]) << 24 | b[5] << 16 | b[6] << 8 | b[7];
    // Testing count against size - at, after at <= size is known, avoids the wrap-around of at +
    // count.
    if (count == 0 || at > size || count > size - at)
        return false;
    offset = at;
    length = count;
    return true;
}

}  // namespace imaging
