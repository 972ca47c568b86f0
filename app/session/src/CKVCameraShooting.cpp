// Priority modes and shooting: camera and computer priority with the refresh of what depends on them, the
// release forms with their temporary focus and drive modes, the dummy shot and the image check after a release.
#include <cstring>

#include "PropCallArgs.h"
#include "SectionGuard.h"
#include "platform/DebugLog.h"
#include "platform/Threads.h"
#include "props/PropValueCodes.h"
#include "sdk/RSDKApiCodes.h"
#include "session/CKVCamera.h"

namespace {

// The budget is checked after a poll, so at least one poll is made and a slow one can overrun it.
constexpr long kImagePollBudgetMs = 5000;
// The image thread waits about this long between its rounds; the check after a release does the same.
constexpr unsigned long kImagePollPauseMs = 50;
// Between release attempts: enough to keep a busy camera from being flooded, short against the budgets.
constexpr unsigned long kReleaseRetryPauseMs = 20;

// Asks for the whole mask, where a plain value & mask would be met by one shared bit: 5 against
// mask 7 gives 5, not 7, so false.
bool AllBits(long value, long mask) { return (value & mask) == mask; }
// Compares whole codes, not bits: a mode that carries further bits is not a still release. The
// answer decides in Shoot whether the release event goes out and whether the new image is waited
// for.
bool IsStillRelease(long mode)
{
    return mode == RELEASE_BULB_CLOSE || mode == RELEASE_SINGLE_SHOT || mode == RELEASE_LOCKED_SHOT;
}
// The same test for the codes of ShootEx, where it decides on the release event alone.
bool IsStillReleaseEx(long mode)
{
    return mode == RELEASE_EX_CLOSE || mode == RELEASE_EX_SINGLE_SHOT || mode == RELEASE_EX_FULL_PRESS_SHOT;
}

// The descriptions rebuilt after a priority change, in this order.
constexpr const char* kPriorityDescNames[] = {
    "AEMode",           "Aperture",       "ShutterSpeed",    "Sensitivity",
    "WBMode",           "WBColorTemp",    "ExposureBias",    "MeteringMode",
    "DynamicRange",     "FocusPos",       "CapRelease",      "FocusMode",
    "DriveMode",        "LensZoomPos",    "LensZoomSpeed",   "CapLensZoomOperation",
    "ImageSize",        "ImageQuality",   "LookMode",        "BlackImageTone",
    "WideDynamicRange", "GrainEffect",    "Shadowing",       "SmoothSkinEffect",
    "HighLightTone",    "ShadowTone",     "Color",           "Sharpness",
    "NoiseReducation",  "LongExposureNR", "ColorSpace",      "FocusLimiterMode",
    "SportsFinderMode", "ISMode",         "CropMode",        "FocusSizeSingle",
    "FocusSizeZone",    "CustomWBSize",   "ColorMonochrome", "WBTune",
};

// Holds the owner's polling lock for a scope.
class PollingLockGuard {
public:
    // The owner may be null, and the guard then does nothing. The pointer is kept, so the lock is
    // left on the owner it was entered on even if the camera's own pointer changes meanwhile.
    explicit PollingLockGuard(CKVCameraOwner* owner) : m_owner(owner)
    {
        if (m_owner)
            m_owner->EnterPollingLock();
    }
    ~PollingLockGuard()
    {
        if (m_owner)
            m_owner->LeavePollingLock();
    }
    PollingLockGuard(const PollingLockGuard&) = delete;
    PollingLockGuard& operator=(const PollingLockGuard&) = delete;

private:
    CKVCameraOwner* m_owner;
};

// What every release form does around its attempts: the shooting ownership, and with notify the bridge's
// can-shoot flag and the controls-disable and -enable events. The ending log line is the form's own.
class ReleaseFrame {
public:
    // A form must ask owned() first and return at once when it is false; the destructor then has
    // nothing to undo. With the ownership but no bridge, ravel() is null and the destructor still
    // gives the ownership back.
    ReleaseFrame(CKVCamera& camera, const char* form, bool notify) : m_camera(camera), m_form(form), m_notify(notify)
    {
        m_owned = camera.GetShootringOwnerShip() != 0;
        if (!m_owned) {
            debugmsg("CKVCamera::%s GetShootringOwnerShip error", form);
            return;
        }
        // Read once and kept, so that the closing calls reach the same bridge as the opening ones.
        m_ravel = camera.m_pRavel;
        if (!m_ravel)
            return;
        handle = m_ravel->GetCameraHandle();
        if (m_notify) {
            m_ravel->SetCanShoot(false);
            CKVCamera::NotificationCallback(handle, NOTIFY_CONTROLS_DISABLE, &camera);
        }
    }
    // Undoes the constructor's steps, with the ownership given up last: the can-shoot flag, the
    // enable event and the log line of this release are all out before another one can take it.
    ~ReleaseFrame()
    {
        if (!m_owned)
            return;
        if (m_ravel && m_notify) {
            m_ravel->SetCanShoot(true);
            CKVCamera::NotificationCallback(handle, NOTIFY_CONTROLS_ENABLE, &m_camera);
        }
        // Logs what the form stored in result, which is why the forms return through an assignment
        // to it.
        debugmsg("CKVCamera::%s end iRet=[0x%08x(%d)]", m_form, static_cast<unsigned>(result),
                 static_cast<int>(result));
        m_camera.ReleaseShootringOwnerShip();
    }
    // A copy would enable the controls and give up the ownership a second time.
    ReleaseFrame(const ReleaseFrame&) = delete;
    ReleaseFrame& operator=(const ReleaseFrame&) = delete;

    bool owned() const { return m_owned; }
    IRavel* ravel() const { return m_ravel; }
    void notify(long code) { CKVCamera::NotificationCallback(handle, code, &m_camera); }

    RSDK_HANDLE handle = nullptr;
    // Stays at failure until a form stores its own outcome.
    long result = -1;

private:
    CKVCamera& m_camera;
    const char* m_form;
    bool m_notify;
    bool m_owned = false;
    IRavel* m_ravel = nullptr;
};

}  // namespace

// ---- helpers ----

bool CKVCamera::ReadLongProp(const char* name, long* out, bool fromCamera)
{
    // Leaves *out untouched on failure, so the caller's initial value stands. A property that was
    // read but is not of the long kind counts as a failure too.
    DevicePropValue value;
    if (fromCamera) {
        GetDeviceProp(name, &value, false);
    } else {
        DevicePropValueMap map;
        // The entries in the map name what is to be read, so the entry has to be there before the
        // call.
        map[name].SetEmptyAlloc();
        GetDeviceProps(map, true);
        value = map[name];
    }
    if (value.m_lResult != 0 || value.Kind() != kPropKindLong)
        return false;
    *out = value.GetLong();
    return true;
}

// Returns the result code left in the property's own entry, 0 for success.
long CKVCamera::WriteLongProp(const char* name, long value, bool notify, long timeoutMs)
{
    DevicePropValueMap map;
    map[name].AssignLong(value);
    SetDeviceProp(map, notify, timeoutMs, true);
    return static_cast<long>(map[name].m_lResult);
}

// Shoot uses this for both directions, AF-C to AF-S and back, with 500 as the limit for the
// waiting form of the property write. Returns 0 on success.
long CKVCamera::WriteFocusModeWait(long mode)
{
    DevicePropValueMap map;
    map["FocusMode"].AssignLong(mode);
    SetDevicePropsWait(map, false, 500);
    return static_cast<long>(map["FocusMode"].m_lResult);
}

// Polls on the calling thread until an image was saved, the owner answers -1, or the budget is
// spent; 0 and other negative answers mean another round. With quick polls that is about 5000 / 50
// = 100 rounds. Nothing is returned, so a shot whose image never arrives still counts as a
// success.
void CKVCamera::PollNewImageAfterRelease()
{
    CKVCameraOwner* owner = m_pOwner.load();
    if (!owner)
        return;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const long saved = owner->PollNewImage();
        if (saved > 0 || saved == -1 || ElapsedMs(start) >= kImagePollBudgetMs)
            return;
        Sleep(kImagePollPauseMs);
    }
}

// Runs the attempt at least once and repeats it while the bridge calls the error worth retrying.
// With a timeout of 0 an ordinary error ends it after the first attempt. The result returned is
// that of the last attempt.
template <typename Attempt>
long CKVCamera::ReleaseWithRetry(Attempt attempt, bool noRetry, long timeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    bool retried = false;
    for (;;) {
        const long result = attempt();
        if (result == 0 || noRetry || !m_pRavel || !m_pRavel->IsRetryWithErrorCode(result, retried))
            return result;
        // A retry of this kind is not measured against the timeout. The flag goes into the next
        // IsRetryWithErrorCode call instead, so the bridge knows that this way was already tried.
        if (m_pRavel->IsRetryBySetForceModeShoot(result))
            retried = true;
        else if (ElapsedMs(start) >= timeoutMs)
            return result;
        // The pause follows the time check, so the last attempt may start late: with a timeout of
        // 100 ms, a check passed at 99 ms leads to an attempt at about 119 ms.
        Sleep(kReleaseRetryPauseMs);
    }
}

// ---- priority ----

long CKVCamera::GetAppCameraPriorityMode(signed char query, signed char store)
{
    return m_pRavel ? m_pRavel->GetAppCameraPriorityMode(query, store) : -1;
}

// The third parameter is ignored. Descriptions are rebuilt and the event is sent only when the
// bridge accepted the mode; after a failure the cache stays as it was.
long CKVCamera::SetAppCameraPriorityMode(long mode, long timeoutMs, long, long refreshMode)
{
    // A zero timeout becomes 500 only for mode 1 on a camera with temporary computer priority;
    // other modes keep the zero.
    long timeout = timeoutMs;
    if (mode == 1 && timeout == 0 && IsTempPCPriorityModeSupport())
        timeout = 500;
    debugmsg("CKVCamera::SetAppCameraPriorityMode(timeout=%ld) start", timeout);
    if (!m_pRavel) {
        debugmsg("CKVCamera::SetAppCameraPriorityMode() end lRet = [%ld]", -1L);
        return -1;
    }
    // False only for a connected camera that is also a common model.
    const bool adjust = !(IsCameraConnect() && IsCommonModel());
    const long result = m_pRavel->SetAppCameraPriorityMode(mode, timeout, adjust);
    if (result == 0) {
        // The cache is rebuilt before the event goes out, so a receiver that reads descriptions
        // finds those of the new priority.
        RefreshPropertyCache(refreshMode, false);
        NotificationCallback(m_pRavel->GetCameraHandle(), NOTIFY_PRIORITY_RESTORED, this);
    }
    debugmsg("CKVCamera::SetAppCameraPriorityMode() end lRet = [%ld]", result);
    return result;
}

void CKVCamera::ReSetAppCameraPriorityMode()
{
    if (m_pRavel)
        m_pRavel->ReSetAppCameraPriorityMode();
}

// When this holds, SetTempPCPriorityMode leaves the priority alone and relies on the force mode.
// RefreshPropertyCache skips its live-view pause on the same condition.
bool CKVCamera::IsSeamlessPriorityKept(long refreshMode) { return refreshMode == 0 && IsLiveviewSeamlessSupport(); }

// Writes only while the camera has priority. The result is dropped, so callers carry on whether or
// not the write succeeded.
void CKVCamera::SetForceMode()
{
    if (GetAppCameraPriorityMode(0, 1) == kPriorityCamera)
        WriteLongProp("ForceMode", kForceModeOn, false, kForceModeTimeoutMs);
}

// Returns 1 only if this call changed the priority, which tells the caller that there is something
// to switch back. 0 covers no support, computer priority already held, the seamless case and a
// failed switch alike.
long CKVCamera::SetTempPCPriorityMode(long refreshMode)
{
    if (!IsTempPCPriorityModeSupport() || GetAppCameraPriorityMode(0, 1) == kPriorityPC)
        return 0;
    SetForceMode();
    if (IsSeamlessPriorityKept(refreshMode))
        return 0;
    // Mode 7 forces the switch and then refreshes as mode 0. On a seamless camera, 7 gets past the
    // test above, which wants 0, yet the refresh runs with 0 and so leaves live view running.
    if (SetAppCameraPriorityMode(kPriorityPC, 500, 0, refreshMode == 7 ? 0 : refreshMode) == 0)
        return 1;
    debugmsg("CKVCamera::SetTempPCPriorityMode: SetAppCameraPriorityMode error");
    return 0;
}

// Returns as SetTempPCPriorityMode does, 1 only for a switch really made, but without the support
// test and the seamless shortcut.
long CKVCamera::SetTempCameraPriorityMode()
{
    if (GetAppCameraPriorityMode(0, 1) == kPriorityCamera)
        return 0;
    SetForceMode();
    if (SetAppCameraPriorityMode(kPriorityCamera, 500, 0, 0) == 0)
        return 1;
    debugmsg("CKVCamera::SetTempCameraPriorityMode: SetAppCameraPriorityMode error");
    return 0;
}

// Live view is stopped and the zoom set to 1 before the descriptions are read, and both are put
// back in the opposite order afterwards. Each step back repeats the condition of its step out, so
// the two must be changed together.
void CKVCamera::RefreshPropertyCache(long refreshMode, bool noRetry)
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    // False only for mode 0 on a seamless camera; live view and zoom are then left alone
    // throughout.
    const bool pause = !(IsLiveviewSeamlessSupport() && refreshMode == 0);
    // Taken before the stop, so that live view is started again only if it was on at entry.
    const bool running = IsBridgeLiveViewOn();
    if (running && pause && sdk)
        sdk->RVL_SetProp(RSDK_API_LIVEVIEW_STOP, 0);
    const bool qm1 = IsQM1();
    // Stays 1 if the zoom is not read, and then nothing is reset or restored. A zoom read as 4 is
    // set to 1 for the rebuild and to 4 again after it.
    long zoom = 1;
    if (!qm1 && sdk) {
        long read = 1;
        if (sdk->RVL_GetProp(RSDK_API_THROUGH_IMAGE_ZOOM_GET, 1, PropArg(&read)) == 0)
            zoom = read;
        if (zoom != 1 && pause)
            SetThroughImageZoom(1, 5000, 0, false);
    }
    // The names go in first; the descriptions are built outside m_csDescCache, which is never held across a
    // camera call, and then put in under it.
    const bool focusPos = !IsAFAELock(false);
    DevicePropDescMap fresh;
    for (const char* name : kPriorityDescNames) {
        // While a lock is reported, FocusPos is not asked for, and the rebuilt cache has no entry
        // for it.
        if (std::strcmp(name, "FocusPos") == 0 && !focusPos)
            continue;
        fresh.emplace(name, nullptr);
    }
    for (auto& [name, entry] : fresh) {
        long result = 0;
        entry = GetDevicePropDesc(name.c_str(), &result, 0, noRetry);
    }
    {
        SectionGuard lock(m_csDescCache);
        // Clearing and filling happen under one hold of the lock, so a reader taking the same lock
        // meets the old set or the new one, not a half-filled map.
        ClearDevicePropDescMap(m_descCache);
        for (auto& [name, entry] : fresh) {
            m_descCache[name] = entry;
            entry = nullptr;  // now owned by the cache
        }
    }
    if (!qm1 && zoom != 1 && pause)
        SetThroughImageZoom(zoom, 5000, 0, false);
    if (running && pause && sdk)
        sdk->RVL_SetProp(RSDK_API_LIVEVIEW_START, 0);
}

// ---- releases ----

long CKVCamera::Shoot(long releaseMode, long* status, bool noRetry, bool notify, long timeoutMs)
{
    debugmsg("CKVCamera::Shoot m_hRavel=[0x%08x], lReleaseMode=[%ld]",
             static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(m_hRavel)), releaseMode);
    // Declared outside the block that holds the polling lock, so the lock is left before the
    // controls are enabled and the ownership is given up. Without the ownership the form returns
    // -100, told apart from the -1 of a failed set-up.
    ReleaseFrame frame(*this, "Shoot", notify);
    if (!frame.owned())
        return -100;
    IRavel* ravel = frame.ravel();
    if (!ravel)
        return frame.result = -1;
    const RSDK_HANDLE handle = frame.handle;
    long result = 0;
    {
        // Held from the priority switch to the end of the image poll, so it can stay taken for the
        // retries plus the poll's five seconds.
        PollingLockGuard polling(m_pOwner.load());
        // On a seamless camera the temporary switches of priority and focus mode below are all
        // left out.
        const bool seamless = IsLiveviewSeamlessSupport();
        // tookPC and switchBack record what this call changed, so that only that is undone at the
        // end. A switch that outlives the call is kept in m_bFocusModeSwitchPending.
        bool tookPC = false;
        bool switchBack = false;
        if (IsTempPCPriorityModeSupport()) {
            bool priorityFailed = false;
            if (GetAppCameraPriorityMode(0, 1) != kPriorityPC) {
                SetForceMode();
                if (!seamless) {
                    if (ravel->SetTempPCPriorityModeForShoot() != 0) {
                        debugmsg("CKVCamera::Shoot SetTempPCPriorityModeForShoot error");
                        result = -1;
                        priorityFailed = true;
                    } else {
                        tookPC = true;
                    }
                }
            }
            long focusMode = 0;
            // A single shot in AF-C is taken in AF-S. If the focus mode cannot be read from the
            // cache, the shot goes on with the mode as it is.
            if (!priorityFailed && AllBits(releaseMode, RELEASE_SINGLE_SHOT) && !seamless &&
                ReadLongProp("FocusMode", &focusMode, false) && focusMode == kFocusModeAFC) {
                if (WriteFocusModeWait(kFocusModeAFS) != 0) {
                    debugmsg("CKVCamera::Shoot SetFocusMode AF-S error");
                    result = -1;
                } else {
                    debugmsg("CKVCamera::Shoot SetFocusMode AF-S");
                    // The way back now belongs to this call through switchBack, so a pending one
                    // from an earlier half press is dropped.
                    m_bFocusModeSwitchPending = 0;
                    switchBack = true;
                }
            }
        }
        if ((releaseMode & RELEASE_BULB_HALF_PRESS) && !seamless && result != -1) {
            long focusMode = 0;
            // Asked of the camera, not the cache, and stricter than the single-shot branch: a
            // failed read here ends the call with -1.
            if (!ReadLongProp("FocusMode", &focusMode, true)) {
                debugmsg("CKVCamera::Shoot GetFocusMode error");
                result = -1;
            } else {
                debugmsg("CKVCamera::Shoot GetFocusMode [0x%04lx]", focusMode);
                if (focusMode == kFocusModeAFC) {
                    if (WriteFocusModeWait(kFocusModeAFS) == 0) {
                        debugmsg("CKVCamera::Shoot SetFocusMode AF-S");
                        // A half press and its release are separate calls, so the switch is
                        // remembered in the object: the half press sets AF-S and returns, and the
                        // later call with RELEASE_BULB_CLOSE sets AF-C again.
                        m_bFocusModeSwitchPending = 1;
                    } else {
                        debugmsg("CKVCamera::Shoot SetFocusMode AF-S error");
                        result = -1;
                    }
                }
            }
        }

        // After a failed set-up no release is sent, but the code below still runs, so that a focus
        // mode or priority already switched is put back.
        if (result == 0) {
            // Full modes open and close the focus drive within one attempt. Bulb open only opens
            // it, and the remaining modes, such as a half press alone, are quiet and do not open
            // it.
            const bool full = AllBits(releaseMode, RELEASE_SINGLE_SHOT) || AllBits(releaseMode, RELEASE_MF_FOCUS) ||
                              AllBits(releaseMode, RELEASE_FOCUS);
            const bool quiet = !full && !AllBits(releaseMode, RELEASE_BULB_OPEN);
            const bool limiter = IsFocusLimiterPosSupport();
            result = ReleaseWithRetry(
                [&] {
                    const bool began = limiter && !quiet;
                    if (began)
                        NotificationCallback(handle, NOTIFY_FOCUS_DRIVE_BEGIN, this);
                    // Gives the bridge a valid address even when the caller passed no status. With
                    // retries the caller sees the status of the last attempt.
                    long releaseStatus = 0;
                    const long r = ravel->AppRelease(releaseMode, &releaseStatus);
                    if (status)
                        *status = releaseStatus;
                    // Sent after every attempt, whatever it returned, so one Shoot may send it
                    // several times.
                    if (IsStillRelease(releaseMode))
                        NotificationCallback(handle, NOTIFY_RELEASE_ISSUED, this);
                    // Closes what was opened: a full mode in the same attempt, a bulb exposure
                    // when its close arrives. If opening the bulb fails, no close can be counted
                    // on, so the end is sent right away.
                    if (limiter && ((began && full) || AllBits(releaseMode, RELEASE_BULB_CLOSE) ||
                                    (AllBits(releaseMode, RELEASE_BULB_OPEN) && r != 0)))
                        NotificationCallback(handle, NOTIFY_FOCUS_DRIVE_END, this);
                    return r;
                },
                noRetry, timeoutMs);
        } else {
            result = -1;
        }

        // A pending switch is undone at the bulb close or on any failure, while a successful half
        // press leaves it pending. A failed return to AF-C is only logged and does not change the
        // result of the shot.
        if (switchBack || (m_bFocusModeSwitchPending && (AllBits(releaseMode, RELEASE_BULB_CLOSE) || result != 0))) {
            if (!seamless) {
                m_bFocusModeSwitchPending = 0;
                debugmsg(WriteFocusModeWait(kFocusModeAFC) == 0 ? "CKVCamera::Shoot SetFocusMode AF-C"
                                                                : "CKVCamera::Shoot SetFocusMode AF-C error");
            }
        }

        // A failed release, a dummy shot or a mode that is no still release is not polled for, so
        // a computer priority taken above is given back here.
        if (result == 0 && !ravel->GetDummyShoot() && IsStillRelease(releaseMode))
            PollNewImageAfterRelease();  // the bridge puts the priority back when it reads the image
        else if (tookPC)
            SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
    }
    // Stored before returning, since the frame's destructor logs it.
    return frame.result = result;
}

// Fires through the exported Shoot function instead of AppRelease, so it also fails with -1 when
// that export is absent. No release mode is given, and each attempt is a complete shot with its
// begin, issued and end events.
long CKVCamera::Shoot(int* status, bool noRetry, bool notify, long timeoutMs)
{
    debugmsg("CKVCamera::Shoot m_hRavel=[0x%08x]", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(m_hRavel)));
    ReleaseFrame frame(*this, "Shoot", notify);
    if (!frame.owned())
        return -100;
    IRavel* ravel = frame.ravel();
    if (!ravel || !m_exports.Shoot)
        return frame.result = -1;
    const RSDK_HANDLE handle = frame.handle;
    long result = 0;
    {
        PollingLockGuard polling(m_pOwner.load());
        // Only cleared: the export reports no status. On the early returns above the caller's
        // value is left untouched.
        if (status)
            *status = 0;
        bool cameraPriority = false;
        if (IsTempPCPriorityModeSupport() && GetAppCameraPriorityMode(0, 1) == kPriorityCamera) {
            SetForceMode();
            cameraPriority = true;  // the export switches priority and focus mode for the shot itself
        }
        const bool limiter = IsFocusLimiterPosSupport();
        result = ReleaseWithRetry(
            [&] {
                if (limiter)
                    NotificationCallback(handle, NOTIFY_FOCUS_DRIVE_BEGIN, this);
                const long r = m_exports.Shoot(&m_hRavel);
                NotificationCallback(handle, NOTIFY_RELEASE_ISSUED, this);
                if (limiter)
                    NotificationCallback(handle, NOTIFY_FOCUS_DRIVE_END, this);
                return r;
            },
            noRetry, timeoutMs);
        // The export may have left the computer in priority when it failed, so camera priority is
        // set again if that was the state at entry.
        if (result != 0 && cameraPriority)
            SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
        if (result == 0)
            PollNewImageAfterRelease();
    }
    return frame.result = result;
}

// Sends the extended release only: it takes no polling lock, makes no temporary priority or focus
// switch and does not wait for the image.
long CKVCamera::ShootEx(long releaseMode, long* status, bool noRetry, bool notify, long timeoutMs)
{
    debugmsg("CKVCamera::ShootEx m_hRavel=[0x%08x], lReleaseMode=[%ld]",
             static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(m_hRavel)), releaseMode);
    ReleaseFrame frame(*this, "ShootEx", notify);
    if (!frame.owned())
        return -100;
    IRavel* ravel = frame.ravel();
    if (!ravel)
        return frame.result = -1;
    const RSDK_HANDLE handle = frame.handle;
    // All bits of the full-press shot, or any one of the full-release bits, count as full.
    // RELEASE_EX_FULL_PRESS on its own opens the focus drive and leaves it open for a later close.
    const bool full = AllBits(releaseMode, RELEASE_EX_FULL_PRESS_SHOT) ||
                      (releaseMode & RELEASE_EX_FULL_RELEASE_BITS) != 0;
    const bool quiet = !(releaseMode & RELEASE_EX_FULL_PRESS) && !full;
    const bool limiter = IsFocusLimiterPosSupport();
    const long result = ReleaseWithRetry(
        [&] {
            const bool began = limiter && !quiet;
            if (began)
                NotificationCallback(handle, NOTIFY_FOCUS_DRIVE_BEGIN, this);
            long releaseStatus = 0;
            const long r = ravel->AppReleaseEX(releaseMode, &releaseStatus);
            if (status)
                *status = releaseStatus;
            // The value is dropped; the read is made for its effect. ReleaseStatus is the property
            // from which IsAFAELock tells the locks.
            if (r == 0 && releaseMode == RELEASE_EX_CLOSE) {
                DevicePropValue value;
                GetDeviceProp("ReleaseStatus", &value, true);
            }
            if (IsStillReleaseEx(releaseMode))
                NotificationCallback(handle, NOTIFY_RELEASE_ISSUED, this);
            // Same pairing as in Shoot: the end follows a full mode at once, otherwise the close,
            // or a full press that failed.
            if (limiter && ((began && full) || AllBits(releaseMode, RELEASE_EX_CLOSE) ||
                            ((releaseMode & RELEASE_EX_FULL_PRESS) && r != 0)))
                NotificationCallback(handle, NOTIFY_FOCUS_DRIVE_END, this);
            return r;
        },
        noRetry, timeoutMs);
    return frame.result = result;
}

// Takes neither the shooting ownership nor the polling lock, so it does not wait for a release
// that holds them. One attempt is made, and its result and status are dropped.
void CKVCamera::ShootCancel()
{
    debugmsg("CKVCamera::ShootCancel");
    long status = 1;
    if (m_pRavel)
        m_pRavel->AppRelease(15, &status);
}

// The counterpart for ShootEx, on the same terms.
void CKVCamera::ShootExCancel()
{
    debugmsg("CKVCamera::ShootExCancel");
    long status = 1;
    if (m_pRavel)
        m_pRavel->AppReleaseEX(16, &status);
}

// Sets MediaRecord to 4 for one shot and puts the old value back. The old value is read first, and
// if that fails nothing has been changed yet.
long CKVCamera::DummyShoot(int* status, long timeoutMs)
{
    int localStatus = 0;
    if (!status)
        status = &localStatus;
    *status = 0;
    long mediaRecord = 0;
    if (!m_pRavel || !ReadLongProp("MediaRecord", &mediaRecord, false))
        return -1;
    if (WriteLongProp("MediaRecord", 4, false, 5000) != 0)
        return -1;
    // Set before the shot, because Shoot asks for this flag when it decides whether to poll for an
    // image. It is taken back here only if the shot fails.
    m_pRavel->SetDummyShoot(true);
    // The argument types pick the overload: an int pointer leads to the exported function, a
    // release mode to AppRelease. The second form gets no status, so *status stays 0 there.
    const long shot = IsQM1() ? Shoot(status, false, false, timeoutMs)
                              : Shoot(RELEASE_SINGLE_SHOT, nullptr, false, false, timeoutMs);
    if (shot != 0 || *status != 0)
        m_pRavel->SetDummyShoot(false);
    if (IsErrorAnalyseAddictionSupport())
        Sleep(1500);
    // Runs after a failed shot as well. If the old value cannot be written back, the call returns
    // -1 even though the shot succeeded.
    if (WriteLongProp("MediaRecord", mediaRecord, false, 5000) != 0)
        return -1;
    return shot;
}

// Mode 2 is never changed here. From mode 0, a release with bit 0x100 in bulb gives 3 and sets
// m_bShootModeSet; the next call without that bit returns to 0 and clears it. A mode found without
// that flag set is left alone.
void CKVCamera::UpdateShootMode(long releaseMode)
{
    if (!m_pRavel)
        return;
    const long current = m_pRavel->GetShootMode();
    if (current == 2)
        return;
    // Mode 1 is not replaced by 3 or 4 while the bit stays set; it ends through the reset below.
    auto set = [&](long mode) {
        if (current != mode && current != 1) {
            m_pRavel->SetShootMode(static_cast<ShootMode>(mode));
            m_bShootModeSet = 1;
        }
    };
    if (releaseMode & 0x100) {
        if (IsBulbShoot()) {
            set(3);
        } else if (IsContinuousDriveMode(true)) {
            set(4);
        } else if (current != 1) {
            m_pRavel->SetShootMode(static_cast<ShootMode>(1));
            m_bShootModeSet = 1;
        }
    } else if (m_bShootModeSet) {
        m_pRavel->SetShootMode(static_cast<ShootMode>(0));
        m_bShootModeSet = 0;
    }
}

// ---- helpers and predicates ----

bool CKVCamera::IsAFAELock(bool afLockOnly)
{
    // A status that cannot be read counts as no lock.
    long status = 0;
    if (!ReadLongProp("ReleaseStatus", &status, false))
        return false;
    const long afLock = RELEASE_STATUS_AF_LOCK;
    // AF lock can be asked for alone only where the camera reports AE lock separately. Elsewhere
    // both bits are tested, so the calls with true and false give the same answer.
    const long mask = afLockOnly && IsAELockSeparate() ? afLock : afLock | RELEASE_STATUS_AE_LOCK;
    return (status & mask) != 0;
}

bool CKVCamera::IsBulbShoot()
{
    long bulb = 0;
    return ReadLongProp("BulbShoot", &bulb, false) && bulb == 1;
}

// viaMap true reads the cache and false asks the camera, the reverse of ReadLongProp's flag.
// Without extended release support the answer is false whatever the drive mode.
bool CKVCamera::IsContinuousDriveMode(bool viaMap)
{
    if (!IsReleaseExSupport())
        return false;
    long drive = 0;
    if (!ReadLongProp("DriveMode", &drive, !viaMap))
        return false;
    return drive == 2 || drive == 3;
}

bool CKVCamera::IsFocusPointSelectable()
{
    if (IsAFAELock(true))
        return false;
    // Past this test only AE lock is on. The first test has caught AF lock, and also any lock on a
    // camera that does not separate the two.
    if (!IsAFAELock(false))
        return true;
    // Both values are read before the seamless test, so a failed read means not selectable on a
    // seamless camera too.
    long points = 0, afMode = 0;
    if (!ReadLongProp("NumberFocusPoint", &points, false) || !ReadLongProp("AFMode", &afMode, false))
        return false;
    if (IsLiveviewSeamlessSupport())
        return true;
    // With 2 as the large grid, single AF and 1 point give false, single AF and 2 points true, and
    // any other AF mode true whatever the count.
    const long large = IsNumberFocusPointLargeEx() ? 4 : 2;
    return !(points != large && afMode == kAFModeSingle);
}

// Needs both readings: FunctionLock other than 1, and bit 0 of FunctionCategoryLock1, so a
// category value of 3 passes and 2 does not. A failed read gives false.
bool CKVCamera::IsFunctionLocked()
{
    DevicePropValueMap map;
    for (const char* name : {"FunctionLock", "FunctionCategoryLock1", "FunctionCategoryLock2"})
        map[name].SetEmptyAlloc();
    GetDeviceProps(map, true);
    const DevicePropValue& lock = map["FunctionLock"];
    const DevicePropValue& category = map["FunctionCategoryLock1"];
    return lock.m_lResult == 0 && lock.Kind() == kPropKindLong && lock.GetLong() != 1 && category.m_lResult == 0 &&
           category.Kind() == kPropKindLong && (category.GetLong() & 1) != 0;
}

// Only drive modes 5 and 7 are replaced, by 4. With 7, *driveMode gets 7 and *changed becomes
// true, and the caller hands the 7 to ResetTempDriveModeForShoot. With 2, nothing is written, 0 is
// returned and *changed stays false.
long CKVCamera::SetTempDriveModeForShoot(bool* changed, long* driveMode, bool viaMap)
{
    if (changed)
        *changed = false;
    long drive = 0;
    if (!ReadLongProp("DriveMode", &drive, !viaMap))
        return -1;
    if (driveMode)
        *driveMode = drive;
    if (drive != 5 && drive != 7)
        return 0;
    const long result = WriteLongProp("DriveMode", 4, true, 5000);
    if (result == 0 && changed)
        *changed = true;
    return result;
}

// The object keeps no record of the switch: the caller must pass the mode it was given, and call
// this only if *changed was true.
long CKVCamera::ResetTempDriveModeForShoot(long driveMode)
{
    const long result = WriteLongProp("DriveMode", driveMode, true, 5000);
    if (result != 0)
        debugmsg("CKVCamera::ResetTempDriveModeForShoot Error");
    return result;
}

long CKVCamera::SetTempFocusModeForShoot()
{
    long focusMode = 0;
    // A failed read is treated like a mode other than AF-C: nothing to switch, and no error.
    if (!ReadLongProp("FocusMode", &focusMode, true) || focusMode != kFocusModeAFC)
        return 0;
    // Recorded before the write, so the reset also writes AF-C after a switch that reported
    // failure.
    m_tempFocusMode = kFocusModeAFS;
    return WriteLongProp("FocusMode", kFocusModeAFS, false, 5000) != 0 ? -1 : 0;
}

long CKVCamera::ResetTempFocusModeForShoot()
{
    // Returns 0 without writing unless the camera is a connected common model or its functions are
    // locked, so 0 does not prove that AF-C was set again.
    if (!((IsCameraConnect() && IsCommonModel()) || IsFunctionLocked()))
        return 0;
    if (m_tempFocusMode != kFocusModeAFS)
        return 0;
    return WriteLongProp("FocusMode", kFocusModeAFC, false, 5000);
}

// Reads the two properties on which UpdateShootMode decides through cached reads, and drops the
// values. DriveMode is needed only with extended release support, since IsContinuousDriveMode
// answers false without it.
bool CKVCamera::UpdateCacheForShoot()
{
    DevicePropValue bulb;
    GetDeviceProp("BulbShoot", &bulb, true);
    if (bulb.m_lResult != 0)
        return false;
    if (IsReleaseExSupport()) {
        DevicePropValue drive;
        GetDeviceProp("DriveMode", &drive, true);
        if (drive.m_lResult != 0)
            return false;
    }
    return true;
}
