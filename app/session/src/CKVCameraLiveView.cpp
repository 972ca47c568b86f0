// Live view through the bridge, the through-image zoom, the live-view image size, the lens zoom and the camera
// clock, and a few pass-through reads of lens and camera data.
#include <cstring>

#include "BusyRetry.h"
#include "SectionGuard.h"
#include "platform/DebugLog.h"
#include "platform/TextFields.h"
#include "props/PropValueKeyLookups.h"
#include "sdk/RSDKApiCodes.h"
#include "session/CKVCamera.h"

namespace {

constexpr unsigned long kZoomBusyPauseMs = 200;
constexpr unsigned long kLensZoomBusyPauseMs = 200;
constexpr long kLensZoomBudgetMs = 5000;
// Stands in when StartLiveView is given a time-out of 0 on a model with the temporary PC priority
// mode; an explicit time-out is kept.
constexpr long kTempPCStartBudgetMs = 15000;
// The bridge's live-view start and stop are retried within their budget: a short pause between attempts keeps
// the camera from being flooded with requests.
constexpr unsigned long kLiveViewRetryPauseMs = 20;

}  // namespace

// Writes the zoom once and goes into the busy retry only if that fails. The start time is taken
// before the first attempt, so that attempt counts towards timeoutMs.
long CKVCamera::SetThroughImageZoom(long zoom, long timeoutMs, int fn, bool noRetry)
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    if (!sdk || !m_pRavel)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    auto call = [&] { return sdk->RVL_SetProp(RSDK_API_THROUGH_IMAGE_ZOOM_SET, 1, zoom); };
    if (call() != 0) {
        // Returning true from the last argument ends the retries. noRetry alone is not enough: on
        // a model without the error analysis support the write is still retried while busy.
        const bool analysing = noRetry && IsErrorAnalyseAddictionSupport();
        if (RetryWhileBusy(sdk, m_pRavel, call, timeoutMs, kZoomBusyPauseMs, start,
                           [analysing](long, auto&) { return analysing; }) != 0)
            return -1;
    }
    // Reached after a successful write only, so a failed one leaves the remembered zoom as it was.
    m_throughImageZoom = zoom;
    // A condition block whose camera read began before this write holds the zoom it replaced.
    ++m_zoomWrites;
    // On models with seamless live view the bridge is told of the new zoom just for function 3; on
    // the others it is told for every function.
    if (!IsLiveviewSeamlessSupport() || fn == 3)
        m_pRavel->SetThroughImageZoom(zoom);
    return 0;
}

// Wraps the zoom write in an optional live-view stop and an optional lock of the shooting
// controls. After the opening null check there is no early return, so a failed write still
// restarts and enables what was switched off; its code is returned at the end.
long CKVCamera::SetThroughImageZoomNotify(long zoom, bool stopLiveView, bool notify, long timeoutMs, int fn)
{
    if (!m_pRavel)
        return -1;
    if (notify) {
        m_pRavel->SetCanShoot(false);
        NotificationCallback(m_pRavel->GetCameraHandle(), NOTIFY_CONTROLS_DISABLE, this);
    }
    long r;
    if (stopLiveView) {
        // The function argument stands in the stop's time-out; callers that stop pass function 0, one attempt.
        StopLiveView(fn, 0);
        r = SetThroughImageZoom(zoom, timeoutMs, fn, false);
        // False solely for seamless live view with function 0. The mode is set after a failed zoom
        // write as well.
        const bool restart = !(IsLiveviewSeamlessSupport() && fn == 0);
        m_pRavel->SetAppLiveViewMode(true, restart);
    } else {
        r = SetThroughImageZoom(zoom, timeoutMs, fn, false);
    }
    if (notify) {
        m_pRavel->SetCanShoot(true);
        NotificationCallback(m_pRavel->GetCameraHandle(), NOTIFY_CONTROLS_ENABLE, this);
    }
    return r;
}

// Repeats the start until it succeeds or the time is used up, and returns the bridge's last code
// on failure.
long CKVCamera::StartLiveView(long timeoutMs, bool withMFAssist, int fn)
{
    long timeout = timeoutMs;
    if (timeout == 0 && IsTempPCPriorityModeSupport())
        timeout = kTempPCStartBudgetMs;
    debugmsg("CKVCamera::StartLiveView(timeout=%ld) start", timeout);
    if (!m_pRavel) {
        debugmsg("CKVCamera::StartLiveView() end lRet = [%ld]", -1L);
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const long r = m_pRavel->SetAppStartLiveView(withMFAssist, static_cast<RunningFunction>(fn));
        if (r == 0)
            break;
        // Tested after a failed attempt, so there is at least one attempt even with a time-out of
        // 0. The pause can carry the last one slightly past the limit: a failure at 4990 ms of
        // 5000 sleeps 20 ms and tries again near 5010.
        if (ElapsedMs(start) >= timeout) {
            debugmsg("CKVCamera::StartLiveView() end lRet = [%ld]", r);
            return r;
        }
        Sleep(kLiveViewRetryPauseMs);
    }
    // Skipped for seamless live view with function 0, and on models without the sports finder
    // mode. It follows a successful start, so a failed one leaves the monitored properties as they
    // were.
    if ((!IsLiveviewSeamlessSupport() || fn != 0) && IsSportsFinderModeSupport()) {
        SectionGuard lock(m_csMonitorProps);
        PromoteMonitorProperty(m_monitorProps, HashPropName("CropAreaFrameInfo"), 0);
        PromoteMonitorProperty(m_monitorProps, HashPropName("SportsFinderMode"), 0);
    }
    debugmsg("CKVCamera::StartLiveView() end lRet = [%ld]", 0L);
    return 0;
}

long CKVCamera::StopLiveView(long timeoutMs, int fn)
{
    debugmsg("CKVCamera::StopLiveView(timeout=%ld) start", timeoutMs);
    if (!m_pRavel) {
        debugmsg("CKVCamera::StopLiveView() end lRet = [%ld]", -1L);
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    long r = m_pRavel->SetAppStopLiveView(static_cast<RunningFunction>(fn));
    // The first attempt is made before the loop, so a time-out of 0 means exactly one try.
    while (r != 0 && ElapsedMs(start) < timeoutMs) {
        Sleep(kLiveViewRetryPauseMs);
        r = m_pRavel->SetAppStopLiveView(static_cast<RunningFunction>(fn));
    }
    debugmsg("CKVCamera::StopLiveView() end lRet = [%ld]", r);
    return r;
}

long CKVCamera::GetLiveViewImage(std::uint8_t* buffer, long* size)
{
    if (!m_pRavel)
        return -1;
    // Narrowing to 32 bits first restores the sign: a result of 0xFFFFFFFF becomes -1, not
    // 4294967295, where long has 64 bits.
    return static_cast<long>(static_cast<std::int32_t>(m_pRavel->GetLiveVIewImage(buffer, size)));
}

long CKVCamera::SetLiveViewImageSize(long size, bool* restartOk)
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    // Without a camera, or on "Q-M1", this counts as success with nothing done, and restartOk is
    // not written. Callers should set it before the call.
    if (!IsCameraConnect() || IsQM1())
        return 0;
    if (!sdk || !m_pRavel)
        return -1;
    long r = 0;
    bool stopFailed = false;
    if (m_pRavel->IsAppStartLiveView()) {
        // The size is written with live view stopped. If the stop fails the write is skipped, and
        // the stop's code is what the caller gets.
        r = sdk->RVL_SetProp(RSDK_API_LIVEVIEW_STOP, 0);
        if (r != 0) {
            debugmsg("SetLiveViewImageSize - StopLiveView Failed.");
            stopFailed = true;
        }
    }
    if (!stopFailed) {
        r = sdk->RVL_SetProp(RSDK_API_LIVEVIEW_IMAGE_SIZE_SET, 1, size);
        if (r != 0)
            debugmsg("SetLiveViewImageSize - SetLiveViewImageSize Failed.");
    }
    bool ok = true;
    // Also runs after a failed stop or size write, so that live view is not left off. A failed
    // restart shows in restartOk alone; the return value keeps the code of the earlier step.
    if (m_pRavel->IsAppStartLiveView() && sdk->RVL_SetProp(RSDK_API_LIVEVIEW_START, 0) != 0) {
        ok = false;
        debugmsg("SetLiveViewImageSize - StartLiveView Failed.");
    }
    if (restartOk)
        *restartOk = ok;
    return r;
}

long CKVCamera::ReceiveNotification(bool sleep)
{
    if (!m_exports.ReceiveNotification)
        return -1;
    return m_exports.ReceiveNotification(&m_hRavel, sleep);
}

// Pauses live view and sets the zoom to 1 around the clock write, except where live view is
// seamless. The result is that of the clock write; the steps around it do not change it.
long CKVCamera::SetCameraDateTime(const struct tm* time)
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    if (!time || !sdk || !m_pRavel)
        return -1;
    const bool seamless = IsLiveviewSeamlessSupport();
    const bool running = m_pRavel->IsAppStartLiveView() && !seamless;
    if (running)
        sdk->RVL_SetProp(RSDK_API_LIVEVIEW_STOP, 0);
    const bool qm1 = IsQM1();
    long zoom = 1;
    if (!qm1 && !seamless) {
        long read = 1;
        // zoom leaves 1 just when a different value was really read, so the later test against 1
        // tells whether there is something to restore.
        if (sdk->RVL_GetProp(RSDK_API_THROUGH_IMAGE_ZOOM_GET, 1, PropArg(&read)) == 0 && read != 1) {
            zoom = read;
            SetThroughImageZoom(1, 10000, 0, false);
        }
    }
    // struct tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 is sent as
    // 2024 and 1. The other four fields are passed on as they stand.
    const long r = sdk->RVL_SetProp(RSDK_API_DATE_TIME_SET, 6, static_cast<long>(time->tm_year) + 1900,
                                    static_cast<long>(time->tm_mon) + 1, static_cast<long>(time->tm_mday),
                                    static_cast<long>(time->tm_hour), static_cast<long>(time->tm_min),
                                    static_cast<long>(time->tm_sec));
    if (zoom != 1)
        SetThroughImageZoom(zoom, 10000, 0, false);
    // Comes after the zoom is restored, the reverse of the order in which both were changed.
    if (running)
        sdk->RVL_SetProp(RSDK_API_LIVEVIEW_START, 0);
    return r;
}

bool CKVCamera::SetLensZoomOperation(long op, long arg1, long arg2, bool retryWhileBusy)
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    // Taken before the begin notification, so time spent in its handler counts towards the 5 s as
    // well.
    const auto start = std::chrono::steady_clock::now();
    // Read once, so the begin and end notifications carry the same handle. Both are sent even
    // without a bridge interface, when the handle is null and the result false.
    RSDK_HANDLE handle = m_pRavel ? m_pRavel->GetCameraHandle() : nullptr;
    NotificationCallback(handle, NOTIFY_LENS_ZOOM_BEGIN, this);
    bool ok = false;
    if (sdk && m_pRavel) {
        auto call = [&] { return sdk->RVL_SetProp(RSDK_API_LENS_ZOOM_OPERATION, 3, op, arg1, arg2); };
        if (call() == 0) {
            ok = true;
        } else {
            IRavel* ravel = m_pRavel;
            // Past the judgement, only the force-mode case is retried when busy retries are not wanted; the
            // whole operation gives up after 5 s.
            auto stop = [&](long error, auto& forceModeSet) {
                debugmsg("SetLensZoomOperation error[0x%08x]", static_cast<unsigned>(error));
                // With retryWhileBusy true this does not end the retries. With it false they end
                // at once unless forceModeSet() returns true.
                return !retryWhileBusy && !forceModeSet();
            };
            ok = RetryWhileBusy(sdk, ravel, call, kLensZoomBudgetMs, kLensZoomBusyPauseMs, start, stop) == 0;
        }
    }
    NotificationCallback(handle, NOTIFY_LENS_ZOOM_END, this);
    return ok;
}

long CKVCamera::GetLensInfo(RSDK_LensInformation* info)
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    return sdk ? sdk->RVL_GetLensInfo(info) : -1;
}

// An empty string stands for a missing interface or a failed read.
std::string CKVCamera::GetLensVersion()
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    char text[264] = {};
    if (!sdk || sdk->RVL_GetLensVersion(text) != 0)
        return std::string();
    return platform::fieldText(text);
}

long CKVCamera::GetPropCode4076(long a, long b, long c, long d)
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    return sdk ? sdk->RVL_GetProp(RSDK_API_PROP_4076_GET, 4, a, b, c, d) : -1;
}

long CKVCamera::ReadCropAreaFrameInfo(CropAreaFrameInfoRecord* out)
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    return sdk && out ? sdk->RVL_GetProp(RSDK_API_CROP_AREA_FRAME_INFO_GET, 1, PropArg(out)) : -1;
}

// Puts an empty "ReleaseStatus" entry in a map, lets GetDeviceProps work on that map and checks
// the outcome before using the value.
bool CKVCamera::ReadReleaseStatus(long* out)
{
    DevicePropValueMap map;
    map["ReleaseStatus"].SetEmptyAlloc();
    GetDeviceProps(map, true);
    if (!IsAllPropValueValid(map))
        return false;
    const DevicePropValue& value = map["ReleaseStatus"];
    // A valid value of another kind still returns true but leaves out unchanged, so callers should
    // give it a starting value.
    if (out && value.Kind() == kPropKindLong)
        *out = value.GetLong();
    return true;
}
