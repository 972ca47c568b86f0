#pragma once
#include <string>

namespace platform {

struct FolderAndName {
    std::string folder;
    std::string name;
};

// "/a/b/c" -> "/a/b" and "c"; "c" -> "." and "c"; "/c" -> "/" and "c".
inline FolderAndName splitFolderAndName(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace platform
