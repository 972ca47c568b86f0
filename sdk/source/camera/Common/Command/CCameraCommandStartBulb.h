#pragma once
// Opens a bulb exposure (function 0x500), with a half press first when the mode given was 0x400. The exposure
// stays open on the camera until CCameraCommandStopBulb closes it.
#include "camera/Common/Command/CCameraCommandShootS1S2.h"

class CCameraCommandStartBulb : public CCameraCommandShootS1S2 {
public:
    static constexpr std::int64_t MODE_BULB = 0x500;
    static constexpr std::int64_t MODE_BULB_AFTER_S1 = 0x400;

    CCameraCommandStartBulb(int apiCode, RSDK_HANDLE hCamera, std::int64_t mode, long* pAfStatus)
        : CCameraCommandShoot(apiCode, hCamera, MODE_BULB),
          CCameraCommandShootS1S2(apiCode, hCamera, MODE_BULB, nullptr, pAfStatus),
          m_bHalfPressFirst(mode == MODE_BULB_AFTER_S1)
    {
    }

    NsSDK::SDKErr CheckParameter() override { return CheckS1Parameter(); }
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

private:
    bool m_bHalfPressFirst;
};
