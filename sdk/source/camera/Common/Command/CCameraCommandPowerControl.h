#pragma once
#include "Framework/Command/CCommand.h"

// RSDK_PowerOFF: writes the camera's power-off property and drops the camera without closing its PTP session.
class CCameraCommandPowerControl : public CCommand {
public:
    static constexpr int API_POWER_OFF = 0x1023;
    static constexpr unsigned short PROP_POWER_OFF = 0xD17B;

    explicit CCameraCommandPowerControl(RSDK_HANDLE hCamera) : CCommand(API_POWER_OFF, hCamera) {}

    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;
    NsSDK::SDKErr SetDevicePropertyPowerControl();
};
