#pragma once
// Deterministic camera images: the same shot number always gives the same bytes. A JPEG carries an Exif APP1
// segment (DateTimeOriginal, a maker note with the camera's media path, the shot counter and the 0x1100 value,
// and a JPEG thumbnail); a RAW (.RQX) carries that JPEG at the big-endian offset and length stored at bytes 84
// and 88; a HEIF carries the JPEG and the Exif block as items of its meta box. Padding to a requested size is
// produced on demand, so a 200 MB image costs no more memory than its natural bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace camsim {

enum class ImageFormat { Jpeg, Raw, Heif };

// Offsets of the embedded JPEG in a RAW file (big-endian u32 each).
constexpr std::size_t kRawJpegOffsetField = 84;
constexpr std::size_t kRawJpegLengthField = 88;

// Maker-note tags written into every image.
constexpr std::uint16_t kMakerTagFlag = 0x1100;         // SHORT
constexpr std::uint16_t kMakerTagShotCounter = 0x1438;  // LONG
constexpr std::uint16_t kMakerTagMediaPath = 0x1439;    // ASCII, '\' separated
constexpr std::size_t kMakerNoteIdSize = 8;             // "KORVALUX", then the LE u32 offset of the IFD

struct ImageSpec {
    std::uint32_t shot = 1;  // shot number: drives the picture, the names and the date
    ImageFormat format = ImageFormat::Jpeg;
    std::string model = "Q-M1";
    std::string serial = "0123456789";
    std::uint16_t makerFlag = 0;  // value of maker-note tag 0x1100
    std::uint64_t padTo = 0;      // total size to pad to (0 or below the natural size: natural size)
    bool makerNote = true;        // false: the Exif block carries no maker note (no names, no shot counter)
    unsigned width = 320, height = 240;
};

// The camera's names and date for a shot (the same rules the simulator uses for its objects).
std::string imageFileName(std::uint32_t shot, ImageFormat format);   // "KRVL0001.JPG", ".RQX", ".HEIC"
std::string imageFolderName(std::uint32_t shot);                     // "100KRVLX"
std::string imageMediaPath(std::uint32_t shot, ImageFormat format);  // "\DCIM\100KRVLX\KRVL0001.JPG"
std::string imageDateTime(std::uint32_t shot);                       // Exif form "YYYY:MM:DD hh:mm:ss"
std::string imagePtpDate(std::uint32_t shot);                        // PTP form "YYYYMMDDThhmmss"

class GeneratedImage {
public:
    GeneratedImage() = default;
    GeneratedImage(std::vector<std::uint8_t> natural, std::uint64_t size, std::vector<std::uint8_t> thumbnail,
                   unsigned width, unsigned height);

    std::uint64_t size() const { return m_size; }
    std::uint64_t naturalSize() const { return m_natural.size(); }
    // Copies bytes [offset, offset + out.size()) into out; false (nothing copied) when that is past the end.
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const;
    // The whole image in memory (for tests and small images).
    std::vector<std::uint8_t> bytes() const;
    const std::vector<std::uint8_t>& thumbnail() const { return m_thumb; }
    unsigned width() const { return m_width; }
    unsigned height() const { return m_height; }
    unsigned thumbWidth() const { return 160; }
    unsigned thumbHeight() const { return 120; }

private:
    std::vector<std::uint8_t> m_natural;
    std::uint64_t m_size = 0;
    std::vector<std::uint8_t> m_thumb;
    unsigned m_width = 0, m_height = 0;
};

GeneratedImage makeImage(const ImageSpec& spec);

// Building blocks, public so that image-reader tests can make fixtures of their own.
struct RgbImage {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3
};
RgbImage makePattern(std::uint32_t shot, unsigned width, unsigned height);
// Baseline JPEG (SOF0, 4:4:4 YCbCr, the standard Huffman tables); app1 (the segment's payload, e.g. "Exif\0\0"
// + TIFF) is written right after SOI when not empty.
std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, int quality, std::span<const std::uint8_t> app1 = {});
// "Exif\0\0" followed by a little-endian TIFF block: IFD0, the Exif IFD (DateTimeOriginal, pixel dimensions,
// maker note) and IFD1 with the JPEG thumbnail.
std::vector<std::uint8_t> buildExif(const ImageSpec& spec, std::span<const std::uint8_t> thumbnail);
// The maker note: "KORVALUX", LE u32 12, then its IFD; offsets count from the maker note's first byte.
std::vector<std::uint8_t> buildMakerNote(const ImageSpec& spec);

}  // namespace camsim
