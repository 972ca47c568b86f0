/*
 * Reads a folder once into a sorted list and answers prefix questions about such a list in two
 * ways. FindFilePrefix walks the list for a prefix of any length, while FolderPrefixSet hashes the
 * folded beginnings for one fixed length. Both see only the names they were given, so a file
 * created later goes unnoticed until the folder is listed again.
 */
#include "files/FolderListing.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

std::string foldCase(std::string text)
{
    // The cast is needed because tolower is undefined for negative char values, which UTF-8 bytes
    // give where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::vector<std::string> ListFolderFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir.get()))
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    std::sort(names.begin(), names.end());
    return names;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

int FindFilePrefix(const std::vector<std::string>& names, const std::string& prefix)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (StartsWithNoCase(names[i], prefix))
            return static_cast<int>(i);
    return -1;
}

FolderPrefixSet::FolderPrefixSet(const std::vector<std::string>& names, std::size_t length) : m_length(length)
{
    // Names shorter than length are skipped, since they cannot begin with a candidate that long.
    for (const std::string& name : names)
        if (name.size() >= length)
            m_prefixes.insert(foldCase(name.substr(0, length)));
}

bool FolderPrefixSet::Contains(const std::string& candidate) const
{
    return candidate.size() == m_length && m_prefixes.count(foldCase(candidate)) != 0;
}
