#pragma once
// Whole files from outside the program (a settings file, a picture or a backup the user names): only a regular
// file is read, and nothing about the path can make the caller wait. A FIFO, a device or a folder in its place is
// refused without reading, and is never opened in a way that blocks; a file larger than the caller's bound is not
// read to its end.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "host/Export.h"

namespace host {

struct HOST_API OutsideFileError {
    enum class Kind {
        Unreadable,  // missing, no access, or a read that failed
        NotRegular,  // a FIFO, a device, a socket or a folder
        TooLarge,    // more than the caller's bound
    };
    Kind kind = Kind::Unreadable;
    std::string message;  // the path, then why
};

// The file's bytes, at most maxBytes of them.
HOST_API std::variant<std::vector<std::uint8_t>, OutsideFileError> readOutsideFile(const std::string& path,
                                                                                   std::uint64_t maxBytes);

}  // namespace host
