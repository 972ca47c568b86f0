#pragma once
#include "Framework/Command/CCommandOpenClose.h"

// The camera's open and close: the handle object is a CCameraHandleData, the open queues the objects already on
// the camera and keeps RSDK_Open's callback, and the close stops the camera's polling first.
class CCameraCommandOpenClose : public CCommandOpenClose {
public:
    using CCommandOpenClose::CCommandOpenClose;

    NsSDK::SDKErr CheckParameter() override { return DispatchCheckParameter(); }
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override
    {
        return DispatchCommandExec(instance, ptp);
    }
    CHandleData* CreateHandleData() override;
    NsSDK::SDKErr Open_CheckParameter() override;
    NsSDK::SDKErr OpenEx_CheckParameter() override;
    NsSDK::SDKErr Open_EvaluteSessionNum(int count) override
    {
        return count >= MAX_SESSION_COUNT ? NsSDK::SDKErr_SESSIONLIMIT : NsSDK::SDKErr_OK;
    }
    NsSDK::SDKErr Open_CameraHandle(CSDKAPI& instance, CPTPCommand& ptp) override;
    NsSDK::SDKErr OpenEx_CameraHandle(CSDKAPI& instance, CPTPCommand& ptp) override;
    NsSDK::SDKErr Close_CameraHandle(CSDKAPI& instance, CPTPCommand& ptp) override;

private:
    // The camera class's part of both opens, after the base: the object queue (and the callback of RSDK_Open).
    void FinishOpen(CSDKAPI& instance, CPTPCommand& ptp, bool byText);
};
