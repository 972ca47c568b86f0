/*
 * Walks the JPEG segments after the start-of-image marker and parses the decimal number out of the
 * first comment segment, without decoding the picture.
 */
#include "FrameNumber.h"

#include <string_view>

namespace {

constexpr std::uint8_t kMarker = 0xFF, kStartOfImage = 0xD8, kStartOfScan = 0xDA, kComment = 0xFE;
constexpr std::string_view kPrefix = "frame ";

}  // namespace

std::optional<std::uint64_t> LiveViewFrameNumber(const std::uint8_t* bytes, std::size_t size)
{
    if (!bytes || size < 4 || bytes[0] != kMarker || bytes[1] != kStartOfImage)
        return std::nullopt;
    std::size_t at = 2;
    // Each segment: FF, marker, a big-endian length that counts itself; every read is checked against size.
    while (at + 4 <= size && bytes[at] == kMarker) {
        const std::uint8_t marker = bytes[at + 1];
        const std::size_t length = static_cast<std::size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        // The length counts its own two bytes but not the two marker bytes, hence size - at - 2;
        // the loop condition keeps that subtraction from wrapping.
        if (marker == kStartOfScan || length < 2 || length > size - at - 2)
            return std::nullopt;
        if (marker == kComment) {
            const std::string_view text(reinterpret_cast<const char*>(bytes + at + 4), length - 2);
            if (text.substr(0, kPrefix.size()) != kPrefix || text.size() == kPrefix.size())
                return std::nullopt;
            std::uint64_t number = 0;
            for (char c : text.substr(kPrefix.size())) {
                // Checked before the multiplication, so number * 10 + 9 still fits in 64 bits; a
                // longer number is refused instead of wrapping.
                if (c < '0' || c > '9' || number > (UINT64_MAX - 9) / 10)
                    return std::nullopt;
                number = number * 10 + static_cast<std::uint64_t>(c - '0');
            }
            return number;
        }
        at += 2 + length;
    }
    return std::nullopt;
}
