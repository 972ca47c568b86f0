// What every export does before RSDK_Init and after RSDK_Exit, and the time-out setters.
#include <functional>
#include <string>
#include <vector>

#include "CameraFixture.h"
#include "Framework/CSDKAPI.h"
#include "camera/Common/Command/CCameraCommandApiPreProcess.h"
#include "sdk/RSDKAPI.h"

namespace {

// One export with its arguments bound, so that the test can run them all in one loop. The name,
// without the RSDK_ prefix, goes into the failure message, and std::function turns the integer
// result of each export into the same long.
struct Call {
    const char* name;
    std::function<long()> run;
};

// Every export that needs an instance, with arguments that would be accepted on an open camera.
std::vector<Call> InstanceExports()
{
    // The calls run after this function has returned, so what they point at needs static storage;
    // locals would be gone by then. Lambdas do not capture statics, which is why entries that need
    // no handle have an empty capture list and the others copy only h. The variables are shared
    // between entries and between both rounds of the test, so no entry may count on the value it
    // finds in one.
    static long n, v, w, x, y, z, a, b, c;
    // GetMovieShutterSpeed takes a pointer to long long, to which a pointer to long does not
    // convert, even where both types have the same size.
    static long long ll;
    static char text[256];
    static unsigned char data[64];
    static RSDK_ImageInformation image;
    static RSDK_DeviceInformation device;
    static RSDK_LensInformation lens;
    static RSDK_CHANGEDPROPERTY changed;
    // Non-null on purpose: a null handle would itself be a reason to fail, whereas here the
    // failure should come from there being no instance. The address is that of a plain structure,
    // which has never been registered as a handle.
    RSDK_HANDLE h = reinterpret_cast<RSDK_HANDLE>(&device);  // never live: the call must not read it
    // An export added to the SDK that needs an instance belongs in this list, or the test does not
    // cover it. RSDK_SetCmdTimeout and RSDK_SetShootingTimeout are left out because they return 0
    // without an instance; RSDK_GetErrorNumber is left out because it still reports the
    // process-wide pair and is what the test reads with.
    return {
        {"Exit", [] { return RSDK_Exit(); }},
        {"GetErrorDetails", [=] { return RSDK_GetErrorDetails(h, &v); }},
        {"GetVersionString", [] { return RSDK_GetVersionString(text); }},
        {"Detect", [] { return RSDK_Detect(RSDK_INTERFACE_USB, nullptr, nullptr, &n); }},
        {"Append", [] { return RSDK_Append(RSDK_INTERFACE_USB, nullptr, nullptr, &n, nullptr); }},
        {"Detect_Logo", [] { return RSDK_Detect_Logo(text, text, 100, &n); }},
        {"GetSerialNo", [] { return RSDK_GetSerialNo(0, text, text); }},
        {"Open",
         [] {
             RSDK_HANDLE out = nullptr;
             return RSDK_Open(0, &out, nullptr, 0);
         }},
        {"OpenEx",
         [] {
             RSDK_HANDLE out = nullptr;
             // A writable array, since C++ does not convert a string literal to a pointer to plain
             // char.
             char dev[] = "IDEX:0";
             return RSDK_OpenEx(dev, &out, &n, nullptr);
         }},
        {"Close", [=] { return RSDK_Close(h); }},
        {"PowerOFF", [=] { return RSDK_PowerOFF(h); }},
        {"GetChangedProperty", [=] { return RSDK_GetChangedProperty(h, &changed); }},
        {"GetPropertyValue", [=] { return RSDK_GetPropertyValue(h, 0x5005, 4, &v); }},
        {"SetPropertyValue", [=] { return RSDK_SetPropertyValue(h, 0x5005, 4, &v); }},
        {"GetPropertyCaps", [=] { return RSDK_GetPropertyCaps(h, 0x5005, &v, &w, &n, nullptr); }},
        {"CapProp", [=] { return RSDK_CapProp(h, 0x1331, 0); }},
        {"SetProp", [=] { return RSDK_SetProp(h, 0x1332, 1, 2L); }},
        {"GetProp", [=] { return RSDK_GetProp(h, 0x1333, 1, &v); }},
        {"GetModelDependentAPIInfo", [=] { return RSDK_GetModelDependentAPIInfo(h, 0x1331, text, &v, text); }},
        {"GetBufferCapacity", [=] { return RSDK_GetBufferCapacity(h, &v, &w); }},
        {"ReadImageInfo", [=] { return RSDK_ReadImageInfo(h, &image); }},
        {"ReadPreview", [=] { return RSDK_ReadPreview(h, data, sizeof data); }},
        {"ReadImage", [=] { return RSDK_ReadImage(h, data, sizeof data); }},
        {"DeleteImage", [=] { return RSDK_DeleteImage(h); }},
        {"PassOverImage", [=] { return RSDK_PassOverImage(h); }},
        {"ClearAllImage", [=] { return RSDK_ClearAllImage(h); }},
        {"SetBackupSettings", [=] { return RSDK_SetBackupSettings(h, sizeof data, data); }},
        {"GetBackupSettings", [=] { return RSDK_GetBackupSettings(h, &n, nullptr); }},
        {"CapRecordingStatus", [=] { return RSDK_CapRecordingStatus(h, &n, nullptr); }},
        {"GetRecordingStatus", [=] { return RSDK_GetRecordingStatus(h, &v); }},
        {"GetDeviceInfo", [=] { return RSDK_GetDeviceInfo(h, &device); }},
        {"GetDeviceInfoEx", [=] { return RSDK_GetDeviceInfoEx(h, &device, &n, nullptr); }},
        {"GetFirmwareVersion", [=] { return RSDK_GetFirmwareVersion(h, text); }},
        {"GetLensVersion", [=] { return RSDK_GetLensVersion(h, text); }},
        {"GetLensInfo", [=] { return RSDK_GetLensInfo(h, &lens); }},
        {"CapAperture", [=] { return RSDK_CapAperture(h, 0, &n, nullptr); }},
        {"CapLensZoomPos", [=] { return RSDK_CapLensZoomPos(h, &n, nullptr, nullptr, nullptr); }},
        {"CheckBatteryInfo", [=] { return RSDK_CheckBatteryInfo(h, &a, &b, &c, &v, &w, &x, &y, &z); }},
        {"WriteDeviceName",
         [=] {
             char name[] = "Studio";
             return RSDK_WriteDeviceName(h, name);
         }},
        {"CapPriorityMode", [=] { return RSDK_CapPriorityMode(h, &n, nullptr); }},
        {"SetPriorityMode", [=] { return RSDK_SetPriorityMode(h, 1); }},
        {"GetPriorityMode", [=] { return RSDK_GetPriorityMode(h, &v); }},
        {"CapRelease", [=] { return RSDK_CapRelease(h, &n, nullptr); }},
        {"CapReleaseEx", [=] { return RSDK_CapReleaseEx(h, &n, nullptr); }},
        {"CapAEMode", [=] { return RSDK_CapAEMode(h, &n, nullptr); }},
        {"SetAEMode", [=] { return RSDK_SetAEMode(h, 2); }},
        {"GetAEMode", [=] { return RSDK_GetAEMode(h, &v); }},
        {"CapShutterSpeed", [=] { return RSDK_CapShutterSpeed(h, &n, nullptr, &w); }},
        {"SetShutterSpeed", [=] { return RSDK_SetShutterSpeed(h, 8000, 0); }},
        {"GetShutterSpeed", [=] { return RSDK_GetShutterSpeed(h, &v, &w); }},
        {"CapExposureBias", [=] { return RSDK_CapExposureBias(h, &n, nullptr); }},
        {"SetExposureBias", [=] { return RSDK_SetExposureBias(h, 1); }},
        {"GetExposureBias", [=] { return RSDK_GetExposureBias(h, &v); }},
        {"CapSensitivity", [=] { return RSDK_CapSensitivity(h, &n, nullptr); }},
        {"SetSensitivity", [=] { return RSDK_SetSensitivity(h, 200); }},
        {"GetSensitivity", [=] { return RSDK_GetSensitivity(h, &v); }},
        {"CapDynamicRange", [=] { return RSDK_CapDynamicRange(h, &n, nullptr); }},
        {"SetDynamicRange", [=] { return RSDK_SetDynamicRange(h, 100); }},
        {"GetDynamicRange", [=] { return RSDK_GetDynamicRange(h, &v); }},
        {"CapMeteringMode", [=] { return RSDK_CapMeteringMode(h, &n, nullptr); }},
        {"SetMeteringMode", [=] { return RSDK_SetMeteringMode(h, 2); }},
        {"GetMeteringMode", [=] { return RSDK_GetMeteringMode(h, &v); }},
        {"SetLensZoomPos", [=] { return RSDK_SetLensZoomPos(h, 1); }},
        {"GetLensZoomPos", [=] { return RSDK_GetLensZoomPos(h, &v); }},
        {"SetAperture", [=] { return RSDK_SetAperture(h, 280); }},
        {"GetAperture", [=] { return RSDK_GetAperture(h, &v); }},
        {"CapWBMode", [=] { return RSDK_CapWBMode(h, &n, nullptr); }},
        {"SetWBMode", [=] { return RSDK_SetWBMode(h, 2); }},
        {"GetWBMode", [=] { return RSDK_GetWBMode(h, &v); }},
        {"CapWBColorTemp", [=] { return RSDK_CapWBColorTemp(h, &n, nullptr); }},
        {"SetWBColorTemp", [=] { return RSDK_SetWBColorTemp(h, 5500); }},
        {"GetWBColorTemp", [=] { return RSDK_GetWBColorTemp(h, &v); }},
        {"CapMovieShutterSpeed", [=] { return RSDK_CapMovieShutterSpeed(h, &n, nullptr); }},
        {"SetMovieShutterSpeed", [=] { return RSDK_SetMovieShutterSpeed(h, 1); }},
        {"GetMovieShutterSpeed", [=] { return RSDK_GetMovieShutterSpeed(h, &ll); }},
        {"CapMovieExposureBias", [=] { return RSDK_CapMovieExposureBias(h, &n, nullptr); }},
        {"SetMovieExposureBias", [=] { return RSDK_SetMovieExposureBias(h, 1); }},
        {"GetMovieExposureBias", [=] { return RSDK_GetMovieExposureBias(h, &v); }},
        {"CapMovieSensitivity", [=] { return RSDK_CapMovieSensitivity(h, &n, nullptr); }},
        {"SetMovieSensitivity", [=] { return RSDK_SetMovieSensitivity(h, 400); }},
        {"GetMovieSensitivity", [=] { return RSDK_GetMovieSensitivity(h, &v); }},
        {"CapMovieAperture", [=] { return RSDK_CapMovieAperture(h, &n, nullptr); }},
        {"SetMovieAperture", [=] { return RSDK_SetMovieAperture(h, 280); }},
        {"GetMovieAperture", [=] { return RSDK_GetMovieAperture(h, &v); }},
        {"CapMovieDynamicRange", [=] { return RSDK_CapMovieDynamicRange(h, &n, nullptr); }},
        {"SetMovieDynamicRange", [=] { return RSDK_SetMovieDynamicRange(h, 100); }},
        {"GetMovieDynamicRange", [=] { return RSDK_GetMovieDynamicRange(h, &v); }},
        {"CapMovieMeteringMode", [=] { return RSDK_CapMovieMeteringMode(h, &n, nullptr); }},
        {"SetMovieMeteringMode", [=] { return RSDK_SetMovieMeteringMode(h, 2); }},
        {"GetMovieMeteringMode", [=] { return RSDK_GetMovieMeteringMode(h, &v); }},
        {"CapMovieWBMode", [=] { return RSDK_CapMovieWBMode(h, &n, nullptr); }},
        {"SetMovieWBMode", [=] { return RSDK_SetMovieWBMode(h, 2); }},
        {"GetMovieWBMode", [=] { return RSDK_GetMovieWBMode(h, &v); }},
        {"CapMovieWBColorTemp", [=] { return RSDK_CapMovieWBColorTemp(h, &n, nullptr); }},
        {"SetMovieWBColorTemp", [=] { return RSDK_SetMovieWBColorTemp(h, 5500); }},
        {"GetMovieWBColorTemp", [=] { return RSDK_GetMovieWBColorTemp(h, &v); }},
        {"CapMediaRecord", [=] { return RSDK_CapMediaRecord(h, &n, nullptr); }},
        {"SetMediaRecord", [=] { return RSDK_SetMediaRecord(h, 1); }},
        {"GetMediaRecord", [=] { return RSDK_GetMediaRecord(h, &v); }},
        {"CapForceMode", [=] { return RSDK_CapForceMode(h, &n, nullptr); }},
        {"SetForceMode", [=] { return RSDK_SetForceMode(h, 0); }},
        {"CapDriveMode", [=] { return RSDK_CapDriveMode(h, &n, nullptr); }},
        {"SetDriveMode", [=] { return RSDK_SetDriveMode(h, 1); }},
        {"GetDriveMode", [=] { return RSDK_GetDriveMode(h, &v); }},
        {"CapMode", [=] { return RSDK_CapMode(h, &n, nullptr); }},
        {"SetMode", [=] { return RSDK_SetMode(h, 0); }},
        {"GetMode", [=] { return RSDK_GetMode(h, &v); }},
        {"SetCustomSettingParameter",
         [=] {
             // Static locals of a lambda are created once, start zeroed and keep their contents,
             // so the second round gets the same slot and results objects.
             // RSDK_CUSTOM_RESULTS_WRITE sets the length of the results array.
             static RSDK_CustomSettingParameter slot;
             static std::int64_t results[RSDK_CUSTOM_RESULTS_WRITE];
             return RSDK_SetCustomSettingParameter(h, 1, text, &slot, results);
         }},
        {"GetCustomSettingParameter",
         [=] {
             // These are separate objects from those of the same name in the set call above, so
             // nothing passes from one entry to the other.
             static RSDK_CustomSettingParameter slot;
             static std::int64_t results[RSDK_CUSTOM_RESULTS_WRITE];
             return RSDK_GetCustomSettingParameter(h, 1, text, &slot, results);
         }},
        {"SetRAWSettings",
         [=] {
             // The initialiser is a lambda called on the spot and run once, at first use: r{}
             // zeroes the structure and only the version is filled in. The get entry below passes
             // its structure merely zeroed, with no version.
             static RSDK_RAWSettings raw = [] {
                 RSDK_RAWSettings r{};
                 r.lStructVer = RSDK_RAWSETTINGS_VERSION;
                 return r;
             }();
             return RSDK_SetRAWSettings(h, &raw);
         }},
        {"GetRAWSettings",
         [=] {
             static RSDK_RAWSettings raw;
             return RSDK_GetRAWSettings(h, &raw);
         }},
        {"Release", [=] { return RSDK_Release(h, 0x0104, &v, &w); }},
        {"ReleaseEx", [=] { return RSDK_ReleaseEx(h, 0x30005, &v, &w); }},
        {"GetReleaseStatus", [=] { return RSDK_GetReleaseStatus(h, &v); }},
        {"CapReleaseStatus", [=] { return RSDK_CapReleaseStatus(h, &n, nullptr); }},
        {"ConvertRAWImage", [=] { return RSDK_ConvertRAWImage(h, 1); }},
        {"GetIOPCode", [=] { return RSDK_GetIOPCode(h, text); }},
        {"GetTetherRAWConditionCode", [=] { return RSDK_GetTetherRAWConditionCode(h, text); }},
        {"GetTetherRawCompatibilityCode", [=] { return RSDK_GetTetherRawCompatibilityCode(h, text); }},
        {"SendRAWFromPC", [=] { return RSDK_SendRAWFromPC(h, data, sizeof data); }},
        {"FirmwareVersionUp", [=] { return RSDK_FirmwareVersionUp(h, data, sizeof data); }},
        {"LensVersionUp", [=] { return RSDK_LensVersionUp(h, data, sizeof data); }},
        {"GetFirmwareFileVersion",
         [] {
             // The path is meant to name no file, so the test needs no firmware on the machine
             // that runs it; the array is writable like the device string above.
             static char path[] = "/nonexistent/firmware.dat";
             return RSDK_GetFirmwareFileVersion(path, text);
         }},
    };
}

using ExportConventions = CameraFixture;

TEST_F(ExportConventions, WithoutInstancesEveryExportFailsAndRecordsNothing)
{
    // Round 0 runs before this test has called RSDK_Init, round 1 after a start and an exit, so a
    // pool left half alive by RSDK_Exit would show up only in round 1.
    for (int phase = 0; phase < 2; ++phase) {
        if (phase == 1) {
            // After a start and an exit the pool is gone again.
            ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
            // This exit succeeds because it has a pool to end; the Exit entry of the list, run
            // right afterwards, finds none and must give -1.
            ASSERT_EQ(RSDK_Exit(), 0);
        }
        // Reads the process-wide pair through the public export. Starting from -5 keeps the result
        // defined even if the export leaves its outputs alone.
        auto recorded = [] {
            long api = -5, number = -5;
            RSDK_GetErrorNumber(nullptr, &api, &number);
            return std::make_pair(api, number);
        };
        // Taken again in each round, because the start and exit in between may have recorded a
        // pair of their own. The calls are compared with this and not with a fixed value, since
        // the pair is shared by the process and may come from an earlier test.
        const auto before = recorded();
        for (const Call& call : InstanceExports()) {
            EXPECT_EQ(call.run(), -1) << call.name << (phase == 0 ? " before RSDK_Init" : " after RSDK_Exit");
            // Compared after each call and not once at the end, so that a recorded error is put
            // down to the export that caused it.
            EXPECT_EQ(recorded(), before) << call.name << " recorded an error";
        }
        // The time-out setters are the exception: without a pool they have nothing to change and
        // still report success.
        EXPECT_EQ(RSDK_SetCmdTimeout(3000), 0);
        EXPECT_EQ(RSDK_SetShootingTimeout(), 0);
        EXPECT_EQ(RSDK_SetShootingTimeout(1L, 2L, "x"), 0);
    }
}

TEST_F(ExportConventions, CommandTimeoutGoesToTheFirstFreeInstance)
{
    // Set before the start: nothing to change, and the pool starts with the default.
    EXPECT_EQ(RSDK_SetCmdTimeout(3000), 0);
    ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
    // No handle is attached in this test, so this is the instance that the setter further down
    // will pick as well; the pointer must not be used after RSDK_Exit.
    CSDKAPI* first = CSDKAPI::GetInstance(nullptr, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->m_pApiPreProcess, nullptr);
    // Finding 15000 and not 3000 shows that the value given before the start was not kept for
    // later.
    EXPECT_EQ(first->m_pApiPreProcess->GetCmdTimeout(), 15000u);
    EXPECT_EQ(RSDK_SetCmdTimeout(3000), 0);
    EXPECT_EQ(first->m_pApiPreProcess->GetCmdTimeout(), 3000u);
    // The second instance in the pool still has the default, so one call to the setter does not
    // change the whole pool.
    EXPECT_EQ(CSDKAPI::GetInstanceOfIndex(1)->m_pApiPreProcess->GetCmdTimeout(), 15000u);
    // Takes the pool down again, since another test in the same process may depend on there being
    // none, as round 0 above does.
    RSDK_Exit();
}

}  // namespace
