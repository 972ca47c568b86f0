#pragma once
// A JPEG picture (a live-view frame, an overlay) decoded by the image library into an interleaved bitmap the host
// owns whole, with the histogram layout code of its byte order.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct DecodedPicture {
    std::uint64_t width = 0, height = 0;
    std::uint64_t stride = 0;          // bytes from one row to the next, top row first
    std::uint32_t layout = 0;          // a HistogramPixelFormat code
    std::vector<std::uint8_t> pixels;  // height x stride bytes
};

// Nothing when the bytes are no JPEG the library decodes.
std::optional<DecodedPicture> DecodePicture(const std::uint8_t* bytes, std::size_t size);

// The same into a picture of the caller's, whose pixel buffer is reused: a frame of the size before allocates
// nothing. The decoder reads the bytes where they are. False when they are no JPEG the library decodes; the picture
// then holds nothing.
bool DecodePictureInto(std::uint8_t* bytes, std::size_t size, DecodedPicture& picture);
