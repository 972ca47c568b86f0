/*
 * Takes the picture if the focus state allows it. CommandExec first refuses a bulb shutter setting
 * where that applies, then Exec_ShootS2 asks FocusFailed, writes the function, starts the capture
 * and sets the shot flag. The whole release and the bulb end call Exec_ShootS2 directly, so a
 * check that all of them need belongs there.
 */
#include "camera/Common/Command/CCameraCommandShootS2.h"

#include "Framework/Common/CHandleData.h"
#include "camera/Common/Command/CCameraCommandShootS1.h"

using NsSDK::SDKErr;

SDKErr CCameraCommandShootS2::CheckS2Parameter()
{
    if (SDKErr e = CCommand::CheckParameter())
        return e;
    return m_pShotOpt == nullptr ? NsSDK::SDKErr_INVALIDPARAM : NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandShootS2::CheckParameter() { return CheckS2Parameter(); }

SDKErr CCameraCommandShootS2::RefuseBulbSpeed()
{
    if (IsExtended())
        return NsSDK::SDKErr_OK;
    bool bulb = false;
    if (SDKErr e = IsBulbSpeed(bulb))
        return e;
    return bulb ? NsSDK::SDKErr_SEQUENCE : NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandShootS2::CommandExec(CSDKAPI& instance, CPTPCommand& ptp)
{
    if (SDKErr e = RefuseBulbSpeed())
        return e;
    return Exec_ShootS2(instance, ptp);
}

SDKErr CCameraCommandShootS2::FocusFailed(bool& failed)
{
    failed = false;
    long drive = 0, shootingMode = 0;
    // Errors of these two reads are ignored; drive mode 8 and shooting modes 0x101 to 0x108 skip
    // the focus test.
    ReadUInt16(PROP_DRIVE_MODE, &drive);
    ReadUInt16(PROP_SHOOTING_MODE, &shootingMode);
    if (drive == 8 || (shootingMode >= 0x101 && shootingMode <= 0x108))
        return NsSDK::SDKErr_OK;
    long focusMode = 0, condition = 0, af = 0;
    if (SDKErr e = ReadUInt16(CCameraCommandShootS1::PROP_FOCUS_MODE, &focusMode))
        return e;
    if (SDKErr e = ReadUInt16(PROP_FOCUS_CONDITION, &condition))
        return e;
    if (SDKErr e = ReadUInt16(CCameraCommandShootS1::PROP_AF_STATUS, &af))
        return e;
    // All three must hold: with focus mode 0x8001 and condition 2, status 3 blocks the capture,
    // but status 4 does not.
    failed = focusMode == CCameraCommandShootS1::FOCUS_MODE_SINGLE && condition == 2 && af == 3;
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandShootS2::Exec_ShootS2(CSDKAPI& instance, CPTPCommand& ptp)
{
    // Ending a bulb exposure is never a matter of focus: the exposure is open and must be closed.
    if (!IsBulbEndMode()) {
        bool failed = false;
        if (SDKErr e = FocusFailed(failed))
            return e;
        if (failed) {
            // Success is returned and *m_pShotOpt is left untouched, so the flag, not the result,
            // tells the caller that nothing was taken.
            Exec_CancelS1(instance, ptp);
            return NsSDK::SDKErr_OK;
        }
    }
    const std::uint32_t function = IsExtended() ? static_cast<std::uint32_t>(m_llMode)
                                                : static_cast<std::uint32_t>(m_llMode & 0xFFFF);
    if (SDKErr e = SelectCaptureFunction(function))
        return e;
    CHandleData* data = GetHandleData();
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    // Cleared before the start, so that the error returned at the end belongs to this capture.
    data->SetSDKErrorCode(GetApiNumber(), NsSDK::SDKErr_OK);
    if (SDKErr e = ShootingExec(ptp, S2_TIMEOUT))
        return e;
    *m_pShotOpt = 1;
    // An object check of a refresh that ran during the capture may have recorded an error meanwhile.
    data = GetHandleData();
    return data != nullptr ? data->m_eLastSDKErr.load() : NsSDK::SDKErr_OK;
}
