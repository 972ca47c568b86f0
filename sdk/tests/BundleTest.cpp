// The QVLMAPI bundle as the bridge meets it: loaded by path, its functions bound by name.
#include <algorithm>
#include <set>
#include <string>

#include "CameraFixture.h"
#include "sdk/RSDKAPI.h"
#include "testsupport/ExportedSymbols.h"

namespace {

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

} // namespace

TEST_F(BundleTest, ExportsExactlyItsInterface) {
    auto executable = m_sdkBundle->executablePath();
    ASSERT_TRUE(executable.has_value());
    const auto names = testsupport::exportedSymbols(*executable);
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(*names, kExports);
    const auto count = [&](const char* prefix) {
        return std::count_if(kExports.begin(), kExports.end(),
                             [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("RSDK_"), 127);
    EXPECT_EQ(count("DEBUG_"), 5);
    // The bridge binds by name: every one of them is found that way.
    ASSERT_TRUE(m_sdkBundle->load()) << m_sdkBundle->lastError();
    for (const std::string& name : kExports)
        EXPECT_NE(m_sdkBundle->symbol(name), nullptr) << name;
    m_sdkBundle->unload();
}

TEST_F(BundleTest, StartsDetectsAndEndsThroughItsBoundFunctions) {
    UsbCamera("Q-M3", "SN-0001");
    ASSERT_TRUE(m_sdkBundle->load()) << m_sdkBundle->lastError();
    auto init = reinterpret_cast<decltype(&RSDK_Init)>(m_sdkBundle->symbol("RSDK_Init"));
    auto exit = reinterpret_cast<decltype(&RSDK_Exit)>(m_sdkBundle->symbol("RSDK_Exit"));
    auto detect = reinterpret_cast<decltype(&RSDK_Detect)>(m_sdkBundle->symbol("RSDK_Detect"));
    auto serialNo = reinterpret_cast<decltype(&RSDK_GetSerialNo)>(m_sdkBundle->symbol("RSDK_GetSerialNo"));
    auto errorNumber = reinterpret_cast<decltype(&RSDK_GetErrorNumber)>(m_sdkBundle->symbol("RSDK_GetErrorNumber"));
    auto modules = static_cast<const char**>(m_sdkBundle->symbol("KTLPTPModule"));
    auto endLog = reinterpret_cast<decltype(&DEBUG_EndLog)>(m_sdkBundle->symbol("DEBUG_EndLog"));
    auto printf = reinterpret_cast<decltype(&DEBUG_LOG_PRINTF)>(m_sdkBundle->symbol("DEBUG_LOG_PRINTF"));
    ASSERT_TRUE(init && exit && detect && serialNo && errorNumber && modules && endLog && printf);
    EXPECT_EQ(m_sdkBundle->symbol("_ZN7CSDKAPI12InitInstanceEv"), nullptr);
    EXPECT_STREQ(modules[0], "KTLPTP.dylib");
    EXPECT_STREQ(modules[1], "KTLPTPIP.dylib");
    EXPECT_EQ(printf("--> Init()"), 1);
    endLog();

    ASSERT_EQ(init(m_sdkBundle), 0);
    long n = 0;
    ASSERT_EQ(detect(0x01, nullptr, nullptr, &n), 0);
    ASSERT_EQ(n, 1);
    char serial[256] = {}, model[256] = {};
    EXPECT_EQ(serialNo(0, serial, model), 0);
    EXPECT_STREQ(serial, "SN-0001");
    EXPECT_STREQ(model, "Q-M3");
    long api = 0, number = 0;
    EXPECT_EQ(errorNumber(nullptr, &api, &number), 0);
    EXPECT_EQ(api, 0x1011);
    EXPECT_EQ(exit(), 0);
    EXPECT_EQ(exit(), -1);
    m_sdkBundle->unload();
}
