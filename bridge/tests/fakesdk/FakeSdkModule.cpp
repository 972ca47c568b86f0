// A scripted SDK module with the names the bridge binds. FAKE_SDK_NO_MODEL_CALLS leaves out the three optional
// model-dependent calls, FAKE_SDK_NO_SERIAL the required RSDK_GetSerialNo.
#include <cstdarg>

#include "FakeSdkState.h"
#include "sdk/RSDKAPI.h"

namespace {

// Answers the SDK's calls from one shared state instead of a camera. A test gets that state
// through FakeSdk_State, fills in answers, lists and values beforehand, and afterwards reads the
// counters and the recorded codes. The scripted calls hold the state's mutex, because the session
// may call from a thread of its own. A scripted failure leaves its error number behind for
// RSDK_GetErrorNumber, and calls without a script return a fixed result and leave their output
// arguments alone.
FakeSdkState g_state;

// The caller must already hold the mutex, which is not recursive and so cannot be taken again
// here. A result of 0 leaves the last error as it was.
long answer(const FakeSdkAnswer& a)
{
    if (a.result != 0)
        g_state.lastError = a.errorNumber;
    return a.result;
}

// Serves both release calls. Each release uses up one scripted answer from the front of the list,
// so two entries answer the first and second release, and later ones get a default-constructed
// answer.
long release(long mode, long* shotOption, long* status)
{
    std::lock_guard<std::mutex> lock(g_state.mutex);
    // Recorded before the answer is known, so refused releases appear in the list as well.
    g_state.releaseModes.push_back(mode);
    // Cleared first, so that a refused release reports 0 and not what the caller's variable held
    // before.
    if (shotOption)
        *shotOption = 0;
    if (status)
        *status = 1;
    FakeSdkAnswer a;
    if (!g_state.releaseAnswers.empty()) {
        a = g_state.releaseAnswers.front();
        g_state.releaseAnswers.erase(g_state.releaseAnswers.begin());
    }
    // The scripted shot option is handed out only when the release succeeds.
    if (a.result == 0 && shotOption)
        *shotOption = g_state.shotOption;
    return answer(a);
}

}  // namespace

// C linkage keeps the name unmangled, so the fixture can look it up by its plain text, and default
// visibility keeps it exported. The state belongs to the module: the pointer is valid only while
// the module stays loaded and must not be deleted.
extern "C" __attribute__((visibility("default"))) FakeSdkState* FakeSdk_State() { return &g_state; }

// Shorthand for the handle type in the signatures below, defined after the headers so that it
// cannot change them.
#define H RSDK_HANDLE
RSDK_EXPORT long RSDK_Init(void*) { return 0; }
RSDK_EXPORT long RSDK_Exit() { return 0; }
// Reports that no camera was found.
RSDK_EXPORT long RSDK_Detect(long, char*, char*, long* n)
{
    if (n)
        *n = 0;
    return 0;
}
// No camera can be opened through this module, here or by RSDK_OpenEx. The fixture marks the
// session open and gives it a made-up handle, which the functions here do not look at.
RSDK_EXPORT long RSDK_Open(long, H*, RSDK_CALLBACK, unsigned long) { return -1; }
RSDK_EXPORT long RSDK_Close(H) { return 0; }
RSDK_EXPORT long RSDK_PowerOFF(H) { return 0; }
// Either output may be null, but not both. The API code is reported as 0, and reading the error
// does not clear it, so it stays until the next scripted failure.
RSDK_EXPORT long RSDK_GetErrorNumber(H, long* api, long* error)
{
    if (!api && !error)
        return -1;
    if (api)
        *api = 0;
    if (error)
        *error = g_state.lastError;
    return 0;
}
RSDK_EXPORT long RSDK_GetVersionString(char*) { return 0; }
RSDK_EXPORT long RSDK_GetDeviceInfo(H, RSDK_DeviceInformation*) { return 0; }
RSDK_EXPORT long RSDK_GetDeviceInfoEx(H, RSDK_DeviceInformation*, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_WriteDeviceName(H, char*) { return 0; }
RSDK_EXPORT long RSDK_GetFirmwareVersion(H, char*) { return 0; }
RSDK_EXPORT long RSDK_GetLensInfo(H, RSDK_LensInformation*) { return 0; }
RSDK_EXPORT long RSDK_GetLensVersion(H, char*) { return 0; }
RSDK_EXPORT long RSDK_CapPriorityMode(H, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_SetPriorityMode(H, long) { return 0; }
// Counts its calls, so a test can tell how often the mode was asked for; the answer is always 1.
RSDK_EXPORT long RSDK_GetPriorityMode(H, long* mode)
{
    std::lock_guard<std::mutex> lock(g_state.mutex);
    ++g_state.priorityReads;
    *mode = 1;
    return 0;
}
// Called first without a list to learn the count, then with one, where n gives the room on entry
// and the number written on return. With five modes and room for three, three are copied and n
// becomes 3.
RSDK_EXPORT long RSDK_CapRelease(H, long* n, long* list)
{
    std::lock_guard<std::mutex> lock(g_state.mutex);
    if (!n)
        return -1;
    const long count = static_cast<long>(g_state.releaseList.size());
    if (list) {
        // The smaller of the two counts, so that a caller's short list is not overrun.
        const long written = count < *n ? count : *n;
        for (long i = 0; i < written; ++i)
            list[i] = g_state.releaseList[i];
        *n = written;
    } else {
        *n = count;
    }
    return 0;
}
RSDK_EXPORT long RSDK_CapReleaseEx(H, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_Release(H, long mode, long* shotOption, long* afStatus)
{
    return release(mode, shotOption, afStatus);
}
// Shares its script and its record with RSDK_Release, so a test sees the modes in order whichever
// of the two was called.
RSDK_EXPORT long RSDK_ReleaseEx(H, long mode, long* shotOption, long* status)
{
    return release(mode, shotOption, status);
}
RSDK_EXPORT long RSDK_GetReleaseStatus(H, long* status)
{
    std::lock_guard<std::mutex> lock(g_state.mutex);
    // Takes the number of earlier reads as the index. With two scripted statuses, reads 0 and 1
    // come from the list and every later one gives statusAfter, so polling can go on for as long
    // as it likes.
    const int i = g_state.statusReads++;
    *status = i < static_cast<int>(g_state.statuses.size()) ? g_state.statuses[i] : g_state.statusAfter;
    return 0;
}
// Fills in just the format and the size; the other fields keep what the caller put there.
RSDK_EXPORT long RSDK_ReadImageInfo(H, RSDK_ImageInformation* info)
{
    std::lock_guard<std::mutex> lock(g_state.mutex);
    info->lFormat = g_state.imageFormat;
    info->lDataSize = g_state.imageSize;
    return 0;
}
// Success without a byte written: the buffer keeps its earlier content, here and in
// RSDK_ReadPreview.
RSDK_EXPORT long RSDK_ReadImage(H, unsigned char*, unsigned long) { return 0; }
RSDK_EXPORT long RSDK_ReadPreview(H, unsigned char*, unsigned long) { return 0; }
RSDK_EXPORT long RSDK_DeleteImage(H)
{
    std::lock_guard<std::mutex> lock(g_state.mutex);
    // Counts attempts, so a deletion that the script refuses is counted too.
    ++g_state.deletes;
    return answer(g_state.deleteAnswer);
}
RSDK_EXPORT long RSDK_PassOverImage(H)
{
    std::lock_guard<std::mutex> lock(g_state.mutex);
    ++g_state.passOvers;
    return 0;
}
RSDK_EXPORT long RSDK_GetBufferCapacity(H, long* shootable, long* total)
{
    std::lock_guard<std::mutex> lock(g_state.mutex);
    // Holds the number of reads before this one. A read that is then refused still counts towards
    // countDropsAfter.
    const int reads = g_state.capacityReads++;
    if (g_state.capacityAnswer.result != 0)
        return answer(g_state.capacityAnswer);
    // Lets the count fall as if shots were being taken. With countDropsAfter 2 and 10 shootable,
    // the reads give 10, 10, 9, 8; a negative value keeps the count steady.
    if (g_state.countDropsAfter >= 0 && reads >= g_state.countDropsAfter)
        --g_state.shootable;
    *shootable = g_state.shootable;
    *total = 999;
    return 0;
}
// Accepts the call and does nothing; the outputs of the Cap and Get calls of this kind stay as the
// caller set them.
RSDK_EXPORT long RSDK_CapAEMode(H, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_SetAEMode(H, long) { return 0; }
RSDK_EXPORT long RSDK_GetAEMode(H, long*) { return 0; }
RSDK_EXPORT long RSDK_CapShutterSpeed(H, long*, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_SetShutterSpeed(H, long, long) { return 0; }
RSDK_EXPORT long RSDK_GetShutterSpeed(H, long* code, long* bulb)
{
    std::lock_guard<std::mutex> lock(g_state.mutex);
    // On a scripted failure neither the speed nor the bulb flag is written.
    if (g_state.shutterAnswer.result != 0)
        return answer(g_state.shutterAnswer);
    *code = g_state.shutterSpeed;
    *bulb = g_state.bulb;
    return 0;
}
RSDK_EXPORT long RSDK_CapExposureBias(H, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_SetExposureBias(H, long) { return 0; }
RSDK_EXPORT long RSDK_GetExposureBias(H, long*) { return 0; }
RSDK_EXPORT long RSDK_CapDynamicRange(H, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_SetDynamicRange(H, long) { return 0; }
RSDK_EXPORT long RSDK_GetDynamicRange(H, long*) { return 0; }
RSDK_EXPORT long RSDK_CapSensitivity(H, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_SetSensitivity(H, long) { return 0; }
RSDK_EXPORT long RSDK_GetSensitivity(H, long*) { return 0; }
RSDK_EXPORT long RSDK_CapMeteringMode(H, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_SetMeteringMode(H, long) { return 0; }
RSDK_EXPORT long RSDK_GetMeteringMode(H, long*) { return 0; }
RSDK_EXPORT long RSDK_CapLensZoomPos(H, long*, long*, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_GetLensZoomPos(H, long*) { return 0; }
RSDK_EXPORT long RSDK_SetLensZoomPos(H, long) { return 0; }
RSDK_EXPORT long RSDK_CapWBMode(H, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_SetWBMode(H, long) { return 0; }
RSDK_EXPORT long RSDK_GetWBMode(H, long*) { return 0; }
RSDK_EXPORT long RSDK_CapWBColorTemp(H, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_SetWBColorTemp(H, long) { return 0; }
RSDK_EXPORT long RSDK_GetWBColorTemp(H, long*) { return 0; }
RSDK_EXPORT long RSDK_CapMediaRecord(H, long*, long*) { return 0; }
// Keeps the code twice: in the list, for the order of the sets, and as the current value, which
// RSDK_GetMediaRecord then returns as a camera would.
RSDK_EXPORT long RSDK_SetMediaRecord(H, long code)
{
    std::lock_guard<std::mutex> lock(g_state.mutex);
    g_state.mediaRecordsSet.push_back(code);
    g_state.mediaRecord = code;
    return 0;
}
RSDK_EXPORT long RSDK_GetMediaRecord(H, long* code)
{
    std::lock_guard<std::mutex> lock(g_state.mutex);
    // The scripted failure concerns reading alone; a set still succeeds and is recorded.
    if (g_state.mediaAnswer.result != 0)
        return answer(g_state.mediaAnswer);
    *code = g_state.mediaRecord;
    return 0;
}
RSDK_EXPORT long RSDK_CapForceMode(H, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_SetForceMode(H, long mode)
{
    std::lock_guard<std::mutex> lock(g_state.mutex);
    // Only recorded: no call here gives the mode back, so a test checks it in the list.
    g_state.forceModes.push_back(mode);
    return 0;
}
RSDK_EXPORT long RSDK_CapDriveMode(H, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_GetDriveMode(H, long*) { return 0; }
RSDK_EXPORT long RSDK_SetDriveMode(H, long) { return 0; }
RSDK_EXPORT long RSDK_CapAperture(H, long, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_SetAperture(H, long) { return 0; }
RSDK_EXPORT long RSDK_GetAperture(H, long*) { return 0; }
RSDK_EXPORT long RSDK_CapMode(H, long*, long*) { return 0; }
RSDK_EXPORT long RSDK_SetMode(H, long) { return 0; }
RSDK_EXPORT long RSDK_GetMode(H, long*) { return 0; }
#ifndef FAKE_SDK_NO_MODEL_CALLS
RSDK_EXPORT long RSDK_CapProp(H, long, long, ...) { return 0; }
// The values that follow the code are not read, so a test can check which settings were made and
// in what order, but not to what.
RSDK_EXPORT long RSDK_SetProp(H, long code, long, ...)
{
    std::lock_guard<std::mutex> lock(g_state.mutex);
    g_state.propCodes.push_back(code);
    return 0;
}
RSDK_EXPORT long RSDK_GetProp(H, long code, long count, ...)
{
    std::lock_guard<std::mutex> lock(g_state.mutex);
    // Goes into the same list as the sets, so the order between reads and sets can be checked as
    // well.
    g_state.propCodes.push_back(code);
    // The one property with a scripted value. The pointer is taken from the arguments only when
    // the caller says it passed exactly one; for other codes or counts the call succeeds and
    // writes nothing.
    if (code == 0x3328 && count == 1) {
        va_list args;
        va_start(args, count);
        *va_arg(args, long*) = g_state.throughImageZoom;
        va_end(args);
    }
    return 0;
}
#endif
RSDK_EXPORT long RSDK_SetBackupSettings(H, long, unsigned char*) { return 0; }
RSDK_EXPORT long RSDK_GetBackupSettings(H, long*, unsigned char*) { return 0; }
RSDK_EXPORT long RSDK_OpenEx(char*, H*, long*, void*) { return -1; }
#ifndef FAKE_SDK_NO_SERIAL
RSDK_EXPORT long RSDK_GetSerialNo(long, char*, char*) { return 0; }
#endif
