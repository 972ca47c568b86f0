#pragma once
// Closes a bulb exposure with the bulb-ending function (8 or 12 for API code 0x1112, 3 for 0x1116); the picture
// follows through the image queue. A failure lets the half press go, except after a lost or timed-out transport.
#include "camera/Common/Command/CCameraCommandShootS2.h"

class CCameraCommandStopBulb : public CCameraCommandShootS2 {
public:
    CCameraCommandStopBulb(int apiCode, RSDK_HANDLE hCamera, std::int64_t mode, long* pShotOpt)
        : CCameraCommandShoot(apiCode, hCamera, mode), CCameraCommandShootS2(apiCode, hCamera, mode, pShotOpt)
    {
        m_bBulbEnd = true;
    }

    NsSDK::SDKErr CheckParameter() override { return CheckS2Parameter(); }
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;
};
