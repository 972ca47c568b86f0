#pragma once
// The commands of the camera's own focus, lens and shutter: subject-focus, lens and bulb-end.
#include <string>
#include <vector>

#include "PictureCommands.h"
#include "camsim/Commands.h"

namespace camsim {

// Parses one of these commands into c; NotOne for any other verb, Malformed with a reason in error.
PictureCommandParse parseShutterCommand(const std::string& verb, const std::vector<std::string>& args, Command& c,
                                        std::string* error);

}  // namespace camsim
