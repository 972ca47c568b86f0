#pragma once
// The full press (S2): the capture itself. *pShotOpt becomes 1 once a capture was started; a full press that the
// camera's focus state rules out (single AF that failed to focus where the camera asks for focus) releases the
// half press instead and takes nothing.
#include "camera/Common/Command/CCameraCommandShoot.h"

class CCameraCommandShootS2 : public virtual CCameraCommandShoot {
public:
    static constexpr std::uint32_t S2_TIMEOUT = 35000;
    static constexpr unsigned short PROP_FOCUS_CONDITION = 0xD10B;
    static constexpr unsigned short PROP_DRIVE_MODE = 0xD201;
    static constexpr unsigned short PROP_SHOOTING_MODE = 0xD037;

    CCameraCommandShootS2(int apiCode, RSDK_HANDLE hCamera, std::int64_t mode, long* pShotOpt)
        : CCameraCommandShoot(apiCode, hCamera, mode), m_pShotOpt(pShotOpt)
    {
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

    NsSDK::SDKErr Exec_ShootS2(CSDKAPI& instance, CPTPCommand& ptp);

protected:
    NsSDK::SDKErr CheckS2Parameter();
    // SDKErr 2 when the shutter is set to bulb (API code 0x1112 only): bulb exposures use the bulb modes.
    NsSDK::SDKErr RefuseBulbSpeed();
    // Whether the camera's focus state rules out the capture.
    NsSDK::SDKErr FocusFailed(bool& failed);

    long* m_pShotOpt;
};
