#pragma once
// The Exec line of a desktop entry: its escapes, its quoting and its field codes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/DesktopEntry.h"

namespace host::detail {

// The escapes of a string value (\s \n \t \r \\); any other backslash stays for the quoting rules to read.
std::string unescapeDesktopString(std::string_view value);

// The arguments of an Exec value as the file holds it; nullopt with the reason when it breaks the rules: a quote
// that does not enclose a whole argument or is not closed, an escape other than \" \` \$ \\ inside quotes, a
// reserved character outside them, an unknown field code, more than one file field code, %F or %U or %i inside
// a longer argument, or a program that is missing, holds a field code or "=", or is a relative path.
std::optional<std::vector<DesktopEntry::Word>> parseExecLine(std::string_view value, std::string* error);

struct ExecExpansion {
    std::string name, icon, location;
    std::vector<std::string> fileArguments;
};
// The argument vector of parsed words, every field code expanded once.
std::vector<std::string> expandExecLine(const std::vector<DesktopEntry::Word>& words, const ExecExpansion& with);

}  // namespace host::detail
