// ReadImage's naming path over hostile image data: the first byte picks the kind (JPEG, RAW or HEIF), the rest
// is the image as the camera sent it. Whatever the bytes, every output stays inside its buffer, is terminated,
// and a camera name is one safe path component.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/ImageMetadata.h"

namespace {

void requireSafeName(const char* name, std::size_t size)
{
    const void* end = std::memchr(name, '\0', size);
    if (!end)
        __builtin_trap();
    const std::size_t length = static_cast<const char*>(end) - name;
    if (length > 260 || (length > 0 && name[0] == '.'))
        __builtin_trap();
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned int format = data[0] % 3;
    // An exact-size copy, so that any read past the image is caught.
    std::vector<std::uint8_t> image(data + 1, data + size);
    char original[261];
    char folder[261];
    char date[20];
    std::memset(original, 0, sizeof original);
    std::memset(folder, 0, sizeof folder);
    std::memset(date, 0, sizeof date);
    unsigned char flag = 0;
    const ImageMetadataResult result = readImageMetadata(image.data(), image.size(), format, false, original, folder,
                                                         &flag, date);
    requireSafeName(original, sizeof original);
    requireSafeName(folder, sizeof folder);
    if (!std::memchr(date, '\0', sizeof date) || flag > 1 || (result.result != 0 && result.result != -6))
        __builtin_trap();
    return 0;
}
