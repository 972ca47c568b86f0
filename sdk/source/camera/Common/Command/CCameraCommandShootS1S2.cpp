/*
 * Chains the two presses of a release and sends the outcome of both through ReleaseAfter.
 */
#include "camera/Common/Command/CCameraCommandShootS1S2.h"

using NsSDK::SDKErr;

SDKErr CCameraCommandShootS1S2::CheckParameter()
{
    if (SDKErr e = CheckS1Parameter())
        return e;
    return CheckS2Parameter();
}

SDKErr CCameraCommandShootS1S2::CommandExec(CSDKAPI& instance, CPTPCommand& ptp)
{
    // Refused before the half press, so nothing is held yet.
    if (SDKErr e = RefuseBulbSpeed())
        return e;
    SDKErr e = Exec_ShootS1(instance, ptp);
    if (e == NsSDK::SDKErr_OK || e == SDKErr_HALFPRESS)
        e = Exec_ShootS2(instance, ptp);
    return ReleaseAfter(e, instance, ptp);
}
