/*
 * Opens the exposure as a chain in which each later step runs only while e is OK; every path ends
 * in ReleaseAfter, even the refusal of a shutter not at bulb.
 */
#include "camera/Common/Command/CCameraCommandStartBulb.h"

using NsSDK::SDKErr;

SDKErr CCameraCommandStartBulb::CommandExec(CSDKAPI& instance, CPTPCommand& ptp)
{
    bool bulb = false;
    SDKErr e = IsBulbSpeed(bulb);
    if (e == NsSDK::SDKErr_OK && !bulb)
        e = NsSDK::SDKErr_SEQUENCE;
    if (e == NsSDK::SDKErr_OK && m_bHalfPressFirst) {
        e = Exec_ShootS1(instance, ptp);
        if (e == SDKErr_HALFPRESS)
            e = NsSDK::SDKErr_OK;
    }
    if (e == NsSDK::SDKErr_OK)
        e = SelectCaptureFunction(static_cast<std::uint32_t>(MODE_BULB));
    // Started directly, as Exec_ShootS2 would write through m_pShotOpt, which is null here.
    if (e == NsSDK::SDKErr_OK)
        e = ShootingExec(ptp, S2_TIMEOUT);
    if (e == NsSDK::SDKErr_OK && GetHandleData() == nullptr)
        e = NsSDK::SDKErr_NOHANDLE;
    return ReleaseAfter(e, instance, ptp);
}
