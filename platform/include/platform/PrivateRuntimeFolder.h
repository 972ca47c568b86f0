#pragma once
// The user's private runtime folder, for per-user state that must not lie where every user of the machine can
// reach it: the single-instance lock and the debug log's folder. It is $XDG_RUNTIME_DIR/KORVALUX when
// XDG_RUNTIME_DIR names an absolute path, else KORVALUX-<user id> in $TMPDIR (or /tmp). It is used only when it
// is a real folder (no link) of this user that neither group nor others may write to; a missing one is made with
// mode 0700, and an existing one is never changed.
#include <string>

#include "platform/UniqueFd.h"

namespace platform {

// The debug log's folder inside the private runtime folder. Nothing creates it: the log is written only when the
// user made it.
constexpr const char* kDebugLogFolderName = "kvdbg";

// The private runtime folder's path for this process's environment and user.
std::string privateRuntimeFolder();

// A descriptor of the folder at path, or none when it is missing (and create is false, or making it failed), a
// link, no folder, another user's, or writable by group or others.
UniqueFd openPrivateFolder(const std::string& path, bool create);
// The same for name inside the folder parentFd; name is one path component.
UniqueFd openPrivateFolderAt(int parentFd, const std::string& name, bool create);
// Opens (creating it with mode 0600) name in the folder folderFd for appending; none when it is a link, no regular
// file or another user's. It never blocks: a FIFO in its place is refused at once.
UniqueFd openOwnFileForAppend(int folderFd, const std::string& name);

// The path of the debug-log file fileName in the debug log's folder; empty (no log) when the private runtime
// folder exists but cannot be used.
std::string debugLogPath(const std::string& fileName);

}  // namespace platform
