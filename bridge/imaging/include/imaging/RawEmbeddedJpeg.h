#pragma once
// A RAW (.RQX) file carries an Exif JPEG whose offset and length are big-endian u32 values at bytes 84 and 88.
#include <cstdint>

namespace imaging {

// The embedded JPEG's place; false when the header is short or the JPEG does not lie wholly inside the file.
bool findRawEmbeddedJpeg(const std::uint8_t* data, std::uint64_t size, std::uint32_t& offset, std::uint32_t& length);

}  // namespace imaging
