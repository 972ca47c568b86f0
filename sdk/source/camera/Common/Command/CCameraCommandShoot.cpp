/*
 * Gives the shooting commands their common steps: SelectCaptureFunction writes a function value,
 * then ShootingExec starts it, in that order. The property and its width follow from the API code.
 * Errors of the start pass through GetGeneralError, and ReleaseAfter lets a half press go when a
 * sequence has failed.
 */
#include "camera/Common/Command/CCameraCommandShoot.h"

#include "Framework/Common/CHandleData.h"
#include "Framework/Common/CPTPCommand.h"
#include "camera/Common/Param/CCameraParamExposureTime.h"

using NsSDK::SDKErr;

namespace {

std::int64_t StoredMode(int apiCode, std::int64_t mode)
{
    if (apiCode != CCameraCommandShoot::API_RELEASE)
        return mode;
    switch (mode) {
    case 15: return 14;
    case 16: return 6;
    case 32: return 5;
    default: return mode;
    }
}

}  // namespace

CCameraCommandShoot::CCameraCommandShoot(int apiCode, RSDK_HANDLE hCamera, std::int64_t mode)
    : CCommandShoot(apiCode, hCamera), m_llMode(StoredMode(apiCode, mode))
{
}

bool CCameraCommandShoot::IsBulbEndMode() const
{
    if (!m_bBulbEnd)
        return false;
    if (!IsExtended()) {
        const std::int64_t low = m_llMode & 0xFF;
        return low == 8 || low == 12;
    }
    return (m_llMode & 0xFFFF) == 3;
}

SDKErr CCameraCommandShoot::SelectCaptureFunction(std::uint32_t value)
{
    // Functions for the extended property can exceed 16 bits, such as 0x10000, hence the 32-bit
    // type.
    if (IsExtended())
        return SetDevicePropInt(PROP_RELEASE_MODE_EX, KTL_PTP_DATA_TYPE_UINT32, static_cast<long>(value));
    return SetDevicePropInt(PROP_RELEASE_MODE, KTL_PTP_DATA_TYPE_UINT16, static_cast<long>(value));
}

SDKErr CCameraCommandShoot::ShootingExec(CPTPCommand& ptp, std::uint32_t timeoutMs)
{
    unsigned int objectHandle = 0;
    const int r = ptp.InitiateCapture(GetSessionHandle(), SHOOT_STORAGE_ID, OBJECT_FORMAT_CODE, &objectHandle,
                                      timeoutMs);
    return r == 0 ? NsSDK::SDKErr_OK : GetGeneralError(static_cast<SDKErr>(r));
}

// The order of the tests matters: a missing handle outranks every error, a lost device outranks
// the bulb answer, and a failed bulb end becomes SDKErr_SEQUENCE even for a transport code listed
// below.
SDKErr CCameraCommandShoot::GetGeneralError(SDKErr e)
{
    if (GetHandleData() == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    // A camera that is gone is reported as such, whatever the function, so that the dispatch closes it.
    if (e == NsSDK::SDKErr_DEVICELOST)
        return e;
    if (IsBulbEndMode())
        return NsSDK::SDKErr_SEQUENCE;
    switch (e) {
    case NsSDK::SDKErr_TRANSPORT_3:
    case NsSDK::SDKErr_TRANSPORT_4:
    case NsSDK::SDKErr_TRANSPORT_FF:
    case NsSDK::SDKErr_VENDOR_A001:
    case NsSDK::SDKErr_VENDOR_A002: return e;
    default: return SDKErr_CAPTUREFAILED;
    }
}

SDKErr CCameraCommandShoot::Exec_CancelS1(CSDKAPI&, CPTPCommand& ptp)
{
    if (SDKErr e = SelectCaptureFunction(IsExtended() ? 1 : 4))
        return e;
    return ShootingExec(ptp, GetCmdTimeout());
}

SDKErr CCameraCommandShoot::ReleaseAfter(SDKErr e, CSDKAPI& instance, CPTPCommand& ptp)
{
    // The result of the cancel is dropped, so the caller sees the failure that led to it.
    if (e != NsSDK::SDKErr_OK && !IsCommunicationLost(e))
        Exec_CancelS1(instance, ptp);
    return e;
}

// Reads the shutter speed with the API code of the speed getter, not of this command. The two
// outputs are attached first, and extensionBit is looked at only after GetFunc_ReturnValue has
// run; on an error bulb stays false.
SDKErr CCameraCommandShoot::IsBulbSpeed(bool& bulb)
{
    bulb = false;
    long speed = 0, extensionBit = 0;
    CCameraParamExposureTime param(API_GET_SHUTTER_SPEED, m_hCamera);
    param.GetApiParam(&speed, &extensionBit);
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    if (SDKErr e = param.GetParamFunc())
        return e;
    // The read's return step gives the bulb indication, as RSDK_GetShutterSpeed reports it.
    param.GetFunc_ReturnValue(NsSDK::SDKErr_OK);
    bulb = extensionBit != 0;
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandShoot::ReadUInt16(unsigned short code, long* value)
{
    *value = 0;
    return GetDevicePropInt(code, KTL_PTP_DATA_TYPE_UINT16, value);
}
