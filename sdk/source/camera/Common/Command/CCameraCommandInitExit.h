#pragma once
#include "Framework/Command/CCommandInitExit.h"

// Init (API code 0x1001) and Exit (0x1002) of one SDK instance, handing it the SDK bundle.
class CCameraCommandInitExit : public CCommandInitExit {
public:
    static constexpr int API_INIT = 0x1001;
    static constexpr int API_EXIT = 0x1002;

    CCameraCommandInitExit(int apiCode, void* bundle) : CCommandInitExit(apiCode), m_hBundle(bundle) {}

    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;
    NsSDK::SDKErr Init_SDK(CSDKAPI& instance, CPTPCommand& ptp) override;
    NsSDK::SDKErr Exit_SDK(CSDKAPI& instance, CPTPCommand& ptp) override
    {
        return CCommandInitExit::Exit_SDK(instance, ptp);
    }
    CGetErrorNumber* CreateGetErrorNumberObj() override;

private:
    void* m_hBundle;
};
