/*
 * Joins and splits path strings by their separators and dots, without touching the file system.
 */
#include "platform/PathUtils.h"

void AppendPath(std::string& path, const std::string& part)
{
    // An empty path also gets the slash: "" and "b" give "/b".
    if (path.empty() || path.back() != '/')
        path += '/';
    path += part;
}

void AppendPath(std::string& path, const char* part) { AppendPath(path, std::string(part ? part : "")); }

void SplitFileName(const std::string& name, std::string& base, std::string& extension)
{
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        base = name;
        extension.clear();
        return;
    }
    base = name.substr(0, dot);
    // The extension keeps its dot: "a.tar.gz" gives "a.tar" and ".gz".
    extension = name.substr(dot);
}

std::string GetFileNameWithRemoveExt(const std::string& path) { return path.substr(0, path.rfind('.')); }

std::string GetFileNameWithRemoveExt(const char* path)
{
    return GetFileNameWithRemoveExt(std::string(path ? path : ""));
}

std::string GetFileName(const std::string& path)
{
    // A backslash takes precedence; "/" counts only when the path has none, so "a\b/c" gives
    // "b/c".
    size_t separator = path.rfind('\\');
    if (separator == std::string::npos)
        separator = path.rfind('/');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}
