#pragma once
// Opening files in folders that other users may reach (under /tmp): the folder must be a real folder of this
// user (no link), the file a regular file of this user opened without following a link.
#include <string>

#include "FolderAndName.h"

namespace platform {

// A descriptor of the folder, or -1 when it is missing, a link, no folder, owned by another user or writable by
// group or others.
int openOwnFolder(const std::string& folder);
// Opens (creating, mode 0600) name in the folder for appending; -1 when it is a link, no regular file or owned by
// another user; it never blocks (a FIFO in its place is refused at once).
int openOwnFileForAppend(int folderFd, const std::string& name);

}  // namespace platform
