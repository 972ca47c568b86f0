#pragma once
// The shortcut entries as the application ships them, in its resource ShortcutDefault.plist: an array of at most
// 32 dictionaries, entry i at index i, each with "Function" (integer), "Key" (the function's key word), and
// optionally "DefaultValue" (the key combination, as a captured one is shown), "ReadOnly" (boolean) and
// "LinkageFunction" (the entry whose value this one shows, 0 to 31, or 32 for none, the default).
#include <optional>
#include <string>
#include <vector>

#include "ravel/RavelProperty.h"

constexpr const char* kShortcutDefaultsName = "ShortcutDefault";
constexpr const char* kShortcutDefaultsType = "plist";

// The 32 entries of the file with each value set to its default; entries the file does not list are empty and
// linked to none. nullopt, with the reason in *error when given, when the file cannot be read or breaks the form.
std::optional<std::vector<_SHORTCUT_INFO>> ReadShortcutDefaults(const std::string& path, std::string* error = nullptr);
