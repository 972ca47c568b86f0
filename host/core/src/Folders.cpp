/*
 * Works out the user's home, data, documents and pictures folders from the environment, with fixed
 * defaults behind it. Documents and pictures go through userDir, which scans user-dirs.dirs in the
 * configuration folder and falls back to a folder under home. Nothing is cached, so each call
 * reads the environment, and where needed the file, again.
 */
#include "host/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <vector>

namespace host::folders {
namespace {

std::optional<std::string> absoluteEnv(const char* name)
{
    const char* v = std::getenv(name);
    // The XDG conventions ignore relative values.
    if (v && v[0] == '/')
        return std::string(v);
    return std::nullopt;
}

std::string configHome()
{
    if (auto v = absoluteEnv("XDG_CONFIG_HOME"))
        return *v;
    return home() + "/.config";
}

// The value of one  XDG_NAME_DIR="$HOME/Folder"  line of user-dirs.dirs: a quoted absolute path or one that starts
// with $HOME, with backslash escapes.
std::optional<std::string> userDirValue(const std::string& line, const std::string& key)
{
    std::size_t i = line.find_first_not_of(" \t");
    // This matches only a prefix; the test for the equals sign below refuses a longer key that
    // begins the same way.
    if (i == std::string::npos || line.compare(i, key.size(), key) != 0)
        return std::nullopt;
    i = line.find_first_not_of(" \t", i + key.size());
    if (i == std::string::npos || line[i] != '=')
        return std::nullopt;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line[i] != '"')
        return std::nullopt;
    std::string raw;
    bool closed = false;
    for (++i; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            raw += line[++i];
        } else if (line[i] == '"') {
            closed = true;
            break;
        } else {
            raw += line[i];
        }
    }
    // Text after the closing quote is ignored, but a value without one is refused whole.
    if (!closed)
        return std::nullopt;
    // The character after $HOME must be a slash or the end, so "$HOMEWORK/x" is not taken for the
    // home folder.
    if (raw.rfind("$HOME", 0) == 0 && (raw.size() == 5 || raw[5] == '/')) {
        std::string path = home() + raw.substr(5);
        // "$HOME/" would otherwise keep its slash. The size test leaves a bare "/" intact when
        // home itself is the root.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }
    if (!raw.empty() && raw[0] == '/')
        return raw;
    return std::nullopt;
}

std::string userDir(const std::string& key, const std::string& fallback)
{
    // A file that cannot be opened yields no lines, which leads to the fallback.
    std::ifstream in(configHome() + "/user-dirs.dirs");
    std::optional<std::string> found;
    std::string line;
    // The file is sourced by a shell, so a later line wins.
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '#')
            continue;
        // A line that does not parse leaves an earlier match in place.
        if (auto v = userDirValue(line, key))
            found = v;
    }
    return found ? *found : home() + "/" + fallback;
}

}  // namespace

std::string home()
{
    if (const char* v = std::getenv("HOME"); v && *v)
        return v;
    // Without HOME, the password database knows the user's home folder.
    std::vector<char> buffer(16384);
    // The strings of pw lie in buffer, so the folder is returned as a std::string made before
    // buffer goes away.
    struct passwd pw {};
    struct passwd* result = nullptr;
    // The call returns 0 even when the user has no entry, so result must be checked as well.
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return "/";
}

std::string applicationSupport()
{
    if (auto v = absoluteEnv("XDG_DATA_HOME"))
        return *v;
    return home() + "/.local/share";
}

std::string documents() { return userDir("XDG_DOCUMENTS_DIR", "Documents"); }
std::string pictures() { return userDir("XDG_PICTURES_DIR", "Pictures"); }

}  // namespace host::folders
