/*
 * Ends the exposure through Exec_ShootS2, which skips its focus test for bulb-end modes.
 */
#include "camera/Common/Command/CCameraCommandStopBulb.h"

using NsSDK::SDKErr;

SDKErr CCameraCommandStopBulb::CommandExec(CSDKAPI& instance, CPTPCommand& ptp)
{
    const SDKErr e = Exec_ShootS2(instance, ptp);
    return ReleaseAfter(e, instance, ptp);
}
