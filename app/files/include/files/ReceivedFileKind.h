#pragma once
// The kind of picture its bytes show. A picture the camera gave no name is named by it: the format the camera
// session reports follows the camera's object name, which need not match the bytes.
#include <cstdint>

#include "ravel/RavelTypes.h"

// IMAGE_FORMAT_JPEG for a JPEG stream (the start-of-image marker followed by a marker), IMAGE_FORMAT_HEIF
// for an ISO base media file (its first box "ftyp"), IMAGE_FORMAT_RAW for anything else.
unsigned ReceivedFormatOfBytes(const std::uint8_t* data, std::uint64_t size);
