#pragma once
// Writes the model-module data file: the text "N,key,module,..." scrambled with the RSDK.DAT scheme.
#include <cstdint>
#include <string>
#include <vector>

#include "ModelModuleTable.h"

namespace rsdkdat {

// The decoded text form: the pair count in decimal, then each key and its module, all joined by ','.
std::string modelModuleText(const std::vector<ModelModule>& rows);

// The whole file for a text: header (magic, random value, time value) and the scrambled body.
std::vector<std::uint8_t> encodeRSDKDat(const std::string& text, std::uint64_t random, std::uint64_t time);

}  // namespace rsdkdat
