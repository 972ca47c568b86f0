#pragma once
// The commands that change the pictures taken from now on: maker-note, object-extension, origin-byte and
// image-bytes.
#include <string>
#include <vector>

#include "camsim/Commands.h"

namespace camsim {

enum class PictureCommandParse { NotOne, Parsed, Malformed };

// Parses one of the picture commands into c; NotOne for any other verb, Malformed with a reason in error.
PictureCommandParse parsePictureCommand(const std::string& verb, const std::vector<std::string>& args, Command& c,
                                        std::string* error);

}  // namespace camsim
