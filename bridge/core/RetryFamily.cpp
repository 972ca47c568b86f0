// The retry family: one loop that repeats an SDK call while the camera answers busy (0x1006) every 100 ms until
// the member's time limit, and gives a release refused with 0x1016 exactly one more try after setting force mode
// when extended error analysis is on.
#include <functional>

#include "core/CKorvSDK.h"
#include "core/ReleaseTiming.h"
#include "platform/DebugLog.h"
#include "platform/Threads.h"

namespace {

constexpr unsigned long kRetryPauseMs = 100;
// The comparison is "greater than", so the limit passes at 500000 microseconds, half a second.
constexpr std::int64_t kReleaseLimitMicros = 499999;

// Apart from the -1 without an SDK, the result is that of the last call; the error number read
// after it only decides whether to go on. The time limit is checked before the pause, so a release
// that is answered busy at once is tried at about 0, 100, 200, 300, 400 and 500 ms.
long retryLoop(RSDK_HANDLE camera, const std::function<long()>& call, const std::function<bool(std::int64_t)>& expired,
               const std::function<void()>& beforeCall)
{
    CKorvSDK* sdk = g_pKorvSDK;
    if (!sdk)
        return -1;
    const std::int64_t start = releaseClockMicros();
    beforeCall();
    long result = call();
    if (result == 0)
        return 0;
    long apiCode = 0;
    long error = 0;
    // Without an error number a busy camera cannot be told from a real failure, so there is no
    // retry.
    if (sdk->RSDK_GetErrorNumber(camera, &apiCode, &error) != 0)
        return result;
    bool forced = false;
    for (;;) {
        // With boForceModeRetry off, a refusal falls to the busy test below and ends the loop at
        // once.
        if (sdk->boForceModeRetry && error == RSDK_ERR_RELEASE_REFUSED) {
            if (forced)
                return result;
        } else if (error != RSDK_ERR_BUSY) {
            return result;
        }
        // A try granted here skips the time limit, so it is made even when the first call alone
        // took longer than that.
        if (sdk->IsRetryBySetForceModeShoot(camera, error))
            forced = true;
        else if (expired(releaseClockMicros() - start))
            return result;
        Sleep(kRetryPauseMs);
        beforeCall();
        result = call();
        if (result == 0)
            return 0;
        apiCode = 0;
        error = 0;
        if (sdk->RSDK_GetErrorNumber(camera, &apiCode, &error) != 0)
            return result;
    }
}

bool releaseLimitPassed(std::int64_t elapsedMicros) { return elapsedMicros > kReleaseLimitMicros; }

}  // namespace

long retry_RSDK_Release(RSDK_HANDLE camera, long releaseMode, long* shotOption, long* afStatus)
{
    CKorvSDK* sdk = g_pKorvSDK;
    if (!sdk || !sdk->RSDK_ReleaseModule)
        return -1;
    return retryLoop(
        camera, [&] { return sdk->RSDK_ReleaseModule(camera, releaseMode, shotOption, afStatus); }, releaseLimitPassed,
        [] {});
}

long retry_RSDK_ReleaseEx(RSDK_HANDLE camera, long releaseMode, long* shotOption, long* status)
{
    CKorvSDK* sdk = g_pKorvSDK;
    if (!sdk || !sdk->RSDK_ReleaseExModule)
        return -1;
    return retryLoop(
        camera, [&] { return sdk->RSDK_ReleaseExModule(camera, releaseMode, shotOption, status); }, releaseLimitPassed,
        [&] { debugmsg("RSDK_ReleaseEx [0x%08lx]", static_cast<unsigned long>(releaseMode)); });
}

long retry_GetShutterSpeed(RSDK_HANDLE camera, long* shutterSpeed, long* bulb, long timeoutMs)
{
    CKorvSDK* sdk = g_pKorvSDK;
    if (!sdk || !sdk->RSDK_GetShutterSpeed)
        return -1;
    // Whole milliseconds are compared: with a timeoutMs of 500, 499999 microseconds count as 499
    // and allow another try.
    return retryLoop(
        camera, [&] { return sdk->RSDK_GetShutterSpeed(camera, shutterSpeed, bulb); },
        [timeoutMs](std::int64_t elapsedMicros) { return elapsedMicros / 1000 >= timeoutMs; }, [] {});
}
