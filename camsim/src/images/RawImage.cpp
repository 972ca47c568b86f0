/*
 * Builds a raw picture file in one growing buffer: a 128-byte header, the embedded JPEG padded to
 * a multiple of 16, then a 14-bit mosaic made from the RGB picture. The header starts as zeros and
 * its fields are filled in as the sections get their places, so the sensor offset can be written
 * only after the padding. Its numbers are big-endian.
 */
#include "ImageContainers.h"
#include "TiffWriter.h"

#include <algorithm>

namespace camsim {
namespace {
constexpr std::size_t kHeaderSize = 128;

// Copies at most room - 1 bytes, so the header's zero fill ends the text: with room 32 a
// 40-character name keeps 31.
void putText(std::vector<std::uint8_t>& out, std::size_t at, const std::string& text, std::size_t room)
{
    std::copy_n(text.begin(), std::min(text.size(), room - 1), out.begin() + static_cast<std::ptrdiff_t>(at));
}
}  // namespace

std::vector<std::uint8_t> buildRaw(const ImageSpec& spec, const RgbImage& picture, std::span<const std::uint8_t> jpeg)
{
    std::vector<std::uint8_t> out(kHeaderSize, 0);
    const char magic[] = "KVRAWRQX";
    std::copy(magic, magic + 8, out.begin());
    out[9] = 1;  // format version
    putText(out, 12, spec.model, 32);
    putText(out, 44, spec.serial, 32);
    setBe32(out, 76, spec.shot);
    setBe32(out, kRawJpegOffsetField, static_cast<std::uint32_t>(kHeaderSize));
    setBe32(out, kRawJpegLengthField, static_cast<std::uint32_t>(jpeg.size()));
    out.insert(out.end(), jpeg.begin(), jpeg.end());
    // The length field keeps the unpadded size: 1000 JPEG bytes end at 1128 and the sensor data
    // starts at 1136.
    while (out.size() % 16)
        out.push_back(0);

    const std::size_t sensorAt = out.size();
    const std::size_t samples = static_cast<std::size_t>(picture.width) * picture.height;
    setBe32(out, 92, static_cast<std::uint32_t>(sensorAt));
    setBe32(out, 96, static_cast<std::uint32_t>(samples * 2));
    out[100] = static_cast<std::uint8_t>(picture.width >> 8);
    out[101] = static_cast<std::uint8_t>(picture.width);
    out[102] = static_cast<std::uint8_t>(picture.height >> 8);
    out[103] = static_cast<std::uint8_t>(picture.height);
    out.reserve(out.size() + samples * 2);
    // A Bayer-like mosaic: each sample takes the channel its position in the 2x2 cell stands for, in 14 bits.
    for (unsigned y = 0; y < picture.height; ++y) {
        for (unsigned x = 0; x < picture.width; ++x) {
            unsigned channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
            // Eight bits become fourteen: 255 gives 16320, stored as 3F C0.
            std::uint16_t v = static_cast<std::uint16_t>(picture.rgb[(y * picture.width + x) * 3 + channel] << 6);
            putBe16(out, v);
        }
    }
    return out;
}

}  // namespace camsim
