/*
 * Looks at the leading bytes only, testing the size first so that nothing past the end is read;
 * null or too short data counts as raw.
 */
#include "files/ReceivedFileKind.h"

#include <cstring>

#include "files/ReceivedFileNaming.h"

unsigned ReceivedFormatOfBytes(const std::uint8_t* data, std::uint64_t size)
{
    if (!data)
        return IMAGE_FORMAT_RAW;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return IMAGE_FORMAT_JPEG;
    if (size >= 12 && std::memcmp(data + 4, "ftyp", 4) == 0)
        return IMAGE_FORMAT_HEIF;
    return IMAGE_FORMAT_RAW;
}
