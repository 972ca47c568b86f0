/*
 * Measures a custom white balance by running a capture and reporting the camera's status instead
 * of a shot flag. CheckParameter turns the request down before anything is captured; CommandExec
 * then selects the function, arms the event wait, starts the capture and reads the status once the
 * event has come.
 */
#include "camera/Common/Command/CCameraCommandSetAutoWhiteBalance.h"

#include "camera/Common/CCameraPropertyList.h"

using NsSDK::SDKErr;

SDKErr CCameraCommandSetAutoWhiteBalance::CheckParameter()
{
    if (SDKErr e = CCommand::CheckParameter())
        return e;
    if (m_pStatus == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    *m_pStatus = 1;
    if (!IsExtended()) {
        bool bulb = false;
        if (SDKErr e = IsBulbSpeed(bulb))
            return e;
        if (bulb)
            return NsSDK::SDKErr_SEQUENCE;
    }
    long wb = 0;
    if (SDKErr e = ReadUInt16(PROP_WHITE_BALANCE, &wb))
        return e;
    // A custom slot must be selected: 0x8008 to 0x800C pass, while 0x8007 gives SDKErr 14.
    return wb >= WB_CUSTOM_FIRST && wb <= WB_CUSTOM_LAST ? NsSDK::SDKErr_OK : SDKErr_NOCUSTOMWB;
}

SDKErr CCameraCommandSetAutoWhiteBalance::CommandExec(CSDKAPI&, CPTPCommand& ptp)
{
    SetPriorityMode(MODE_PC, NsSDK::SDKErr_OK);
    if (SDKErr e = SelectCaptureFunction(IsExtended() ? 0x80000 : 0x8000))
        return e;
    // Armed before the capture starts, so that an object-added event arriving while
    // InitiateCapture still runs is not missed.
    SDKErr e = PrepareWaitPTPEvent(CCameraPropertyList::EVENT_OBJECT_ADDED);
    if (e == NsSDK::SDKErr_OK)
        e = ShootingExec(ptp, AUTO_SET_WB_TIMEOUT);
    // The measurement takes the camera a moment; it is awaited for as long as its capture may take.
    if (e == NsSDK::SDKErr_OK)
        e = WaitPTPEvent(AUTO_SET_WB_TIMEOUT);
    if (e != NsSDK::SDKErr_OK) {
        CancelWaitPTPEvent();
        return e;
    }
    if (SDKErr status = GetCWBStatus())
        return status;
    return SetPriorityMode(MODE_CAMERA, NsSDK::SDKErr_OK);
}

SDKErr CCameraCommandSetAutoWhiteBalance::GetCWBStatus()
{
    long status = 0;
    if (SDKErr e = ReadUInt16(PROP_CWB_STATUS, &status))
        return e;
    *m_pStatus = status;
    return NsSDK::SDKErr_OK;
}
