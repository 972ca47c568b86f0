#pragma once
// Opening files in folders that other users may reach (under /tmp): the folder must be a real folder of this
// user (no link), the file a regular file of this user opened without following a link.
#include <string>

#include "FolderAndName.h"
#include "platform/UniqueFd.h"

namespace platform {

// A descriptor of the folder, or none when it is missing, a link, no folder, owned by another user or writable by
// group or others.
UniqueFd openOwnFolder(const std::string& folder);
// Opens (creating, mode 0600) name in the folder for appending; none when it is a link, no regular file or owned
// by another user; it never blocks (a FIFO in its place is refused at once).
UniqueFd openOwnFileForAppend(int folderFd, const std::string& name);

}  // namespace platform
