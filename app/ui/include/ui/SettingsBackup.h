#pragma once
// The camera's complete settings saved into a ".dat" file and sent back from one: the suggested file name and
// the two transfers, which run on a background queue and answer the alert to show (empty when all went well).
#include <cstdint>
#include <ctime>
#include <string>

// "%s_%s_%04d%2d%2d_%2d%02d.dat": maker, model, then year, month, day and hour padded with blanks and the minute
// with a zero, as the settings files of this camera family have always been named.
std::string BackupFileName(const std::string& manufacturer, const std::string& model, const std::tm& local);

// What the transfers need of the camera session.
class SettingsTransferCamera {
public:
    virtual ~SettingsTransferCamera() = default;
    virtual long SetForceMode(bool notify, long timeoutMs) = 0;            // "ForceMode" = 1
    virtual long SetAppCameraPriorityMode(long mode, long timeoutMs) = 0;  // 1 camera, 2 PC
    virtual void EnterCriticalSectionForBackup(int kind) = 0;
    virtual void LeaveCriticalSectionForBackup(int kind) = 0;
    virtual long GetBackupSettings(std::uint8_t* buffer, long* size, long timeoutMs) = 0;
    virtual long SetBackupSettings(const std::uint8_t* blob, long size, long timeoutMs, long* error) = 0;
    virtual long CheckSettingsFormat(const std::uint8_t* blob, std::uint64_t length) = 0;
};

namespace settingsbackup {
constexpr const char* kSaveError = "Setting_Detail_SetUp_Backup_Save_ErrorMessage";
constexpr const char* kLoadError = "Setting_Detail_SetUp_Backup_Load_ErrorMessage";
constexpr const char* kFileError = "Setting_Detail_SetUp_Backup_File_ErrorMessage";
constexpr long kCameraRefusedBlob = 8195;  // 0x2003
constexpr long kFormatRefused = -1;        // the format check's answer for a blob that must not be loaded
}  // namespace settingsbackup

// Reads the settings under the camera session's backup lock (kind 7) with the camera in PC priority and writes
// them to path in one piece (a new file renamed into place). The alert key, or empty.
std::string RunSettingsBackup(SettingsTransferCamera& camera, const std::string& path);
// Reads path, checks it with the camera session's format check and sends it to the camera. The alert key, or
// empty.
std::string RunSettingsRestore(SettingsTransferCamera& camera, const std::string& path);
