#pragma once
// The copies --save-shots keeps of the pictures the camera makes, for byte-exact checks: one file per picture,
// named by its shot number and the extension of its object name.
#include <cstdint>
#include <string>

#include "camsim/ImageFactory.h"

namespace camsim {

// "shot-00012.JPG" for shot 12 named "KRVL0012.JPG".
std::string savedShotName(std::uint32_t shot, const std::string& objectName);
// Writes the picture's bytes into folder; false when the file cannot be written. A picture larger than memory
// holds is written in chunks.
bool saveShotCopy(const std::string& folder, std::uint32_t shot, const std::string& objectName,
                  const GeneratedImage& image);

}  // namespace camsim
