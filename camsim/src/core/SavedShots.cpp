/*
 * Writes a picture to a file named by its shot number, reading it piece by piece into one reused
 * buffer so that its size does not decide the memory needed.
 */
#include "SavedShots.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace camsim {

std::string savedShotName(std::uint32_t shot, const std::string& objectName)
{
    char base[32];
    std::snprintf(base, sizeof base, "shot-%05u", shot);
    // The last dot counts: "A.B.JPG" gives ".JPG", and a name without a dot gives no extension.
    const auto dot = objectName.rfind('.');
    return std::string(base) + (dot == std::string::npos ? std::string() : objectName.substr(dot));
}

bool saveShotCopy(const std::string& folder, std::uint32_t shot, const std::string& objectName,
                  const GeneratedImage& image)
{
    std::ofstream out(folder + "/" + savedShotName(shot, objectName), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    constexpr std::uint64_t kChunk = 1 << 20;
    std::vector<std::uint8_t> chunk;
    for (std::uint64_t offset = 0; offset < image.size(); offset += kChunk) {
        // The last piece may be shorter: 2.5 MiB go as 1, 1 and 0.5 MiB.
        chunk.resize(static_cast<std::size_t>(std::min(kChunk, image.size() - offset)));
        if (!image.read(offset, chunk))
            return false;
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    }
    return static_cast<bool>(out);
}

}  // namespace camsim
