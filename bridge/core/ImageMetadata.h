#pragma once
// The names, flag and date that ReadImage takes from an image read from the camera: the Exif and maker-note
// tags of a JPEG, of the JPEG embedded in a RAW file or of a HEIF file's Exif item.
#include <cstdint>

#include "ravel/RavelTypes.h"

struct ImageMetadataResult {
    int result = 0;           // 0, or -6 when the Exif data or the shot counter could not be read
    bool namesValid = false;  // the shot counter was found
    std::uint32_t shotCounter = 0;
};

// Reads the image's metadata. originalName and folderName (261 bytes each) receive the camera's names unless
// useSerialTag is set; dateTimeOriginal (20 bytes) the capture date; any may be NULL. *flag (required) is set
// when the Exif data opens. Nothing is read outside data[0, size).
ImageMetadataResult readImageMetadata(std::uint8_t* data, std::uint64_t size, unsigned int format, bool useSerialTag,
                                      char* originalName, char* folderName, unsigned char* flag,
                                      char* dateTimeOriginal);
