#pragma once
// The camera's own file and folder names are data from outside: a saved file's name or a synchronised subfolder
// is one plain path component inside the destination folder, or the name is not used.
#include <cstddef>
#include <optional>
#include <string>

// Longest camera-given name used, so that "(n)" and the temporary suffix still fit a file-system name.
constexpr std::size_t kMaxCameraNameBytes = 200;

// The name when it is usable as a file or folder name of its own: not empty, no "/", "\", control character or
// NUL, no leading "." (which also rules out "." and ".."), at most kMaxCameraNameBytes bytes. nullopt otherwise.
std::optional<std::string> SafeCameraName(const std::string& name);
