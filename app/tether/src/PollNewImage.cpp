// One pass of image transfer: the quick preview, the picture, and the other file of a RAW and JPEG pair.
#include <string>

#include "files/ReceivedFileKind.h"
#include "files/ReceivedFileNaming.h"
#include "platform/DebugLog.h"
#include "platform/PathUtils.h"
#include "platform/RefHolder.h"
#include "ravel/RavelTypes.h"
#include "session/CameraDataRef.h"
#include "tether/CImageCaptureTetherService.h"
#include "tether/ImageSaveRecord.h"

namespace {

constexpr std::size_t kNameBuffer = 272;

// The names the camera session reports for one picture.
struct ReadNames {
    char fileName[kNameBuffer] = {};
    char ownName[kNameBuffer] = {};
    char folder[kNameBuffer] = {};
};

// Clears the reading flag on every way out of the poll.
class ReadingImage {
public:
    explicit ReadingImage(DeviceTracker& devices) : m_devices(devices) { m_devices.BeginReadingImage(); }
    ~ReadingImage() { m_devices.EndReadingImage(); }
    ReadingImage(const ReadingImage&) = delete;
    ReadingImage& operator=(const ReadingImage&) = delete;

private:
    DeviceTracker& m_devices;
};

// The key of a picture; one without the camera's name is named by the kind its bytes show.
std::string imageKey(const CCameraData* image, const ReadNames& names, bool second)
{
    return MakeImageKey(ReceivedFormatOfBytes(image->GetData(), image->GetSize()), names.fileName, second);
}

// The poll's record of a saved file; released when replaced and when the poll ends.
RefHolder<ImageSaveRecord> makeRecord(const std::string& savedPath, const ReadNames& names, const CCameraData* image)
{
    const char* name = names.ownName[0] ? names.ownName : names.fileName;
    return RefHolder<ImageSaveRecord>::Adopt(
        new ImageSaveRecord(savedPath, name, image->GetSize(), image->format == IMAGE_FORMAT_RAW));
}

}  // namespace

int CImageCaptureTetherService::PollNewImage()
{
    if (!m_pCamera)
        return 0;
    ReadingImage reading(m_devices);
    if (!m_devices.HasDevice())
        return 0;
    const long waiting = m_pCamera->CheckNewImage();
    if (waiting != 0)
        return waiting == RAVEL_ERR_SKIPPED ? -1 : 0;
    debugmsg("find new image!!");

    if (!(m_pCamera->m_pRavel && m_pCamera->m_pRavel->GetDummyShoot()) && CKVCamera::m_pRavelRSDKAPI) {
        long frames = 0, total = 0;
        if (CKVCamera::m_pRavelRSDKAPI->RVL_GetBufferCapacity(&frames, &total) == 0 && frames == 1) {
            debugmsg("read preview start");
            const CameraDataRef preview = CameraDataRef::Adopt(new CCameraData());
            if (m_pCamera->ReadPreview(preview.get()) == 0) {
                preview->isPreview = 1;
                Announce(preview.get());
            }
            debugmsg("read preview end");
        }
    }

    int rawShots = 0, otherShots = 0;
    ReadNames names;
    // Each picture is given back as soon as it is saved: the next one may be as large.
    CameraDataRef image = CameraDataRef::Adopt(new CCameraData());
    long read = m_pCamera->ReadImage(image.get(), names.fileName, names.ownName, names.folder);
    std::string shotBase = GetFileNameWithRemoveExt(names.fileName);
    if (read != 0)
        return read == RAVEL_ERR_SKIPPED ? -1 : 0;
    std::string savedPath;
    std::string key = imageKey(image.get(), names, false);
    if (SaveImage(image.get(), names.fileName, key, savedPath, names.ownName, names.folder) != 0) {
        debugmsg("failed save first image file.");
        return -1;
    }
    RefHolder<ImageSaveRecord> current = makeRecord(savedPath, names, image.get()), partner;
    bool currentIsRaw = image->format == IMAGE_FORMAT_RAW;
    ++(currentIsRaw ? rawShots : otherShots);
    image.reset();

    int result = 0;
    for (;;) {
        const long next = m_pCamera->CheckNextImage(currentIsRaw);
        if (next != 0) {
            if (next == RAVEL_ERR_SKIPPED)
                result = -1;
            break;
        }
        debugmsg("check next image found!!");
        names = ReadNames();
        image = CameraDataRef::Adopt(new CCameraData());
        read = m_pCamera->ReadImage(image.get(), names.fileName, names.ownName, names.folder);
        if (read != 0) {
            if (read == RAVEL_ERR_SKIPPED)
                result = -1;
            break;
        }
        const std::string base = GetFileNameWithRemoveExt(names.fileName);
        if (base == shotBase) {
            key = imageKey(image.get(), names, true);
            const int saved = SaveImage(image.get(), names.fileName, key, savedPath, names.ownName, names.folder);
            if (saved == 0)
                partner = makeRecord(savedPath, names, image.get());
            image.reset();
            if (saved != 0) {
                debugmsg("failed save second image file.");
                return -1;
            }
            break;  // the pair is complete
        }
        // The first file of another shot: saved as such, then its own partner is looked for.
        shotBase = base;
        key = imageKey(image.get(), names, false);
        current.reset();
        const int saved = SaveImage(image.get(), names.fileName, key, savedPath, names.ownName, names.folder);
        if (saved == 0)
            current = makeRecord(savedPath, names, image.get());
        currentIsRaw = image->format == IMAGE_FORMAT_RAW;
        image.reset();
        if (saved != 0) {
            debugmsg("failed save second image file.");
            return -1;
        }
        ++(currentIsRaw ? rawShots : otherShots);
    }
    return result < 0 ? result : rawShots + otherShots;
}
