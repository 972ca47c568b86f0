#pragma once
// The device-information record with the camera's device name, and the list of API codes the camera supports,
// decided from the properties and operations its DeviceInfo lists.
#include <cstdint>

#include "Framework/Command/CCommandGetDeviceInfo.h"

class CCameraCommandGetDeviceInfo : public CCommandGetDeviceInfo {
public:
    static constexpr std::uint16_t OP_EXTRA_API = 0x9018;
    static constexpr long EXTRA_API_CODE = 0x3335;

    CCameraCommandGetDeviceInfo(int apiCode, RSDK_HANDLE hCamera) : CCommandGetDeviceInfo(apiCode, hCamera) {}

    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;
    NsSDK::SDKErr ReceiveKtlDeviceInfo(_KTL_DEVICEINFO& info) override;
    NsSDK::SDKErr ReceivePtpDeviceInfo(_KTL_PTP_DEVICE_INFO& info) override;

    // The supported API codes in table order. Without a list *count receives their number; with one, *count is
    // its room on entry and the number written on return.
    static void ConvertPropToApi(const _KTL_PTP_DEVICE_INFO& info, long* count, long* list);

private:
    void ReadDeviceName();
};
