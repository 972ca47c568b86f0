#pragma once
// Partial files of an earlier run: a process killed while it wrote a picture leaves its temporary name behind,
// which would stay for ever and keep later pictures from taking that base name.
#include <string>
#include <vector>

// Removes the temporary names (IsTemporaryName) in folder and in its subfolders one level down (the camera
// folders of folder synchronisation): regular files of this user only, never following a link. Returns the paths
// removed.
std::vector<std::string> RemoveStaleTemporaries(const std::string& folder);
