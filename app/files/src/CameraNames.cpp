/*
 * Checks the name byte by byte and refuses it whole instead of repairing it; bytes from 0x80 up,
 * as in UTF-8, pass.
 */
#include "files/CameraNames.h"

std::optional<std::string> SafeCameraName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxCameraNameBytes || name.front() == '.')
        return std::nullopt;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return std::nullopt;
    }
    return name;
}
