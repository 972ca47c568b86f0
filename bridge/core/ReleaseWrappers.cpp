// The wrappers in the table's release slots. replace_RSDK_Release waits for the image of a release that produces
// one (the camera's shootable count changes) within the release time-out; replace_RSDK_ReleaseEx runs the
// extended release's stage sequences and waits while the camera reports a capture in progress.
#include <pthread.h>

#include <algorithm>

#include "core/CKorvSDK.h"
#include "core/ReleaseTiming.h"
#include "platform/Threads.h"

namespace {

constexpr unsigned long kPollPauseMs = 78;
constexpr std::int64_t kReleaseMarginMicros = 30000000;
constexpr long kShutterSpeedTimeoutMs = 500;
constexpr long kCancelListRoom = 512;

constexpr long kStatusGoOn = 0x200;       // the half press was accepted: go on to the full press
constexpr long kStatusCapturing = 0x100;  // a capture is in progress

// Set by the wrappers when they end with a result of their own, per thread; see ReleaseFailureIsWrappers. Held in
// POSIX thread-specific data rather than a thread_local: the bundle is loaded with dlopen and unloaded again, and
// the dynamic TLS it would leave behind trips the leak checker at the process's exit.
pthread_key_t ownFailureKey()
{
    static const pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, nullptr);
        return k;
    }();
    return key;
}

void setWrappersOwnFailure(bool own)
{
    static int marker;
    pthread_setspecific(ownFailureKey(), own ? &marker : nullptr);
}

long ownFailure(long result)
{
    setWrappersOwnFailure(true);
    return result;
}

void notify(CKorvSDK* sdk, RSDK_HANDLE camera, long event)
{
    if (sdk->pfnNotify)
        sdk->pfnNotify(camera, event, sdk->pContext);
}

std::int64_t releaseTimeout(CKorvSDK* sdk)
{
    cs_ExposureTime.EnterCriticalSection();
    const std::int64_t timeout = sdk->llReleaseTimeout;
    cs_ExposureTime.LeaveCriticalSection();
    return timeout;
}

void setReleaseTimeout(CKorvSDK* sdk, std::int64_t timeout)
{
    cs_ExposureTime.EnterCriticalSection();
    sdk->llReleaseTimeout = timeout;
    cs_ExposureTime.LeaveCriticalSection();
}

// Releases that end in a capture: the shootable count before, the shutter speed for the time-out, the release,
// then polling until the count changes.
long releaseWithImage(CKorvSDK* sdk, RSDK_HANDLE camera, long mode, long* shotOption, long* afStatus)
{
    long before = 0;
    long total = 0;
    long result = sdk->RSDK_GetBufferCapacity(camera, &before, &total);
    if (result != 0) {
        if (mode == 0x0C)  // a bulb end must still end the exposure
            retry_RSDK_Release(camera, mode, shotOption, afStatus);
        return result;
    }
    long code = 0;
    long bulb = 0;
    result = retry_GetShutterSpeed(camera, &code, &bulb, kShutterSpeedTimeoutMs);
    if (result != 0) {
        if (mode == 0x0C)
            retry_RSDK_Release(camera, mode, shotOption, afStatus);
        return result;
    }
    setReleaseTimeout(sdk, CKorvSDK::GetMaxExposureTime(code));
    // Only a bulb exposure this process started on this camera, with nothing released since, has run for a time
    // known here; any other (started on the body, or a press while the dial is on bulb) gets the shutter speed's
    // time-out.
    const bool bulbStarted = sdk->hBulbStartCamera.exchange(nullptr) == camera && camera != nullptr;
    result = retry_RSDK_Release(camera, mode, shotOption, afStatus);
    if (result != 0)
        return result;
    if (IsShootCancelSupport(camera))
        notify(sdk, camera, NOTIFY_RELEASE_STARTED);
    const std::int64_t pollStart = releaseClockMicros();
    if (bulb == 1 && bulbStarted)
        setReleaseTimeout(sdk, 2 * (pollStart - sdk->llExposureStartTime) + kReleaseMarginMicros);
    else
        sdk->llExposureStartTime = pollStart;
    if (!shotOption || *shotOption == 0)
        return 0;
    do {
        long count = 0;
        total = 0;
        result = sdk->RSDK_GetBufferCapacity(camera, &count, &total);
        if (result != 0)
            return result;
        if (count != before)
            return 0;
        Sleep(kPollPauseMs);
        if (sdk->boShutDown)
            return ownFailure(-1);
    } while (releaseClockMicros() - pollStart < releaseTimeout(sdk));
    return ownFailure(RSDK_ERR_TIMEOUT);
}

// The capture wait of an extended release is bounded by the exposure the camera is set to (twice its time and
// the margin), read before the release; a shutter speed that cannot be read leaves the margin alone.
void boundCaptureByShutterSpeed(CKorvSDK* sdk, RSDK_HANDLE camera)
{
    long code = 0;
    long bulb = 0;
    const bool known = retry_GetShutterSpeed(camera, &code, &bulb, kShutterSpeedTimeoutMs) == 0;
    setReleaseTimeout(sdk, known ? CKorvSDK::GetMaxExposureTime(code) : kReleaseMarginMicros);
}

long readStatus(CKorvSDK* sdk, RSDK_HANDLE camera, long* status)
{
    *status = 0;
    return sdk->RSDK_GetReleaseStatus(camera, status);
}

// Waits while the camera reports a capture in progress. The wait is bounded by the release time-out (at least
// the 30 s margin): a camera that never clears the bit must not hold the caller for ever.
long waitWhileCapturing(CKorvSDK* sdk, RSDK_HANDLE camera, long status)
{
    const std::int64_t start = releaseClockMicros();
    for (;;) {
        if ((status & kStatusCapturing) == 0)
            return 0;
        Sleep(kPollPauseMs);
        if (sdk->boShutDown)
            return ownFailure(-1);
        if (releaseClockMicros() - start >= std::max(releaseTimeout(sdk), kReleaseMarginMicros))
            return ownFailure(RSDK_ERR_TIMEOUT);
        const long result = readStatus(sdk, camera, &status);
        if (result != 0)
            return result;
    }
}

}  // namespace

bool ReleaseFailureIsWrappers() { return pthread_getspecific(ownFailureKey()) != nullptr; }

long replace_RSDK_Release(RSDK_HANDLE camera, long releaseMode, long* shotOption, long* afStatus)
{
    setWrappersOwnFailure(false);
    CKorvSDK* sdk = g_pKorvSDK;
    if (!sdk)
        return ownFailure(-1);
    if (releaseMode == 0x0C || releaseMode == 0x104 || releaseMode == 0x304)
        return releaseWithImage(sdk, camera, releaseMode, shotOption, afStatus);
    if (releaseMode == 0x500) {  // bulb start: the bulb end computes its time-out from here
        const long result = retry_RSDK_Release(camera, releaseMode, shotOption, afStatus);
        sdk->llExposureStartTime = releaseClockMicros();
        sdk->hBulbStartCamera = result == 0 ? camera : nullptr;
        return result;
    }
    // A cancel ends the running exposure, bulb or not: the record of a bulb start stays for the wait it shortens.
    if (releaseMode != 15)
        sdk->hBulbStartCamera = nullptr;
    const long result = retry_RSDK_Release(camera, releaseMode, shotOption, afStatus);
    if (result == 0 && releaseMode == 15)  // a cancel: a running poll waits as long as the exposure has run
        setReleaseTimeout(sdk, 2 * (releaseClockMicros() - sdk->llExposureStartTime) + kReleaseMarginMicros);
    return result;
}

long replace_RSDK_ReleaseEx(RSDK_HANDLE camera, long releaseMode, long* shotOption, long* status)
{
    setWrappersOwnFailure(false);
    CKorvSDK* sdk = g_pKorvSDK;
    if (!sdk)
        return ownFailure(-1);
    long releaseStatus = 0;
    long result = 0;
    if ((releaseMode & ~0x10000L) == 0x20003) {
        boundCaptureByShutterSpeed(sdk, camera);
        notify(sdk, camera, NOTIFY_RELEASE_STARTED);
        if ((result = retry_RSDK_ReleaseEx(camera, 0x10000, shotOption, status)) != 0)
            return result;
        if ((result = readStatus(sdk, camera, &releaseStatus)) != 0)
            return result;
        if ((releaseStatus & kStatusGoOn) == 0)
            return 0;
        if ((result = retry_RSDK_ReleaseEx(camera, 0x20000, shotOption, status)) != 0)
            return result;
        long scratchShotOption = 0;  // the caller keeps the full press's shot option
        if ((result = retry_RSDK_ReleaseEx(camera, 1, &scratchShotOption, status)) != 0)
            return result;
        notify(sdk, camera, NOTIFY_SHUTTER_RELEASED);
        if ((result = readStatus(sdk, camera, &releaseStatus)) != 0)
            return result;
        return waitWhileCapturing(sdk, camera, releaseStatus);
    }
    if (releaseMode == 3) {
        boundCaptureByShutterSpeed(sdk, camera);
        notify(sdk, camera, NOTIFY_RELEASE_STARTED);
        if ((result = retry_RSDK_ReleaseEx(camera, 2, shotOption, status)) != 0)
            return result;
        if ((result = retry_RSDK_ReleaseEx(camera, 1, shotOption, status)) != 0)
            return result;
        if ((result = readStatus(sdk, camera, &releaseStatus)) != 0)
            return result;
        return waitWhileCapturing(sdk, camera, releaseStatus);
    }
    if (releaseMode == 0x20000) {
        if ((result = retry_RSDK_ReleaseEx(camera, 0x20000, shotOption, status)) != 0)
            return result;
        if ((result = readStatus(sdk, camera, &releaseStatus)) != 0)
            return result;
        if ((releaseStatus & kStatusCapturing) == 0)
            return ownFailure(-1);
        notify(sdk, camera, NOTIFY_SHUTTER_RELEASED);
        return 0;
    }
    return retry_RSDK_ReleaseEx(camera, releaseMode, shotOption, status);
}

bool IsShootCancelSupport(RSDK_HANDLE camera)
{
    CKorvSDK* sdk = g_pKorvSDK;
    if (!sdk || !sdk->RSDK_CapRelease)
        return false;
    long count = 0;
    if (sdk->RSDK_CapRelease(camera, &count, nullptr) != 0 || count < 1)
        return false;
    long modes[kCancelListRoom] = {};
    long room = kCancelListRoom;  // the list's room; the SDK writes no more entries than that
    if (sdk->RSDK_CapRelease(camera, &room, modes) != 0)
        return false;
    const long listed = std::clamp(room, 0L, kCancelListRoom);
    return std::find(modes, modes + listed, 15L) != modes + listed;
}

bool IsShootCancelSupportEx(RSDK_HANDLE camera) { return true; }
