#pragma once
// The custom white-balance capture: the camera measures the scene into the selected custom white-balance slot.
// The command waits until the camera lists new content (its object counter 0xD20E) in its changed-property list,
// for at most AUTO_SET_WB_TIMEOUT, then returns the camera's measurement status 0xD20A in *pStatus.
#include "camera/Common/Command/CCameraCommandShoot.h"

class CCameraCommandSetAutoWhiteBalance : public CCameraCommandShoot {
public:
    static constexpr std::int64_t MODE_CUSTOM_WB = 0x8000;
    static constexpr std::uint32_t AUTO_SET_WB_TIMEOUT = 45000;
    static constexpr unsigned short PROP_WHITE_BALANCE = 0x5005;
    static constexpr unsigned short PROP_CWB_STATUS = 0xD20A;
    static constexpr long WB_CUSTOM_FIRST = 0x8008;
    static constexpr long WB_CUSTOM_LAST = 0x800C;

    CCameraCommandSetAutoWhiteBalance(int apiCode, RSDK_HANDLE hCamera, long* pStatus)
        : CCameraCommandShoot(apiCode, hCamera, MODE_CUSTOM_WB), m_pStatus(pStatus)
    {
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

    NsSDK::SDKErr GetCWBStatus();

private:
    long* m_pStatus;
};
