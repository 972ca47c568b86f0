#pragma once
// What a camera may do differently with the pictures it takes from now on: pictures without a maker note, object
// names whose extension does not match the bytes, and sizes other than the command line's (a large size is only
// announced: its padding is produced on demand and never held in memory).
#include <cstdint>
#include <optional>
#include <string>

namespace camsim {

struct PictureVariations {
    bool makerNote = true;
    std::string objectExtension;              // empty: the extension of the picture's kind
    std::optional<std::uint64_t> imageBytes;  // none: --image-bytes
    std::string saveShotsFolder;              // a copy of every picture made goes there (empty: none)
};

// The object name of a picture whose name takes another extension ("KRVL0001.JPG" with "RQX": "KRVL0001.RQX").
std::string withExtension(const std::string& name, const std::string& extension);

}  // namespace camsim
