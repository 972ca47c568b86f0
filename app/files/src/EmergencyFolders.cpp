#include "files/EmergencyFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/PathUtils.h"
#include "platform/PrivateRuntimeFolder.h"

namespace {

// The folder when it is a real folder of this user's that nobody else may write to, made when missing. Only the
// folder itself is made, never a missing folder above it.
bool ownFolder(const std::string& folder)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return static_cast<bool>(platform::openPrivateFolder(folder, false));
}

std::string inFolder(const char* variable, const char* fallback, const std::string& name)
{
    const char* value = std::getenv(variable);
    std::string folder = value && *value ? value : fallback ? fallback : "";
    if (folder.empty())
        return {};
    AppendPath(folder, name);
    return folder;
}

}  // namespace

std::vector<std::string> EmergencyRecoveryFolders()
{
    std::vector<std::string> folders;
    for (const std::string& folder : {inFolder("XDG_RUNTIME_DIR", nullptr, "Ombrix-Recovered"),
                                      inFolder("TMPDIR", "/tmp", "Ombrix-Recovered-" + std::to_string(geteuid()))})
        if (!folder.empty() && ownFolder(folder))
            folders.push_back(folder);
    return folders;
}
