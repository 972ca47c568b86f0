/*
 * Serves reads from the image or the held bytes.
 */
#include "DataOut.h"

#include <cstring>

namespace camsim {

bool DataOut::read(std::uint64_t pos, std::span<std::uint8_t> out) const
{
    // Checking pos first keeps the subtraction from wrapping: size 10, pos 8 leaves 2.
    if (pos > size() || out.size() > size() - pos)
        return false;
    if (image)
        return image->read(offset + pos, out);
    if (!out.empty())
        std::memcpy(out.data(), bytes.data() + pos, out.size());
    return true;
}

}  // namespace camsim
