// The model profile of the connected camera: created when the bridge reports a connection, given the camera's
// API codes, and dropped after a disconnection. Every bridge call here is made without the profile lock, which
// only covers creating, changing and destroying the profile.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SectionGuard.h"
#include "models/CreateCameraDependent.h"
#include "platform/DebugLog.h"
#include "platform/TextFields.h"
#include "session/CKVCamera.h"

namespace {

// Firmware texts are at most 256 bytes; the slack keeps a terminator behind a full one.
constexpr std::size_t kFirmwareTextSize = 260;

}  // namespace

void CKVCamera::InitCameraDependent()
{
    RSDK_DeviceInformation device;
    std::memset(&device, 0, sizeof device);
    char firmware[kFirmwareTextSize] = {};
    const bool deviceRead = GetDeviceInfo(&device) == 0;
    if (m_pRavelRSDKAPI)
        m_pRavelRSDKAPI->RVL_GetFirmwareVersion(firmware);
    firmware[kFirmwareTextSize - 1] = '\0';
    const std::string model = platform::fieldText(device.strModelName);
    const std::string version = platform::fieldText(firmware);
    {
        // A connection reported again without a disconnection (the computer slept) keeps the profile while it is
        // the same camera; a camera changed or updated meanwhile gets its own.
        SectionGuard lock(m_csCameraDependent);
        if (m_pCameraDependent && (!deviceRead || (model == m_profileModel && version == m_profileFirmware)))
            return;
    }
    CKVCameraDependent* created = CreateCameraDependent(model, version);
    CKVCameraDependent* replaced = nullptr;
    {
        SectionGuard lock(m_csCameraDependent);
        replaced = m_pCameraDependent;
        m_pCameraDependent = created;
        m_profileModel = model;
        m_profileFirmware = version;
    }
    if (!replaced)
        return;
    delete replaced;
    debugmsg("CKVCamera::InitCameraDependent() profile of [%s] replaced", model.c_str());
    // What the session kept of the camera before goes with its profile, as at a disconnection.
    m_tempFocusMode = 1;
    ClearDriveModeCache();
    ClearModeCache();
}

void CKVCamera::UpdateCameraDependentAPIs()
{
    if (!m_pRavelRSDKAPI)
        return;
    RSDK_DeviceInformation device;
    std::memset(&device, 0, sizeof device);
    long count = 0;
    bool failed = m_pRavelRSDKAPI->RVL_GetDeviceInfoEx(&device, &count, nullptr) != 0;
    std::vector<long> codes;
    if (!failed && count > 0) {
        // The count is the list's capacity on entry and the number written on return.
        codes.assign(static_cast<std::size_t>(count), 0);
        long written = count;
        failed = m_pRavelRSDKAPI->RVL_GetDeviceInfoEx(&device, &written, codes.data()) != 0;
        if (!failed)
            codes.resize(static_cast<std::size_t>(std::min(written, count)));
    }
    SectionGuard lock(m_csCameraDependent);
    if (!m_pCameraDependent)
        return;
    if (failed)
        m_pCameraDependent->ApplyDefaultFeatures();
    else if (!codes.empty())
        m_pCameraDependent->SetCapabilityFromAPICodes(codes);
}

void CKVCamera::CheckModeDialSupportForCommonCamera()
{
    if (!IsCommonModel() || !m_pRavelRSDKAPI) {
        m_bModeDialSupport = 0;
        return;
    }
    long mode = 0;
    const bool supported = m_pRavelRSDKAPI->RVL_GetMode(&mode) == 0;
    if (!supported) {
        long apiCode = 0;
        long error = 0;
        if (m_pRavelRSDKAPI->RVL_GetErrorNumber(&apiCode, &error) == 0)
            debugmsg("CheckModeDialSupportForCommonCamera apicode[0x%08lx] error[0x%08lx]", apiCode, error);
    }
    debugmsg("CheckModeDialSupportForCommonCamera [%d]", supported ? 1 : 0);
    m_bModeDialSupport = supported ? 1 : 0;
}

void CKVCamera::ReleaseCameraDependent()
{
    CKVCameraDependent* profile = nullptr;
    {
        SectionGuard lock(m_csCameraDependent);
        profile = m_pCameraDependent;
        m_pCameraDependent = nullptr;
    }
    delete profile;
}

bool CKVCamera::HasCameraProfile()
{
    SectionGuard lock(m_csCameraDependent);
    return m_pCameraDependent != nullptr;
}

void CKVCamera::ClearDriveModeCache()
{
    std::lock_guard<std::mutex> lock(m_csModeCaches);
    m_cachedDriveMode = -1;
    m_driveModeValues.clear();
    m_driveModeKeys.clear();
}

void CKVCamera::ClearModeCache()
{
    std::lock_guard<std::mutex> lock(m_csModeCaches);
    m_modeValues.clear();
    m_modeKeys.clear();
}

bool CKVCamera::IsDeviceInfoExSupport() { return ProfileBit(27); }
bool CKVCamera::IsErrorAnalyseAddictionSupport() { return ProfileBit(68); }
