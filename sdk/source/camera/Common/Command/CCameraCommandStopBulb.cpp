#include "camera/Common/Command/CCameraCommandStopBulb.h"

using NsSDK::SDKErr;

SDKErr CCameraCommandStopBulb::CommandExec(CSDKAPI& instance, CPTPCommand& ptp) {
    const SDKErr e = Exec_ShootS2(instance, ptp);
    if (e != NsSDK::SDKErr_OK && e != NsSDK::SDKErr_TRANSPORT_3 && e != NsSDK::SDKErr_TRANSPORT_4)
        Exec_CancelS1(instance, ptp);
    return e;
}
