// The service's side of saving: the settings, the events and the stop signal for the saving loop, and the
// thumbnail announced once a file is saved.
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "files/UnfinishedPictures.h"
#include "host/Log.h"
#include "notify/NotifyCodes.h"
#include "platform/DebugLog.h"
#include "platform/Events.h"
#include "platform/Handles.h"
#include "platform/TextFields.h"
#include "ravel/RavelProperty.h"
#include "session/CameraDataRef.h"
#include "tether/CImageCaptureTetherService.h"

namespace {

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Hands the picture's fields to m_saver and announces the picture only when that returned 0. On
// any other result the caller gets -1, image->savedPath keeps its old value and nothing is
// announced.
int CImageCaptureTetherService::SaveImage(CCameraData* image, const std::string& cameraFileName, std::string& key,
                                          std::string& savedPath, const std::string& ownName,
                                          const std::string& folderName)
{
    ReceivedPicture picture;
    picture.data = image->GetData();
    picture.size = image->GetSize();
    picture.format = image->format;
    picture.flagged = image->makerNoteFlag != 0;
    picture.captureDate = image->dateTimeOriginal;
    if (m_saver.SaveImage(picture, cameraFileName, key, savedPath, ownName, folderName) != 0)
        return -1;
    // Must come before the announcement, because AnnounceThumbnail copies this path onto the
    // thumbnail it extracts.
    image->savedPath = savedPath;
    AnnounceThumbnail(image);
    return 0;
}

// Without a property interface the caller gets SaveSettings as constructed. Otherwise the record
// starts as zero bytes, so a field that ReadProperty leaves unwritten is read as zero.
SaveSettings CImageCaptureTetherService::ReadSaveSettings()
{
    SaveSettings settings;
    auto record = std::make_unique<_RAVEL_PROPERTY>();
    std::memset(record.get(), 0, sizeof *record);
    if (!m_pPropertyIF)
        return settings;
    m_pPropertyIF->ReadProperty(record.get());
    settings.folderSync = record->bFolderSync;
    settings.storageSavePath = platform::fieldText(record->ptchStorageSavePath);
    settings.jpegAppPath = platform::fieldText(record->ptchJPEGAppPath);
    settings.heifAppPath = platform::fieldText(record->ptchHEIFAppPath);
    settings.rawAppPath = platform::fieldText(record->ptchRAWAppPath);
    settings.jpegAppOption = platform::fieldText(record->ptchJPEGAppOption);
    settings.rawAppOption = platform::fieldText(record->ptchRAWAppOption);
    return settings;
}

// A folder from the settings wins. Otherwise the bridge is asked for its default folder, with 1 as
// the second argument where EnsureDefaultFolder and RecoveryFolder pass 0. With no camera or no
// bridge the result is empty.
std::string CImageCaptureTetherService::NumberingFolder(const SaveSettings& settings)
{
    if (!settings.storageSavePath.empty())
        return settings.storageSavePath;
    char folder[kFolderBuffer] = {};
    if (m_pCamera && m_pCamera->m_pRavel)
        m_pCamera->m_pRavel->GetDefaultFolder(folder, 1);
    return folder;
}

// Does nothing while g_strDefaultFolder still names a directory. Otherwise it asks the bridge for
// the folder, creates it and remembers the name. mkdir makes only the last part of the path, so
// the parent has to exist. Its result is not needed here, since the next call tests the directory
// again and retries.
void CImageCaptureTetherService::EnsureDefaultFolder()
{
    if (isDirectory(g_strDefaultFolder) || !m_pCamera || !m_pCamera->m_pRavel)
        return;
    char folder[kFolderBuffer] = {};
    m_pCamera->m_pRavel->GetDefaultFolder(folder, 0);
    if (folder[0])
        mkdir(folder, 0755);
    g_strDefaultFolder = folder;
}

long CImageCaptureTetherService::SendSaveEvent(long code)
{
    return m_pCamera ? m_pCamera->SendCallbackMessage(code) : 0;
}

// An interruptible pause: it returns true as soon as m_hStopEvent is signalled and false once the
// time has run out, so a loop can wait here and still stop quickly.
bool CImageCaptureTetherService::WaitForStop(unsigned long milliseconds)
{
    return WaitForSingleObject(m_hStopEvent, milliseconds) == WAIT_OBJECT_0;
}

std::string CImageCaptureTetherService::RecoveryFolder()
{
    char folder[kFolderBuffer] = {};
    if (m_pCamera && m_pCamera->m_pRavel)
        m_pCamera->m_pRavel->GetDefaultFolder(folder, 0);
    const std::string recovery = RecoveredPicturesFolder(folder);
    if (!recovery.empty() && !isDirectory(recovery))
        mkdir(recovery.c_str(), 0755);
    // Tested again after mkdir, so that a failed creation, or a plain file of that name, gives an
    // empty string instead of an unusable path.
    return isDirectory(recovery) ? recovery : std::string();
}

// Reports what became of each picture left over from an earlier run. Only a picture kept in part
// sets m_announceRecovered; the other outcomes are just logged.
void CImageCaptureTetherService::FinishUnfinishedSaves()
{
    using Outcome = UnfinishedPicture::Outcome;
    for (const UnfinishedPicture& picture : FinishUnfinishedPictures(RecoveryFolder())) {
        // Converted because %llu needs exactly unsigned long long, whatever integer type the
        // fields have.
        const auto bytes = static_cast<unsigned long long>(picture.bytes);
        const auto size = static_cast<unsigned long long>(picture.size);
        switch (picture.outcome) {
        case Outcome::Published:
            host::log("a picture an earlier run had not finished saving is saved as %s", picture.path.c_str());
            break;
        case Outcome::KeptPart:
            host::log("%llu of the %llu bytes of a picture an earlier run had not finished saving were kept in %s",
                      bytes, size, picture.path.c_str());
            m_announceRecovered = true;
            break;
        case Outcome::Removed:
            host::log("removed the empty file %s of a picture an earlier run had begun to save", picture.path.c_str());
            break;
        case Outcome::Left:
            host::log("the file %s of a picture an earlier run had not finished saving (%llu of %llu bytes) could not "
                      "be moved; it is tried again at the next start",
                      picture.path.c_str(), bytes, size);
            break;
        }
        debugmsg("unfinished save [%s] outcome=[%d] bytes=[%llu/%llu]", picture.path.c_str(),
                 static_cast<int>(picture.outcome), bytes, size);
    }
}

// Needs a non-null m_pCamera. The pointer is cleared before Release, so m_pAnnouncedImage never
// refers to an image whose last reference this call has just given up.
void CImageCaptureTetherService::ReleaseAnnouncedImage()
{
    if (CCameraData* held = m_pCamera->m_pAnnouncedImage) {
        m_pCamera->m_pAnnouncedImage = nullptr;
        held->Release();
    }
}

// Makes the image reachable through m_pAnnouncedImage for the duration of the callback only. The
// reference taken here keeps it alive meanwhile; a listener that wants the picture afterwards must
// copy what it needs or take its own reference.
void CImageCaptureTetherService::Announce(CCameraData* image)
{
    ReleaseAnnouncedImage();
    image->AddRef();
    m_pCamera->m_pAnnouncedImage = image;
    debugmsg("SendCallbackMessage start");
    m_pCamera->SendCallbackMessage(NOTIFY_IMAGE_CAPTURED);
    debugmsg("SendCallbackMessage end");
    ReleaseAnnouncedImage();
}

// For RAW and HEIF this announces the JPEG embedded in the picture. Other formats, a missing
// bridge or a failed extraction fall through to announcing the picture itself, so a saved file is
// announced either way.
void CImageCaptureTetherService::AnnounceThumbnail(CCameraData* image)
{
    ReleaseAnnouncedImage();
    IRavel* ravel = m_pCamera->m_pRavel;
    const bool embedded = image->format == IMAGE_FORMAT_RAW || image->format == IMAGE_FORMAT_HEIF;
    long size = 0;
    if (ravel && embedded) {
        // Called twice: with a null buffer to learn the size, then with a buffer of that size to
        // fill.
        auto extract = [&](unsigned char* out, long* outSize) {
            const long bytes = static_cast<long>(image->GetSize());
            return image->format == IMAGE_FORMAT_RAW ? ravel->GetRawInJpeg(image->GetData(), bytes, out, outSize)
                                                     : ravel->GetHeifInJpeg(image->GetData(), bytes, out, outSize);
        };
        // The embedded JPEG lies inside the picture, so it is never larger than the picture.
        if (extract(nullptr, &size) == 0 && size >= 1 && static_cast<std::uint64_t>(size) <= image->GetSize()) {
            std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[static_cast<std::size_t>(size)]);
            long copied = size;
            // copied goes in as the buffer size and is checked on return, so that a count outside
            // 1 to size is never used as the thumbnail's length.
            if (extract(bytes.get(), &copied) == 0 && copied >= 1 && copied <= size) {
                const CameraDataRef thumbnail = CameraDataRef::Adopt(new CCameraData());
                // release() ends the unique_ptr's ownership, so from here the buffer belongs to
                // the thumbnail. The length passed is copied, which may be smaller than the size
                // first reported.
                thumbnail->SetData(bytes.release(), static_cast<std::uint64_t>(copied), 0, image->kind, true);
                thumbnail->savedPath = image->savedPath;
                Announce(thumbnail.get());
                return;
            }
        }
    }
    Announce(image);
}
