#pragma once
// The RAW and HEIF wrappers around a generated JPEG.
#include <cstdint>
#include <span>
#include <vector>

#include "camsim/ImageFactory.h"

namespace camsim {

// RAW: a 128-byte header (magic, model, serial, shot, the JPEG's and the sensor data's places), the JPEG, then
// 16-bit big-endian sensor samples.
std::vector<std::uint8_t> buildRaw(const ImageSpec& spec, const RgbImage& picture, std::span<const std::uint8_t> jpeg);

// HEIF: ftyp (heic), meta (hdlr, pitm, iloc, iinf, iref, iprp) and mdat holding the Exif item and the JPEG item.
// extraMdat bytes of padding are counted into the mdat box, so that a padded file stays one well-formed box tree.
std::vector<std::uint8_t> buildHeif(const ImageSpec& spec, std::span<const std::uint8_t> exif,
                                    std::span<const std::uint8_t> jpeg, std::uint64_t extraMdat);

}  // namespace camsim
