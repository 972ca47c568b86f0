// The folders of the host product: its folder under the user's Application Support folder (the vendor folder
// "com.korvalux", then a folder named for the product), the settings folder "CONDITIONS" in it, the
// documents-side folder and the picture folder.
#include <filesystem>
#include <system_error>

#include "core/BridgeGlobals.h"
#include "host/Folders.h"
#include "platform/TextFields.h"
#include "settings/RavelSettings.h"

extern "C" {
unsigned long g_dwRavelOptions = 0;
}

namespace {

constexpr const char* kVendorFolder = "com.korvalux";
constexpr const char* kSettingsFolder = "CONDITIONS";

// The main program bit wins when both bits are set, and options of 0 give the plain plugin name.
// The name is worked out afresh on each call, so paths taken before SetRavelOption may point to
// another product's folder.
std::string hostFolderName()
{
    if (g_dwRavelOptions & OPTION_MAIN_PROGRAM)
        return "KORVALUX Ombrix";
    if (g_dwRavelOptions & OPTION_PRO_PLUGIN)
        return "KORVALUX VLM Tether Plugin PRO";
    return "KORVALUX Tether Plugin";
}

void createFolder(const std::string& path)
{
    // The error code keeps a failure from throwing; it is then dropped, so callers get their path
    // whether or not the folder exists.
    std::error_code error;
    std::filesystem::create_directories(path, error);
}

}  // namespace

void SetRavelOption(unsigned long options) { g_dwRavelOptions = options; }

std::string DefaultPath(bool conditions)
{
    // With options 0 and conditions true this gives com.korvalux/KORVALUX Tether Plugin/CONDITIONS
    // under the Application Support folder.
    std::string path = host::folders::applicationSupport() + "/" + kVendorFolder + "/" + hostFolderName();
    if (conditions)
        path += std::string("/") + kSettingsFolder;
    return path;
}

void MakeDafaultPathForMac(char* out, bool conditions)
{
    platform::copyTextField(out, RAVEL_PATH_TEXT, DefaultPath(conditions));
}

void GetDefaultPath(char* out, bool conditions)
{
    const std::string path = DefaultPath(conditions);
    createFolder(path);
    platform::copyTextField(out, RAVEL_PATH_TEXT, path);
}

void EnsureSettingsFolder() { createFolder(DefaultPath(true)); }

std::string UserDocumentsPath(bool conditions)
{
    std::string path = host::folders::documents() + "/KORVALUX";
    // The settings folder takes precedence over the product folder, so the main program's path
    // here ends in CONDITIONS without "Ombrix".
    if (conditions)
        path += std::string("/") + kSettingsFolder;
    else if (g_dwRavelOptions & OPTION_MAIN_PROGRAM)
        path += "/Ombrix";
    return path;
}

void GetUserDocumentsPath(char* out, bool conditions)
{
    platform::copyTextField(out, RAVEL_PATH_TEXT, UserDocumentsPath(conditions));
}

std::string UserPicturesPath()
{
    const std::string path = host::folders::pictures() + "/KORVALUX";
    createFolder(path);
    return path;
}

void GetUserPicturesPath(char* out) { platform::copyTextField(out, RAVEL_PATH_TEXT, UserPicturesPath()); }

// Must run before anything that creates the settings folder, such as EnsureSettingsFolder or
// ReadProperty: an existing folder, even an empty one, counts as migrated and ends the copy.
void CopySettingsFiles()
{
    std::error_code error;
    const std::string settingsFolder = DefaultPath(true);
    if (std::filesystem::exists(settingsFolder, error))
        return;
    // For the main program this is Documents/KORVALUX/CONDITIONS/Ombrix.
    const std::string oldFolder = UserDocumentsPath(true) +
                                  ((g_dwRavelOptions & OPTION_MAIN_PROGRAM) ? "/Ombrix" : "/tether_korvalux");
    if (!std::filesystem::is_directory(oldFolder, error))
        return;
    // Only the parent is made here, because the recursive copy creates the settings folder itself
    // but not missing parents.
    createFolder(DefaultPath(false));
    std::filesystem::copy(oldFolder, settingsFolder, std::filesystem::copy_options::recursive, error);
}

void EnterCriticalSectionForBackup(int index)
{
    // Two locks exist, 0 and 1; any other index is ignored here and in the matching leave, so such
    // a pair stays balanced.
    if (index == 0 || index == 1)
        cs_BackupSettings[index].EnterCriticalSection();
}

void LeaveCriticalSectionForBackup(int index)
{
    if (index == 0 || index == 1)
        cs_BackupSettings[index].LeaveCriticalSection();
}
