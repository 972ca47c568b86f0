#pragma once
// A data phase from the camera to the host: either bytes held here, or a range of a generated image read on
// demand so that large objects are never copied whole.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "camsim/ImageFactory.h"

namespace camsim {

struct DataOut {
    std::vector<std::uint8_t> bytes;
    std::shared_ptr<const GeneratedImage> image;
    std::uint64_t offset = 0;  // into image
    std::uint64_t length = 0;  // of the image range

    static DataOut of(std::vector<std::uint8_t> b)
    {
        DataOut d;
        d.bytes = std::move(b);
        return d;
    }
    static DataOut range(std::shared_ptr<const GeneratedImage> img, std::uint64_t offset, std::uint64_t length)
    {
        DataOut d;
        d.image = std::move(img);
        d.offset = offset;
        d.length = length;
        return d;
    }
    std::uint64_t size() const { return image ? length : bytes.size(); }
    // Ends the data phase after at most n bytes.
    void shorten(std::uint64_t n)
    {
        if (image)
            length = std::min(length, n);
        else if (bytes.size() > n)
            bytes.resize(static_cast<std::size_t>(n));
    }
    // Copies out.size() bytes starting at pos of this data phase; false when that runs past the end.
    bool read(std::uint64_t pos, std::span<std::uint8_t> out) const;
};

}  // namespace camsim
