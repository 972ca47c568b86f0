#pragma once
// The exposure program (AE mode, 0x500E): set and get through parameter objects built in the execution.
#include <vector>

#include "Framework/Command/CCommand.h"

class CCameraCommandExposureProgramMode : public CCommand {
public:
    enum : int { API_SET_AE_MODE = 0x1302, API_GET_AE_MODE = 0x1303 };
    static constexpr unsigned short PROP_EXPOSURE_PROGRAM = 0x500E;

    CCameraCommandExposureProgramMode(int apiCode, RSDK_HANDLE hCamera) : CCommand(apiCode, hCamera) {}

    void SetParam(long mode) { m_lAEMode = mode; }
    void GetParam(long* mode, long* second)
    {
        m_plAEMode = mode;
        m_plSecond = second;
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

    // Takes every 0x500E entry out; values[0] the earliest one's value, or the camera's when there is none.
    static NsSDK::SDKErr DevPropToApiParam(RSDK_HANDLE hCamera, std::vector<PropData>& list, RSDK_PROPERTY* entry);

private:
    long m_lAEMode = 0;
    long m_lSecond = 0;
    long* m_plAEMode = nullptr;
    long* m_plSecond = nullptr;
};
