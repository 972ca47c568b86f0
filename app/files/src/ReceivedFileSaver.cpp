#include "files/ReceivedFileSaver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/CameraNames.h"
#include "files/EmergencyFolders.h"
#include "files/LinkedApplication.h"
#include "files/ReceivedFileNaming.h"
#include "files/ReceivedFileWriter.h"
#include "host/Log.h"
#include "platform/DebugLog.h"
#include "platform/PathUtils.h"
#include "platform/UniqueFd.h"
#include "ravel/RavelTypes.h"

namespace {

constexpr unsigned long kRetryMilliseconds = 500;
// A name found taken between naming and publishing is named again at once this many times in a row; after that
// the try counts as failed.
constexpr int kNameTakenRetries = 3;
// Names tried in a recovery folder: name, name(1), ... name(kRecoveryNames - 1).
constexpr int kRecoveryNames = 10000;

// Whether name is a real folder inside the open folder dirFd, never a link to one.
bool isOwnSubfolder(int dirFd, const std::string& name)
{
    const platform::UniqueFd fd(openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return bool(fd);
}

// The folder the file goes into: with folder synchronisation the camera's folder inside the destination, created
// when missing; the destination itself when the camera gives no usable folder name, the name is taken by a link
// or a file, or the folder cannot be created.
std::string destinationFor(const std::string& folder, const SaveSettings& settings, const std::string& folderName)
{
    if (!settings.folderSync || folderName.empty())
        return folder;
    const auto safe = SafeCameraName(folderName);
    if (!safe) {
        debugmsg("SaveImage camera folder name refused [%s]", folderName.c_str());
        return folder;
    }
    platform::UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return folder;
    if (mkdirat(dir.get(), safe->c_str(), 0755) != 0 && errno != EEXIST)
        return folder;
    const bool own = isOwnSubfolder(dir.get(), *safe);
    dir.reset();
    if (!own) {
        debugmsg("SaveImage camera folder is not a folder of its own [%s]", safe->c_str());
        return folder;
    }
    std::string subfolder = folder;
    AppendPath(subfolder, *safe);
    return subfolder;
}

// The camera's own name when the file may keep it: a plain name that is not one of our temporary names.
std::optional<std::string> usableOwnName(const std::string& ownName)
{
    if (ownName.empty())
        return std::nullopt;
    auto safe = SafeCameraName(ownName);
    if (safe && IsTemporaryName(*safe))
        safe.reset();
    if (!safe)
        debugmsg("SaveImage camera file name refused [%s]", ownName.c_str());
    return safe;
}

}  // namespace

std::string RecoveredPicturesFolder(const std::string& defaultFolder)
{
    if (defaultFolder.empty())
        return {};
    std::string folder = defaultFolder;
    AppendPath(folder, "Recovered");
    return folder;
}

ReceivedFileSaver::TryResult ReceivedFileSaver::tryOnce(const ReceivedPicture& picture, const std::string& folder,
                                                        const SaveSettings& settings, const std::string& cameraBaseName,
                                                        std::string& key, std::string& savedPath,
                                                        const std::string& ownName, const std::string& folderName)
{
    std::string destination = destinationFor(folder, settings, folderName);
    const auto safeOwnName = usableOwnName(ownName);
    if (safeOwnName)
        key = *safeOwnName;
    else
        key = MakeSaveFileName(m_record, m_host.NumberingFolder(settings), destination, key, cameraBaseName,
                               picture.captureDate, picture.flagged);
    if (key.empty() || destination.empty())
        return TryResult::NamingFailed;
    if (picture.flagged)
        MakeUniqueFileName(destination, key);
    else
        MakeUniqueFileName(m_record, destination, key, cameraBaseName, picture.captureDate);

    savedPath = destination;
    const std::string temporary = TemporaryPathFor(savedPath, picture.format == IMAGE_FORMAT_HEIF);
    debugmsg("file write = [%s] size=[%llu]", temporary.c_str(), static_cast<unsigned long long>(picture.size));
    switch (WriteReceivedFile(savedPath, picture.data, picture.size, picture.format == IMAGE_FORMAT_HEIF,
                              m_host.RecoveryFolder())) {
    case WriteOutcome::Saved: return TryResult::Saved;
    case WriteOutcome::OpenFailed: return TryResult::NamingFailed;
    case WriteOutcome::NameTaken: return TryResult::NameTaken;
    case WriteOutcome::WriteFailed: break;
    }
    return TryResult::WritingFailed;
}

int ReceivedFileSaver::SaveImage(const ReceivedPicture& picture, const std::string& cameraFileName, std::string& key,
                                 std::string& savedPath, const std::string& ownName, const std::string& folderName)
{
    const std::string cameraBaseName = GetFileNameWithRemoveExt(cameraFileName);
    m_host.EnsureDefaultFolder();
    SaveSettings settings = m_host.ReadSaveSettings();
    m_host.SendSaveEvent(SAVE_EVENT_STARTED);

    const std::string givenKey = key;
    int namesTaken = 0;
    for (;;) {
        key = givenKey;
        const TryResult result = tryOnce(picture, settings.storageSavePath, settings, cameraBaseName, key, savedPath,
                                         ownName, folderName);
        if (result == TryResult::Saved)
            break;
        if (result == TryResult::NameTaken && ++namesTaken <= kNameTakenRetries)
            continue;
        namesTaken = 0;
        if (result != TryResult::WritingFailed)
            m_record.ClearPairRecord();
        // The user is asked once; the retries go on while the request is open, in the folder of the settings,
        // which the answer changes.
        m_request.Open();
        if (m_host.WaitForStop(kRetryMilliseconds))
            return keepForRecovery(picture, cameraFileName, givenKey, ownName, savedPath);
        settings = m_host.ReadSaveSettings();
    }
    // The folder takes files again: an open request needs no answer any more.
    m_request.Withdraw();

    LaunchLinkedApplicationFor(settings, picture.format, savedPath);
    m_host.SendSaveEvent(SAVE_EVENT_ENDED);
    return 0;
}

int ReceivedFileSaver::keepForRecovery(const ReceivedPicture& picture, const std::string& cameraFileName,
                                       const std::string& key, const std::string& ownName, std::string& savedPath)
{
    // The camera has deleted the picture once all its bytes arrived: these bytes are its only copy.
    savedPath.clear();
    std::string name = usableOwnName(ownName).value_or(std::string());
    for (const std::string* other : {&cameraFileName, &key})
        if (name.empty() && SafeCameraName(*other) && !IsTemporaryName(*other))
            name = *other;
    if (name.empty()) {
        host::log("a picture of %llu bytes could not be saved before the service stopped and is lost",
                  static_cast<unsigned long long>(picture.size));
        return -1;
    }
    const std::string recovery = m_host.RecoveryFolder();
    if (!recovery.empty() && keepIn(recovery, name, picture, recovery, savedPath)) {
        host::log("a picture that could not be saved before the service stopped was kept in %s", savedPath.c_str());
        debugmsg("SaveImage kept the picture in the recovery folder [%s]", savedPath.c_str());
        if (!m_recoveryAnnounced.exchange(true))
            m_host.SendSaveEvent(SAVE_EVENT_PICTURES_RECOVERED);
        return -1;
    }
    // The save folder and the recovery folder are on one full file system, say: another of the user's takes it.
    for (const std::string& folder : EmergencyRecoveryFolders()) {
        if (keepIn(folder, name, picture, recovery, savedPath)) {
            host::log("a picture that could not be saved before the service stopped, nor kept in %s, was kept in %s",
                      recovery.empty() ? "the recovery folder" : recovery.c_str(), savedPath.c_str());
            debugmsg("SaveImage kept the picture outside the recovery folder [%s]", savedPath.c_str());
            return -1;
        }
    }
    host::log("a picture of %llu bytes could not be saved before the service stopped, nor kept in %s or another "
              "folder of the user's, and is lost",
              static_cast<unsigned long long>(picture.size),
              recovery.empty() ? "the recovery folder" : recovery.c_str());
    return -1;
}

bool ReceivedFileSaver::keepIn(const std::string& folder, const std::string& name, const ReceivedPicture& picture,
                               const std::string& noteFolder, std::string& savedPath)
{
    for (int n = 0; n < kRecoveryNames; ++n) {
        std::string path = folder;
        AppendPath(path, NumberedFileName(name, n));
        const WriteOutcome outcome = WriteReceivedFile(path, picture.data, picture.size,
                                                       picture.format == IMAGE_FORMAT_HEIF, noteFolder);
        if (outcome == WriteOutcome::NameTaken)
            continue;
        if (outcome != WriteOutcome::Saved)
            return false;
        savedPath = path;
        return true;
    }
    return false;
}

bool ReceivedFileSaver::LaunchLinkedApplicationFor(const SaveSettings& settings, unsigned format,
                                                   const std::string& savedPath)
{
    const bool heif = format == IMAGE_FORMAT_HEIF, raw = format == IMAGE_FORMAT_RAW;
    const char* kind = heif ? "HEIF" : raw ? "RAW" : "JPEG";
    const std::string& appPath = heif ? settings.heifAppPath : raw ? settings.rawAppPath : settings.jpegAppPath;
    const std::string options = heif ? std::string() : raw ? settings.rawAppOption : settings.jpegAppOption;
    if (appPath.empty())
        return false;
    if (options.empty())
        debugmsg("%s File App Task Launch [%s %s]", kind, appPath.c_str(), savedPath.c_str());
    else
        debugmsg("%s File App Task Launch [%s %s %s]", kind, appPath.c_str(), options.c_str(), savedPath.c_str());
    if (LaunchLinkedApplication(appPath, LinkedApplicationArguments(options, savedPath)) > 0)
        return true;
    debugmsg("%s File App Task Launch Exception [%s %s]", kind, appPath.c_str(), savedPath.c_str());
    return false;
}
