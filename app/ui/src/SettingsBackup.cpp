/*
 * Copies a camera's settings to a file and back. Both transfers put the camera into PC priority,
 * wait half a second, move the data and give priority back to the camera before they report. The
 * answer is the text of the error to show, empty on success, so callers have nothing else to test.
 */
#include "ui/SettingsBackup.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <QFile>
#include <QSaveFile>

#include "props/PropValueCodes.h"

namespace {

constexpr long kPriorityTimeoutMs = 500;

// The camera takes its time to settle into PC priority before it hands its settings over.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }

// QSaveFile writes beside the target and replaces it on commit, so a failed write leaves an
// earlier backup as it was.
bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

std::string BackupFileName(const std::string& manufacturer, const std::string& model, const std::tm& local)
{
    char name[600];
    // tm counts years from 1900 and months from 0. snprintf cuts the name at 599 bytes.
    std::snprintf(name, sizeof name, "%s_%s_%04d%2d%2d_%2d%02d.dat", manufacturer.c_str(), model.c_str(),
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    return name;
}

std::string RunSettingsBackup(SettingsTransferCamera& camera, const std::string& path)
{
    camera.SetForceMode(true, kForceModeTimeoutMs);
    camera.SetAppCameraPriorityMode(kPriorityPC, kPriorityTimeoutMs);
    settle();

    std::vector<std::uint8_t> settings;
    camera.EnterCriticalSectionForBackup(kBackupLockEverything);
    long size = 0;
    // The first call, with no buffer, asks only for the size; the second fills the buffer. If it
    // reports less, the rest is cut off: size 100 and filled 80 leave 80 bytes.
    if (camera.GetBackupSettings(nullptr, &size, 0) == 0 && size > 0) {
        settings.assign(static_cast<std::size_t>(size), 0);
        long filled = size;
        if (camera.GetBackupSettings(settings.data(), &filled, 0) != 0)
            settings.clear();
        else if (filled > 0 && filled < size)
            settings.resize(static_cast<std::size_t>(filled));
    }
    // Lock and priority are given back on success and failure alike, before the file is written.
    camera.LeaveCriticalSectionForBackup(kBackupLockEverything);
    camera.SetAppCameraPriorityMode(kPriorityCamera, kPriorityTimeoutMs);

    if (settings.empty() || !writeWhole(path, settings))
        return settingsbackup::kSaveError;
    return {};
}

std::string RunSettingsRestore(SettingsTransferCamera& camera, const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return settingsbackup::kLoadError;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return settingsbackup::kLoadError;
    const auto* blob = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    // The file is judged before the camera is touched, so a refused one changes no camera state.
    if (camera.CheckSettingsFormat(blob, static_cast<std::uint64_t>(bytes.size())) == settingsbackup::kFormatRefused)
        return settingsbackup::kFileError;

    camera.SetForceMode(true, kForceModeTimeoutMs);
    camera.SetAppCameraPriorityMode(kPriorityPC, kPriorityTimeoutMs);
    settle();
    std::string alert;
    long error = 0;
    if (camera.SetBackupSettings(blob, static_cast<long>(bytes.size()), 0, &error) != 0)
        alert = error == settingsbackup::kCameraRefusedBlob ? settingsbackup::kFileError : settingsbackup::kLoadError;
    camera.SetAppCameraPriorityMode(kPriorityCamera, kPriorityTimeoutMs);
    return alert;
}
