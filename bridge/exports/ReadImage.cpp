// The ReadImage export: the host's image thread collects each picture taken on the camera in two calls, the
// first describing the head of the SDK's image queue (or deleting it unread, or passing it over), the second
// transferring it with the camera's names. Both then keep the camera's priority mode and, after a shot, its live view
// as the host wants them.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/BridgeGlobals.h"
#include "core/CKorvSDK.h"
#include "core/ImageMetadata.h"
#include "core/ImageNames.h"
#include "core/ModelDependentCalls.h"
#include "platform/DebugLog.h"
#include "platform/Events.h"
#include "platform/TextFields.h"
#include "ravel/RavelAPI.h"
#include "session/SessionThread.h"
#include "settings/RavelSettings.h"

namespace {

constexpr long kKindRaw = 1;
constexpr long kKindLiveView = 4;
constexpr long kKindNoImage = 5;
constexpr long kKindJpeg = 7;
constexpr long kKindHeif = 0x12;
constexpr long kSkipCountMax = 2;
// Larger pictures are not taken: no host buffer is made for them.
constexpr std::int64_t kLargestImage = std::int64_t{2} << 30;

// The object's association byte as the source kind; -1 for a byte the camera does not use.
long sourceKindOf(long associationByte)
{
    switch (associationByte) {
    case 0x00: return 0;
    case 0x06: return 1;
    case 0x03: return 2;
    case 0x08: return 3;
    default: return -1;
    }
}

void refreshBufferCapacity(_RAVEL_INFO* info)
{
    long shootable = 0;
    long total = 0;
    if (info->pKorvSDK->RSDK_GetBufferCapacity(info->hCamera, &shootable, &total) != 0)
        return;
    info->lShootFrameNum = shootable;
    info->lTotalFrameNum = total;
    notifyHost(info, NOTIFY_BUFFER_CAPACITY);
}

// Puts the camera's priority mode back to the host's; true unless setting it failed.
bool restorePriorityMode(_RAVEL_INFO* info)
{
    CKorvSDK* sdk = info->pKorvSDK;
    std::unique_lock changing(info->priorityChange, std::try_to_lock);
    if (!changing.owns_lock())
        return true;  // the host is changing the mode: the next pass compares with the new one
    long mode = 0;
    long result = 0;
    {
        SectionLock close(cs_close);
        result = sdk->RSDK_GetPriorityMode(info->hCamera, &mode);
    }
    // A failed read says nothing about the mode: it is not taken as a difference.
    if (result != 0 || mode == info->lAppPriorityMode)
        return true;
    {
        SectionLock close(cs_close);
        result = sdk->RSDK_SetPriorityMode(info->hCamera, info->lAppPriorityMode);
    }
    if (result != 0)
        return false;
    notifyHost(info, NOTIFY_PRIORITY_RESTORED);
    return true;
}

void commonEnd(_RAVEL_INFO* info, bool secondCall)
{
    CKorvSDK* sdk = info->pKorvSDK;
    const bool liveView = info->boLiveView;
    const bool seamless = info->boLiveviewSeamlessSupport;
    if (!(liveView && info->boGetLiveviewDataSupport && sdk->boNetworkConnected))
        restorePriorityMode(info);
    if (info->boRestartLiveView && liveView) {
        refreshBufferCapacity(info);
        const long zoom = info->lThroughImageZoom;
        const bool forShooting = info->boRestartLiveviewForShooting;
        if (zoom >= 2 && !seamless && setPropOfCamera(info, RSDK_API_THROUGH_IMAGE_ZOOM_SET, 1, zoom) != 0)
            return;
        if (!seamless || forShooting) {
            if (setPropOfCamera(info, liveViewStartCode(info), 0) != 0)
                return;
            if (forShooting && !restorePriorityMode(info))
                return;
        }
        if (zoom >= 2 && forShooting)
            setPropOfCamera(info, RSDK_API_THROUGH_IMAGE_ZOOM_SET, 1, zoom);
        info->boRestartLiveView = false;
        info->boRestartLiveviewForShooting = false;
        return;
    }
    if (!info->boRestartLiveView && liveView && !seamless)
        return;
    if (secondCall) {
        SectionLock close(cs_close);
        refreshBufferCapacity(info);
    }
}

void readLiveViewFrame(_RAVEL_INFO* info, const RSDK_ImageInformation& description)
{
    const int next = info->nLiveViewIndex;
    const int half = info->lLiveViewSize[next] == 0 ? next : (next == 0 ? 1 : 0);
    if (info->pKorvSDK->RSDK_ReadImage(info->hCamera, info->liveViewBuffer[half], RAVEL_LIVEVIEW_BUFFER_SIZE) == 0)
        info->lLiveViewSize[half] = std::clamp<long>(description.lDataSize, 0,
                                                     static_cast<long>(RAVEL_LIVEVIEW_BUFFER_SIZE));
    notifyHost(info, NOTIFY_LIVEVIEW_FRAME);
}

// A still picture left the SDK's queue: one fewer ahead of a dummy shot's picture.
void leftQueue(_RAVEL_INFO* info)
{
    long queued = info->lDummyShootQueued;
    while (queued > 0 && !info->lDummyShootQueued.compare_exchange_weak(queued, queued - 1)) {
    }
}

// A picture the bridge does not take (a kind other than RAW, JPEG and HEIF, an origin the camera does not use, or
// too large) is passed over: the queue moves on to the pictures behind it and the object stays on the camera.
int passOver(_RAVEL_INFO* info, const RSDK_ImageInformation& description, unsigned long* size)
{
    debugmsg("  rvlReadImage:passed over format=[0x%lx] size=[%lld]", static_cast<unsigned long>(description.lFormat),
             static_cast<long long>(description.lDataSize));
    *size = 0;
    CKorvSDK* sdk = info->pKorvSDK;
    if (sdk->RSDK_PassOverImage && sdk->RSDK_PassOverImage(info->hCamera) == 0 && description.hImage >= 0 &&
        (static_cast<std::uint64_t>(description.hImage) & 0x80000000u) == 0)
        leftQueue(info);
    return RAVEL_OK;
}

int describeNextImage(_RAVEL_INFO* info, unsigned long* size, unsigned int* format, unsigned long* sourceKind)
{
    CKorvSDK* sdk = info->pKorvSDK;
    RSDK_ImageInformation description{};
    if (sdk->RSDK_ReadImageInfo(info->hCamera, &description) != 0)
        return RAVEL_OK;
    const long kind = description.lFormat & 0xFF;
    if (kind == kKindNoImage) {
        if (description.lFormat == kKindNoImage)
            *size = 0;
        return RAVEL_OK;
    }
    const long source = sourceKindOf((description.lFormat >> 8) & 0xFF);
    if (source < 0 || (description.lFormat & ~0xFFFFL) != 0)
        return passOver(info, description, size);
    unsigned int imageFormat = 0;
    switch (kind) {
    case kKindRaw: imageFormat = IMAGE_FORMAT_RAW; break;
    case kKindJpeg: imageFormat = IMAGE_FORMAT_JPEG; break;
    case kKindHeif: imageFormat = IMAGE_FORMAT_HEIF; break;
    case kKindLiveView:
        if (info->pfnNotifyProc)
            readLiveViewFrame(info, description);
        *size = 0;
        return RAVEL_OK;
    default: return passOver(info, description, size);
    }
    if (description.lDataSize > kLargestImage)
        return passOver(info, description, size);
    *size = static_cast<unsigned long>(std::max<std::int64_t>(description.lDataSize, 0));
    *format = imageFormat;
    *sourceKind = static_cast<unsigned long>(source);

    refreshBufferCapacity(info);
    // The session thread owns the state's copy of the settings; this call reads them into one of its own,
    // starting from that copy (taken under the settings lock, inside which the session thread updates it).
    _RAVEL_PROPERTY settings;
    {
        SectionLock file(g_CriticalSection);
        settings = info->sProperty;
    }
    ReadProperty(&settings);

    int result = RAVEL_OK;
    const bool heifTransferred = settings.boTransferJPEG && info->boTransferHEIFSupport;
    const bool transferred = imageFormat == IMAGE_FORMAT_RAW    ? settings.boTransferRAW
                             : imageFormat == IMAGE_FORMAT_JPEG ? settings.boTransferJPEG
                                                                : heifTransferred;
    if (transferred) {
        info->lSkipCountJPEG = 0;
        info->lSkipCountRAW = 0;
    } else if (sdk->RSDK_DeleteImage(info->hCamera) == 0) {
        leftQueue(info);
        long& counter = imageFormat == IMAGE_FORMAT_RAW ? info->lSkipCountRAW : info->lSkipCountJPEG;
        counter = std::min(counter + 1, kSkipCountMax);
        *size = 0;
        refreshBufferCapacity(info);
        result = RAVEL_ERR_SKIPPED;
    }
    if (info->pfnNotifyProc) {
        if (info->lSkipCountJPEG == 0 && info->lSkipCountRAW == 0 && info->boSkipReported)
            notifyHost(info, NOTIFY_TRANSFER_RESUMED);
        if (info->lSkipCountJPEG == kSkipCountMax || info->lSkipCountRAW == kSkipCountMax) {
            notifyHost(info, NOTIFY_IMAGES_SKIPPED);
            info->boSkipReported = true;
        }
    }
    return result;
}

int transferImage(_RAVEL_INFO* info, unsigned char* buffer, unsigned long* size, unsigned int format, char* fileName,
                  char* originalName, char* folderName, unsigned char* flag, char* dateTimeOriginal)
{
    const long read = info->pKorvSDK->RSDK_ReadImage(info->hCamera, buffer, *size);
    debugmsg("  rvlReadImage:m_pfnReadImage result=[%ld]", read);
    if (read != 0)
        return RAVEL_ERR_IMAGE;
    // The SDK has deleted the picture on the camera once every byte arrived: these bytes are its only copy. Names
    // that cannot be made from its metadata stay empty, and the host names the picture itself.
    const ImageMetadataResult names = readImageMetadata(buffer, *size, format, info->boUseSerialTag, originalName,
                                                        folderName, flag, dateTimeOriginal);
    if (names.result != 0)
        debugmsg("  rvlReadImage:metadata unreadable result=[%d]", names.result);
    int result = RAVEL_OK;
    if (fileName)
        platform::copyTextField(fileName, RAVEL_PATH_TEXT,
                                names.namesValid ? generatedFileName(names.shotCounter, format) : "");
    const bool queuedBeforeDummyShot = info->boDummyShoot && info->lDummyShootQueued > 0;
    if (queuedBeforeDummyShot)
        leftQueue(info);
    if (info->boDummyShoot && !queuedBeforeDummyShot) {
        // The image goes to the dummy-shoot waiter, not to the host.
        info->nDummyShootCounter = names.namesValid ? names.shotCounter : 0;
        info->boDummyShootHandedOff = names.namesValid;
        info->boDummyShoot = false;
        SetEvent(info->hDummyShootEvent);
        *size = 0;
        result = RAVEL_ERR_FAILED;
    } else if (info->boDummyShootHandedOff) {
        // The other file of the handed-off shot comes right behind it; any other picture ends the wait for it,
        // so that a later picture whose counter meets it again is not taken.
        const bool partner = names.namesValid && names.shotCounter == info->nDummyShootCounter;
        info->nDummyShootCounter = 0;
        info->boDummyShootHandedOff = false;
        if (partner) {
            *size = 0;
            result = RAVEL_ERR_FAILED;
        }
    }
    return result;
}

}  // namespace

extern "C" int ReadImage(_RAVEL_INFO** handle, unsigned char* buffer, unsigned long* size, unsigned int* format,
                         unsigned long* sourceKind, char* fileName, char* originalName, char* folderName,
                         unsigned char* flag, char* dateTimeOriginal)
{
    if (!handle || !*handle)
        return RAVEL_ERR_NO_HANDLE;
    _RAVEL_INFO* info = *handle;
    if (!info->pKorvSDK || !size)
        return RAVEL_ERR_FAILED;
    KorvSDKLock sdkLock(info->pKorvSDK);
    {
        SectionLock open(cs_boOpen);
        if (!info->boOpen)
            return RAVEL_ERR_FAILED;
    }
    if (!buffer) {
        unsigned int unusedFormat = 0;
        unsigned long unusedSource = 0;
        const int result = describeNextImage(info, size, format ? format : &unusedFormat,
                                             sourceKind ? sourceKind : &unusedSource);
        if (info->boAbortReadImage)
            return result;
        commonEnd(info, false);
        return result;
    }
    const int result = transferImage(info, buffer, size, format ? *format : unsigned{IMAGE_FORMAT_JPEG}, fileName,
                                     originalName, folderName, flag, dateTimeOriginal);
    commonEnd(info, true);
    return result;
}
