#pragma once
// A whole release: half press, then full press, with one mode and one API code. A failure lets the half press
// go again, unless the transport was lost or timed out (no further traffic is attempted then).
#include "camera/Common/Command/CCameraCommandShootS1.h"
#include "camera/Common/Command/CCameraCommandShootS2.h"

class CCameraCommandShootS1S2 : public CCameraCommandShootS1, public CCameraCommandShootS2 {
public:
    CCameraCommandShootS1S2(int apiCode, RSDK_HANDLE hCamera, std::int64_t mode, long* pShotOpt, long* pAfStatus)
        : CCameraCommandShoot(apiCode, hCamera, mode), CCameraCommandShootS1(apiCode, hCamera, mode, pAfStatus),
          CCameraCommandShootS2(apiCode, hCamera, mode, pShotOpt)
    {
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;
};
