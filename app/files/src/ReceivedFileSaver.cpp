#include "files/ReceivedFileSaver.h"

#include <sys/stat.h>

#include <cerrno>

#include "files/CameraNames.h"
#include "files/LinkedApplication.h"
#include "files/ReceivedFileNaming.h"
#include "files/ReceivedFileWriter.h"
#include "platform/DebugLog.h"
#include "platform/PathUtils.h"

namespace {

constexpr unsigned long kRetryMilliseconds = 500;
constexpr std::uint32_t kFolderRequestOutstanding = 2;
// A name found taken between naming and publishing is named again at once this many times in a row; after that
// the try counts as failed.
constexpr int kNameTakenRetries = 3;

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder the file goes into: with folder synchronisation the camera's folder inside the destination, created
// when missing; the destination itself when the camera gives no usable folder name or it cannot be created.
std::string destinationFor(const std::string& folder, const SaveSettings& settings, const std::string& folderName)
{
    if (!settings.folderSync || folderName.empty())
        return folder;
    const auto safe = SafeCameraName(folderName);
    if (!safe) {
        debugmsg("SaveImage camera folder name refused [%s]", folderName.c_str());
        return folder;
    }
    std::string subfolder = folder;
    AppendPath(subfolder, *safe);
    if (!isDirectory(subfolder) && mkdir(subfolder.c_str(), 0755) != 0 && errno != EEXIST)
        return folder;
    return isDirectory(subfolder) ? subfolder : folder;
}

} // namespace

ReceivedFileSaver::TryResult ReceivedFileSaver::tryOnce(const ReceivedPicture& picture, const std::string& folder,
                                                        const SaveSettings& settings,
                                                        const std::string& cameraBaseName, std::string& key,
                                                        std::string& savedPath, const std::string& ownName,
                                                        const std::string& folderName)
{
    std::string destination = destinationFor(folder, settings, folderName);
    const auto safeOwnName = ownName.empty() ? std::nullopt : SafeCameraName(ownName);
    if (!ownName.empty() && !safeOwnName)
        debugmsg("SaveImage camera file name refused [%s]", ownName.c_str());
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
    const std::string temporary = TemporaryPathFor(savedPath, picture.format == 2);
    debugmsg("file write = [%s] size=[%llu]", temporary.c_str(), static_cast<unsigned long long>(picture.size));
    switch (WriteReceivedFile(savedPath, picture.data, picture.size, picture.format == 2)) {
    case WriteOutcome::Saved:
        return TryResult::Saved;
    case WriteOutcome::OpenFailed:
        return TryResult::NamingFailed;
    case WriteOutcome::NameTaken:
        return TryResult::NameTaken;
    case WriteOutcome::WriteFailed:
        break;
    }
    return TryResult::WritingFailed;
}

int ReceivedFileSaver::SaveImage(const ReceivedPicture& picture, const std::string& cameraFileName,
                                 std::string& key, std::string& savedPath, const std::string& ownName,
                                 const std::string& folderName)
{
    const std::string cameraBaseName = GetFileNameWithRemoveExt(cameraFileName);
    m_host.EnsureDefaultFolder();
    SaveSettings settings = m_host.ReadSaveSettings();
    std::string folder = settings.storageSavePath;
    m_host.SendSaveEvent(SAVE_EVENT_STARTED);

    const std::string givenKey = key;
    int namesTaken = 0;
    for (;;) {
        key = givenKey;
        TryResult result = tryOnce(picture, folder, settings, cameraBaseName, key, savedPath, ownName, folderName);
        if (result == TryResult::Saved)
            break;
        if (result == TryResult::NameTaken && ++namesTaken <= kNameTakenRetries)
            continue;
        namesTaken = 0;
        if (result != TryResult::WritingFailed)
            m_record.ClearPairRecord();

        std::uint32_t idle = 0;
        long answer = 0;
        bool asked = false;
        if (m_nFolderRequestState.compare_exchange_strong(idle, kFolderRequestOutstanding)) {
            answer = m_host.SendSaveEvent(SAVE_EVENT_ASK_FOLDER);
            m_nFolderRequestState.store(0);
            asked = true;
        }
        settings = m_host.ReadSaveSettings();
        if (asked)
            folder = settings.storageSavePath;
        if (answer != 1 && m_host.IsStopping())
            return -1;
        if (m_host.WaitForStop(kRetryMilliseconds))
            return -1;
    }

    LaunchLinkedApplicationFor(settings, picture.format, savedPath);
    m_host.SendSaveEvent(SAVE_EVENT_ENDED);
    return 0;
}

bool ReceivedFileSaver::LaunchLinkedApplicationFor(const SaveSettings& settings, unsigned format,
                                                   const std::string& savedPath)
{
    const char* kind = format == 2 ? "HEIF" : format == 1 ? "RAW" : "JPEG";
    const std::string& appPath =
        format == 2 ? settings.heifAppPath : format == 1 ? settings.rawAppPath : settings.jpegAppPath;
    const std::string options = format == 2 ? std::string() : format == 1 ? settings.rawAppOption
                                                                          : settings.jpegAppOption;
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
