#pragma once
// The names in a destination folder, as the naming rules compare them: entries whose name begins with "." are
// left out, the rest sorted by plain byte comparison. Comparisons ignore ASCII case.
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

// The sorted names; empty when the folder cannot be listed.
std::vector<std::string> ListFolderFiles(const std::string& folder);
// Position of the first name that begins with prefix (ASCII case ignored), or -1.
int FindFilePrefix(const std::vector<std::string>& names, const std::string& prefix);
// Whether text begins with prefix, ASCII case ignored.
bool StartsWithNoCase(const std::string& text, const std::string& prefix);

// The names' first `length` characters, case-folded, for many "does a name begin with X" questions about
// candidates of one length (the SHOTnnnn scan asks up to 9999 of them per file).
class FolderPrefixSet {
public:
    FolderPrefixSet(const std::vector<std::string>& names, std::size_t length);
    // Whether some name begins with candidate (which must have the set's length).
    bool Contains(const std::string& candidate) const;

private:
    std::size_t m_length;
    std::unordered_set<std::string> m_prefixes;
};
