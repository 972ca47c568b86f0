#pragma once
// The device-information record of an open camera: the transport's connection record (network cameras) and
// the PTP DeviceInfo dataset, handed to the two receive steps of the camera class.
#include "Framework/Command/CCommand.h"
#include "sdk/RSDKCameraAPI.h"

class CCommandGetDeviceInfo : public CCommand {
public:
    enum : int { API_GET_DEVICE_INFO = 0x1041, API_GET_DEVICE_INFO_EX = 0x1047 };

    CCommandGetDeviceInfo(int apiCode, RSDK_HANDLE hCamera) : CCommand(apiCode, hCamera) {}

    void SetParam(RSDK_DeviceInformation* info, long* count, long* codes)
    {
        m_pDevInfo = info;
        m_plNumAPICode = count;
        m_plAPICode = codes;
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;
    virtual NsSDK::SDKErr ReceiveKtlDeviceInfo(_KTL_DEVICEINFO& info) = 0;
    virtual NsSDK::SDKErr ReceivePtpDeviceInfo(_KTL_PTP_DEVICE_INFO& info) = 0;

protected:
    RSDK_DeviceInformation* m_pDevInfo = nullptr;
    long* m_plNumAPICode = nullptr;
    long* m_plAPICode = nullptr;
};
