// The QVLMAPI bundle as the bridge meets it: loaded by path, its functions bound by name.
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CameraFixture.h"
#include "SdkTestSupport.h"
#include "sdk/RSDKAPI.h"
#include "testsupport/ExportedSymbols.h"

namespace {

// Tests the built bundle from outside, through symbol lookup instead of linking. The first test
// compares the bundle's exported symbols with this list, the second runs a short session through
// looked-up pointers, and the last sets property reads against the loss of the camera. Each test
// loads the bundle before looking up names and unloads it at the end, so a pointer obtained from
// it is valid just in between. The list is a contract in both directions: a missing name and an
// additional one both fail.
const std::set<std::string> kExports = {
    "RSDK_Init",
    "RSDK_Exit",
    "RSDK_GetErrorNumber",
    "RSDK_GetErrorDetails",
    "RSDK_Detect",
    "RSDK_Append",
    "RSDK_Detect_Logo",
    "RSDK_GetSerialNo",
    "DEBUG_StartLog",
    "DEBUG_EndLog",
    "DEBUG_LOG_PRINTF",
    "DEBUG_LOG_WRITE_DATA",
    "DEBUG_SaveBinary",
    "KTLPTPModule",
    "RSDK_Open",
    "RSDK_OpenEx",
    "RSDK_Close",
    "RSDK_PowerOFF",
    "RSDK_GetChangedProperty",
    "RSDK_CapProp",
    "RSDK_SetProp",
    "RSDK_GetProp",
    "RSDK_GetModelDependentAPIInfo",
    "RSDK_GetPropertyCaps",
    "RSDK_SetPropertyValue",
    "RSDK_GetPropertyValue",
    "RSDK_GetBufferCapacity",
    "RSDK_ReadImageInfo",
    "RSDK_ReadPreview",
    "RSDK_ReadImage",
    "RSDK_DeleteImage",
    "RSDK_PassOverImage",
    "RSDK_ClearAllImage",
    "RSDK_SetBackupSettings",
    "RSDK_GetBackupSettings",
    "RSDK_SetCmdTimeout",
    "RSDK_SetShootingTimeout",
    "RSDK_CapRecordingStatus",
    "RSDK_GetRecordingStatus",
    "RSDK_GetDeviceInfo",
    "RSDK_GetDeviceInfoEx",
    "RSDK_GetVersionString",
    "RSDK_GetFirmwareVersion",
    "RSDK_GetLensVersion",
    "RSDK_GetLensInfo",
    "RSDK_CapAperture",
    "RSDK_CapLensZoomPos",
    "RSDK_CheckBatteryInfo",
    "RSDK_WriteDeviceName",
    "RSDK_CapPriorityMode",
    "RSDK_SetPriorityMode",
    "RSDK_GetPriorityMode",
    "RSDK_CapRelease",
    "RSDK_CapReleaseEx",
    "RSDK_CapAEMode",
    "RSDK_SetAEMode",
    "RSDK_GetAEMode",
    "RSDK_CapShutterSpeed",
    "RSDK_SetShutterSpeed",
    "RSDK_GetShutterSpeed",
    "RSDK_CapExposureBias",
    "RSDK_SetExposureBias",
    "RSDK_GetExposureBias",
    "RSDK_CapSensitivity",
    "RSDK_SetSensitivity",
    "RSDK_GetSensitivity",
    "RSDK_CapDynamicRange",
    "RSDK_SetDynamicRange",
    "RSDK_GetDynamicRange",
    "RSDK_CapMeteringMode",
    "RSDK_SetMeteringMode",
    "RSDK_GetMeteringMode",
    "RSDK_SetLensZoomPos",
    "RSDK_GetLensZoomPos",
    "RSDK_SetAperture",
    "RSDK_GetAperture",
    "RSDK_CapWBMode",
    "RSDK_SetWBMode",
    "RSDK_GetWBMode",
    "RSDK_CapWBColorTemp",
    "RSDK_SetWBColorTemp",
    "RSDK_GetWBColorTemp",
    "RSDK_CapMovieShutterSpeed",
    "RSDK_SetMovieShutterSpeed",
    "RSDK_GetMovieShutterSpeed",
    "RSDK_CapMovieExposureBias",
    "RSDK_SetMovieExposureBias",
    "RSDK_GetMovieExposureBias",
    "RSDK_CapMovieSensitivity",
    "RSDK_SetMovieSensitivity",
    "RSDK_GetMovieSensitivity",
    "RSDK_CapMovieAperture",
    "RSDK_SetMovieAperture",
    "RSDK_GetMovieAperture",
    "RSDK_CapMovieDynamicRange",
    "RSDK_SetMovieDynamicRange",
    "RSDK_GetMovieDynamicRange",
    "RSDK_CapMovieMeteringMode",
    "RSDK_SetMovieMeteringMode",
    "RSDK_GetMovieMeteringMode",
    "RSDK_CapMovieWBMode",
    "RSDK_SetMovieWBMode",
    "RSDK_GetMovieWBMode",
    "RSDK_CapMovieWBColorTemp",
    "RSDK_SetMovieWBColorTemp",
    "RSDK_GetMovieWBColorTemp",
    "RSDK_CapMediaRecord",
    "RSDK_SetMediaRecord",
    "RSDK_GetMediaRecord",
    "RSDK_CapForceMode",
    "RSDK_SetForceMode",
    "RSDK_CapDriveMode",
    "RSDK_SetDriveMode",
    "RSDK_GetDriveMode",
    "RSDK_CapMode",
    "RSDK_SetMode",
    "RSDK_GetMode",
    "RSDK_Release",
    "RSDK_ReleaseEx",
    "RSDK_GetReleaseStatus",
    "RSDK_CapReleaseStatus",
    "RSDK_SetCustomSettingParameter",
    "RSDK_GetCustomSettingParameter",
    "RSDK_SetRAWSettings",
    "RSDK_GetRAWSettings",
    "RSDK_ConvertRAWImage",
    "RSDK_GetIOPCode",
    "RSDK_GetTetherRAWConditionCode",
    "RSDK_GetTetherRawCompatibilityCode",
    "RSDK_SendRAWFromPC",
    "RSDK_FirmwareVersionUp",
    "RSDK_LensVersionUp",
    "RSDK_GetFirmwareFileVersion",
};

using BundleTest = CameraFixture;

}  // namespace

TEST_F(BundleTest, ExportsExactlyItsInterface)
{
    auto executable = m_sdkBundle->executablePath();
    ASSERT_TRUE(executable.has_value());
    const auto names = testsupport::exportedSymbols(*executable);
    ASSERT_TRUE(names.has_value());
    // Comparing whole sets also catches a helper that became visible by accident, which a lookup
    // of the expected names would miss.
    EXPECT_EQ(*names, kExports);
    const auto count = [&](const char* prefix) {
        return std::count_if(kExports.begin(), kExports.end(),
                             [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
    };
    // These counts are taken over the test's own list and guard it against unnoticed edits. 127
    // and 5 leave one of the 133 names, KTLPTPModule, outside both prefixes. A new export needs
    // its name in the list and the matching number raised.
    EXPECT_EQ(count("RSDK_"), 127);
    EXPECT_EQ(count("DEBUG_"), 5);
    // The bridge binds by name: every one of them is found that way.
    ASSERT_TRUE(m_sdkBundle->load()) << m_sdkBundle->lastError();
    for (const std::string& name : kExports)
        EXPECT_NE(m_sdkBundle->symbol(name), nullptr) << name;
    m_sdkBundle->unload();
}

TEST_F(BundleTest, StartsDetectsAndEndsThroughItsBoundFunctions)
{
    UsbCamera("Q-M3", "SN-0001");
    ASSERT_TRUE(m_sdkBundle->load()) << m_sdkBundle->lastError();
    // The pointer type comes from the header's declaration, so the calls below follow its
    // signature; the lookup itself checks the name alone.
    auto init = reinterpret_cast<decltype(&RSDK_Init)>(m_sdkBundle->symbol("RSDK_Init"));
    auto exit = reinterpret_cast<decltype(&RSDK_Exit)>(m_sdkBundle->symbol("RSDK_Exit"));
    auto detect = reinterpret_cast<decltype(&RSDK_Detect)>(m_sdkBundle->symbol("RSDK_Detect"));
    auto serialNo = reinterpret_cast<decltype(&RSDK_GetSerialNo)>(m_sdkBundle->symbol("RSDK_GetSerialNo"));
    auto errorNumber = reinterpret_cast<decltype(&RSDK_GetErrorNumber)>(m_sdkBundle->symbol("RSDK_GetErrorNumber"));
    // This symbol is data, an array of module file names, so its address is used as a pointer to
    // the first element and not as a function.
    auto modules = static_cast<const char**>(m_sdkBundle->symbol("KTLPTPModule"));
    auto endLog = reinterpret_cast<decltype(&DEBUG_EndLog)>(m_sdkBundle->symbol("DEBUG_EndLog"));
    auto printf = reinterpret_cast<decltype(&DEBUG_LOG_PRINTF)>(m_sdkBundle->symbol("DEBUG_LOG_PRINTF"));
    ASSERT_TRUE(init && exit && detect && serialNo && errorNumber && modules && endLog && printf);
    // An internal C++ method must not be found, even under its mangled name.
    EXPECT_EQ(m_sdkBundle->symbol("_ZN7CSDKAPI12InitInstanceEv"), nullptr);
    EXPECT_STREQ(modules[0], "KTLPTP.dylib");
    EXPECT_STREQ(modules[1], "KTLPTPIP.dylib");
    // The log functions are called before init on purpose: they have to work without a started
    // SDK.
    EXPECT_EQ(printf("--> Init()"), 1);
    endLog();

    ASSERT_EQ(init(m_sdkBundle), 0);
    long n = 0;
    // Null lists are accepted here, and the number of cameras found comes back through n.
    ASSERT_EQ(detect(0x01, nullptr, nullptr, &n), 0);
    ASSERT_EQ(n, 1);
    char serial[256] = {}, model[256] = {};
    EXPECT_EQ(serialNo(0, serial, model), 0);
    EXPECT_STREQ(serial, "SN-0001");
    EXPECT_STREQ(model, "Q-M3");
    long api = 0, number = 0;
    // The null handle asks for the process-wide record. The calls since init all succeeded, yet
    // the record must carry an API code, so successful calls are noted there too.
    EXPECT_EQ(errorNumber(nullptr, &api, &number), 0);
    EXPECT_EQ(api, 0x1011);
    EXPECT_EQ(exit(), 0);
    // The second exit has nothing left to end and must report that with -1 instead of crashing.
    EXPECT_EQ(exit(), -1);
    m_sdkBundle->unload();
}

namespace {

// F has to be the exact pointer type of the symbol, since the cast cannot check it. A missing name
// gives null, which the caller must test before the first call.
template <class F>
F bound(host::Bundle* bundle, const char* name)
{
    return reinterpret_cast<F>(bundle->symbol(name));
}

// The camera's mark ("<module>:<serial>") outlives the process: its serial carries this process's id, and the
// mark is removed afterwards.
class BundleCameraTest : public CameraFixture {
protected:
    void TearDown() override
    {
        // A named POSIX semaphore stays in the system until it is unlinked. The name must match
        // the module name that the open reports, "QM4", plus the serial. The result is ignored,
        // because a test that failed before its open may have left no semaphore.
        sem_unlink(("QM4:" + m_serial).c_str());
        CameraFixture::TearDown();
    }
    std::string m_serial = "SN-T" + std::to_string(getpid());
};

}  // namespace

// The panels' read of the through-image zoom (RSDK_GetProp, served by the camera's model module) hammered from
// several threads while the camera vanishes and the SDK's close thread ends it, then comes back: the real bundle
// with the real module of the body, which the close unloads. No call runs in the module once its unload has begun
// (a call there would crash, or the sanitizers would see it), every call answers a value or -1, a call after the
// close answers "no camera", and the camera opens again each time.
TEST_F(BundleCameraTest, PropertyReadsWhileTheCameraVanishesNeverReachAnUnloadedModule)
{
    camsim::Simulator& camera = UsbCamera("Q-M4", m_serial);
    ASSERT_TRUE(m_sdkBundle->load()) << m_sdkBundle->lastError();
    auto init = bound<decltype(&RSDK_Init)>(m_sdkBundle, "RSDK_Init");
    auto exit = bound<decltype(&RSDK_Exit)>(m_sdkBundle, "RSDK_Exit");
    auto detect = bound<decltype(&RSDK_Detect)>(m_sdkBundle, "RSDK_Detect");
    auto openEx = bound<decltype(&RSDK_OpenEx)>(m_sdkBundle, "RSDK_OpenEx");
    auto close = bound<decltype(&RSDK_Close)>(m_sdkBundle, "RSDK_Close");
    auto getProp = bound<decltype(&RSDK_GetProp)>(m_sdkBundle, "RSDK_GetProp");
    auto errorNumber = bound<decltype(&RSDK_GetErrorNumber)>(m_sdkBundle, "RSDK_GetErrorNumber");
    ASSERT_TRUE(init && exit && detect && openEx && close && getProp && errorNumber);
    ASSERT_EQ(init(m_sdkBundle), 0);
    constexpr long kThroughImageZoomGet = 0x3328;
    constexpr long kNoCamera = 0x1003;
    // The waits below ask for 10 calls per reader in total, 30 with three readers. The count is
    // shared, so it does not promise 10 from each thread.
    constexpr int kRounds = 20, kReaders = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        long n = 0;
        // After the first round the camera has only just been plugged in again, so detection is
        // repeated until exactly one camera is seen.
        ASSERT_TRUE(sdktest::waitFor([&] { return detect(RSDK_INTERFACE_USB, nullptr, nullptr, &n) == 0 && n == 1; }));
        char device[] = "IDEX:0";
        long mode = 0;
        char module[256] = {};
        RSDK_HANDLE h = nullptr;
        ASSERT_EQ(openEx(device, &h, &mode, module), 0);
        ASSERT_STREQ(module, "QM4");
        long unused = 0;
        // The null handle is refused with SDKErr_INVALIDPARAM before a module is looked for, which
        // replaces the 0x1003 of the previous round. Otherwise the wait after the unplug could
        // accept that old record as this round's.
        getProp(nullptr, kThroughImageZoomGet, 1, &unused);  // the process-wide record no longer says "no camera"
        std::atomic<bool> stop{false};
        std::atomic<int> values{0}, refusals{0}, odd{0};
        std::vector<std::thread> readers;
        // The readers capture the round's locals by reference, so they must be joined before the
        // round's scope ends.
        for (int i = 0; i < kReaders; ++i)
            readers.emplace_back([&] {
                while (!stop) {
                    long zoom = 0;
                    const long r = getProp(h, kThroughImageZoomGet, 1, &zoom);
                    // Any return value other than 0 or -1 counts as odd. The counters are atomic
                    // because all readers raise them at once.
                    ++(r == 0 ? values : r == -1 ? refusals : odd);
                }
            });
        // From here to the join the checks are EXPECT and not ASSERT: an early return would
        // destroy running std::thread objects, which terminates the process. Waiting for 30 good
        // reads makes sure that calls are in full flow when the camera vanishes.
        EXPECT_TRUE(sdktest::waitFor([&] { return values >= 10 * kReaders; }));
        camera.unplug();
        // The SDK's close thread ends the camera: a call then answers "no camera", recorded process-wide once the
        // handle is gone.
        EXPECT_TRUE(sdktest::waitFor([&] {
            long zoom = 0, api = 0, number = 0;
            // The -1 alone is not enough, since a call can also fail while the camera is being
            // lost. The record must name RSDK_GetProp (0x1403) and error 0x1003. The readers may
            // write the same record in between, but they make the same call with the same handle.
            return getProp(h, kThroughImageZoomGet, 1, &zoom) == -1 && errorNumber(nullptr, &api, &number) == 0 &&
                   api == 0x1403 && number == kNoCamera;
        }));
        // The baseline is taken after the close has been observed, so the 30 further refusals come
        // from calls with a handle that is already gone.
        const int refusedBefore = refusals;
        EXPECT_TRUE(sdktest::waitFor([&] { return refusals >= refusedBefore + 10 * kReaders; }));
        stop = true;
        for (std::thread& reader : readers)
            reader.join();
        EXPECT_EQ(odd.load(), 0);
        // The close thread has already ended this handle, so a close by the caller must be
        // refused.
        EXPECT_EQ(close(h), -1) << "the handle outlived its camera";
        // Plugged in again after the readers have stopped, ready for the next round's detection
        // and open.
        camera.plug();
    }
    // The exit must still succeed after 20 cameras were lost without a successful RSDK_Close by
    // the caller.
    EXPECT_EQ(exit(), 0);
    m_sdkBundle->unload();
}
