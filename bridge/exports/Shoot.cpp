// The shooting export: one still picture with the release codes the camera offers, in computer priority and,
// for a camera in continuous AF, in single AF for the shot. The picture itself arrives through ReadImage, which
// also gives the host's priority back and restarts an interrupted live view.
#include <array>
#include <cstring>

#include "core/BridgeGlobals.h"
#include "core/CameraOperations.h"
#include "platform/DebugLog.h"
#include "ravel/RavelAPI.h"

namespace {

constexpr long kPriorityCamera = 1;
constexpr long kPriorityComputer = 2;
constexpr long kReleaseLetGo = 4;       // lets a half press go
constexpr long kReleaseListRoom = 512;  // entries of the release-code list
constexpr long kFocusModeTimeoutMs = 500;
constexpr unsigned long kFocusRetryPauseMs = 100;

// The codes of the camera's release list that the shot uses: the smallest of each group, 0 when none.
struct ReleaseCodes {
    long oneStep = 0;            // 0x1xx: half and full press in one
    long halfPress = 0;          // 0x2xx
    long fullPress = 0;          // 0x3xx: the second stage after a half press
    bool otherWithBit4 = false;  // a code outside the groups has bit 0x4: the camera lets the half press go itself
};

void keepSmallest(long& slot, long code)
{
    if (slot == 0 || code < slot)
        slot = code;
}

ReleaseCodes groupReleaseCodes(const long* list, long count)
{
    ReleaseCodes codes;
    for (long i = 0; i < count; ++i) {
        const long code = list[i];
        switch (code & ~0xFFL) {
        case 0x100: keepSmallest(codes.oneStep, code); break;
        case 0x200: keepSmallest(codes.halfPress, code); break;
        case 0x300: keepSmallest(codes.fullPress, code); break;
        default:
            if (code & 0x4)
                codes.otherWithBit4 = true;
        }
    }
    return codes;
}

// The camera's release list, two calls: the count, then the list. False when it cannot be read or is empty.
bool readReleaseCodes(_RAVEL_INFO* info, CKorvSDK* sdk, ReleaseCodes* codes)
{
    long count = 0;
    if (sdk->RSDK_CapRelease(info->hCamera, &count, nullptr) != 0 || count < 1 || count >= kReleaseListRoom)
        return false;
    std::array<long, kReleaseListRoom> list{};
    count = kReleaseListRoom;  // the list's room; the camera may report fewer entries than before
    if (sdk->RSDK_CapRelease(info->hCamera, &count, list.data()) != 0 || count < 1)
        return false;
    if (count > kReleaseListRoom)
        count = kReleaseListRoom;
    *codes = groupReleaseCodes(list.data(), count);
    return true;
}

int mappedFailure(_RAVEL_INFO* info, const char* line)
{
    long apiCode = 0;
    const long error = LastErrorNumber(info, &apiCode);
    debugmsg("%s lAPICode=[0x%08x] lErrCode=[0x%08x]", line, static_cast<unsigned>(apiCode),
             static_cast<unsigned>(error));
    return FailureResult(error);
}

// One release through the table's release slot (the bridge's wrapper), with the shot option cleared first. 0, or
// the mapped error with line logged. A failure of the wrapper's own (its image did not come in time, the host
// shuts down) carries no error number of the SDK: the last one recorded belongs to an earlier call.
int release(_RAVEL_INFO* info, CKorvSDK* sdk, long mode, long* shotOption, const char* line)
{
    long afStatus = 0;
    *shotOption = 0;
    const long result = sdk->RSDK_Release(info->hCamera, mode, shotOption, &afStatus);
    if (result == 0)
        return RAVEL_OK;
    if (result == RSDK_ERR_TIMEOUT || ReleaseFailureIsWrappers()) {
        debugmsg("%s result=[0x%08lx]", line, static_cast<unsigned long>(result));
        return RAVEL_ERR_SDK;
    }
    return mappedFailure(info, line);
}

bool isModel(_RAVEL_INFO* info, const char* model)
{
    SectionLock lock(cs_cameraDeviceInfo);
    return std::strncmp(info->sDeviceInfo.strModelName, model, sizeof info->sDeviceInfo.strModelName) == 0;
}

void stopLiveViewForShot(_RAVEL_INFO* info)
{
    if (!info->boLiveView)
        return;
    setPropOfCamera(info, RSDK_API_LIVEVIEW_STOP, 0);
    info->boRestartLiveView = true;
    if (!isModel(info, "Q-M1") && !info->boCommonModel && info->lThroughImageZoom != 1)
        setPropOfCamera(info, RSDK_API_THROUGH_IMAGE_ZOOM_SET, 1, 1L);
}

// The releases themselves, once priority and focus are set.
int releaseShot(_RAVEL_INFO* info, CKorvSDK* sdk)
{
    ReleaseCodes codes;
    if (!readReleaseCodes(info, sdk, &codes) || codes.oneStep == 0)
        return RAVEL_ERR_SDK;
    long shotOption = 0;
    if (codes.halfPress != 0 && codes.fullPress != 0) {
        int result = release(info, sdk, codes.halfPress, &shotOption, "  rvlShoot:m_pfnRelease with S1ON error");
        if (result != RAVEL_OK)
            return result;
        result = release(info, sdk, codes.fullPress, &shotOption, "  rvlShoot:m_pfnRelease with S2 error");
        if (result != RAVEL_OK) {
            long ignored = 0;
            const int letGo = release(info, sdk, kReleaseLetGo, &ignored, "  rvlShoot:m_pfnRelease with S2 error");
            return letGo != RAVEL_OK ? letGo : result;
        }
        if (codes.fullPress == 0x304 && shotOption == 0)
            return RAVEL_ERR_SDK;
        if (!codes.otherWithBit4) {
            long ignored = 0;
            return release(info, sdk, kReleaseLetGo, &ignored, "  rvlShoot:m_pfnRelease with S2 error");
        }
        return RAVEL_OK;
    }
    const int result = release(info, sdk, codes.oneStep, &shotOption, "  rvlShoot:m_pfnRelease error");
    if (result != RAVEL_OK)
        return result;
    return codes.oneStep == 0x104 && shotOption == 0 ? RAVEL_ERR_SDK : RAVEL_OK;
}

int shootLocked(_RAVEL_INFO* info, CKorvSDK* sdk)
{
    stopLiveViewForShot(info);

    long mode = 0;
    if (sdk->RSDK_GetPriorityMode(info->hCamera, &mode) != 0)
        return mappedFailure(info, "  m_pfnGetPriorityMode error");
    if (mode == kPriorityCamera && sdk->RSDK_SetPriorityMode(info->hCamera, kPriorityComputer) != 0)
        return mappedFailure(info, "  rvlShoot:m_pfnSetPriorityMode error");

    long focus = 0;
    if (!GetFocusMode(info, &focus))
        return mappedFailure(info, "  rvlShoot:m_pfnGetProp error");
    const bool continuousAf = focus == RAVEL_FOCUS_AF_C;
    if (continuousAf) {
        long error = 0;
        if (RetrySetFocusMode(info, RAVEL_FOCUS_AF_S, kFocusModeTimeoutMs, &error) != 0)
            return FailureResult(error);
        debugmsg("  rvlShoot:m_pfnSetProp SetFocusMode AF-S");
    }

    const int result = releaseShot(info, sdk);

    if (continuousAf) {
        long error = 0;
        if (RetrySetFocusMode(info, RAVEL_FOCUS_AF_C, kFocusModeTimeoutMs, &error) == 0)
            debugmsg("  rvlShoot:m_pfnSetProp SetFocusMode AF-C");
    }
    return result;
}

bool cameraOpen(_RAVEL_INFO* info)
{
    SectionLock lock(cs_boOpen);
    return info->boOpen;
}

}  // namespace

extern "C" RAVEL_EXPORT int Shoot(_RAVEL_INFO** handle)
{
    _RAVEL_INFO* info = handle ? *handle : nullptr;
    if (!info || !info->pKorvSDK)
        return RAVEL_ERR_NO_HANDLE;
    CKorvSDK* sdk = info->pKorvSDK;
    KorvSDKLock lock(sdk);
    if (!cameraOpen(info))
        return RAVEL_ERR_NO_HANDLE;
    return shootLocked(info, sdk);
}

bool GetFocusMode(_RAVEL_INFO* info, long* focusMode)
{
    return getPropOfCamera(info, RSDK_API_FOCUS_MODE_GET, 1, focusMode) == 0;
}

long RetrySetFocusMode(_RAVEL_INFO* info, long focusMode, long timeoutMs, long* errorNumber)
{
    return RetryWhileBusy(
        info, timeoutMs, kFocusRetryPauseMs, errorNumber,
        [&] { return setPropOfCamera(info, RSDK_API_FOCUS_MODE_SET, 1, focusMode); },
        [](long apiCode, long error) {
            debugmsg("  SetFocusMode error lAPICode=[0x%08x] lErrCode=[0x%08x]", static_cast<unsigned>(apiCode),
                     static_cast<unsigned>(error));
        });
}
