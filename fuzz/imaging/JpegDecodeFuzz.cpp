// The baseline JPEG decoder: marker analysis, then the scan into YCbCr bands and RGB, and the Exif reader's
// decoding with the Exif colour parameters and its JPEG thumbnail.
#include <cstdint>
#include <vector>

#include "imaging/Exif_CompReader.h"
#include "imaging/JPEG_JIFReader.h"

namespace {

// Frames beyond this are refused before decoding, so that a 65535 x 65535 header does not hold the fuzzer's
// memory: the decoder's own handling of huge frames is an allocation check.
constexpr std::uint64_t kMaxPixels = 1u << 22;

bool small(std::uint32_t width, std::uint32_t height) { return std::uint64_t(width) * height <= kMaxPixels; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    std::uint32_t n = std::uint32_t(bytes.size());
    FileStream stream;
    stream.open(bytes.data(), &n, false);
    {
        JPEG_JIFReader jif(stream);
        if (jif.analyze() == 0 && small(jif.frameWidth(), jif.frameHeight())) {
            Image_YCC* band = nullptr;
            while (jif.readYCCLines(band, 16) == 0) {
                delete band;
                if (!jif.decompressing())
                    break;
            }
            Image_RGB* rgb = nullptr;
            if (jif.readRGB(rgb) == 0)
                delete rgb;
        }
    }
    Exif_CompReader reader(stream);
    if (reader.open() == 0 && small(reader.GetSOFWidth(), reader.GetSOFHeight())) {
        Image_YCC* ycc = nullptr;
        if (reader.readYCC(ycc) == 0)
            delete ycc;
        Image_RGB* rgb = nullptr;
        if (reader.readThumbnail(rgb) == 0)
            delete rgb;
        if (reader.readThumbnail(ycc, 1) == 0)
            delete ycc;
    }
    return 0;
}
