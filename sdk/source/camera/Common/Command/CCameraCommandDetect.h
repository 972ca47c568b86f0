/*
 * Runs the base detection and turns its error result into a thrown SDKErr, so CommandExec either
 * returns SDKErr_OK or throws. The overrides supply the enumeration settings and decide whether
 * the number of cameras found is acceptable.
 */
#pragma once
#include "Framework/Command/CCommandDetect.h"

// The detection of RSDK_Detect and RSDK_Append: every USB camera of the maker, any product.
class CCameraCommandDetect : public CCommandDetect {
public:
    using CCommandDetect::CCommandDetect;

    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override
    {
        if (NsSDK::SDKErr e = CCommandDetect::CommandExec(instance, ptp))
            throw e;
        return NsSDK::SDKErr_OK;
    }
    std::uint32_t GetKtlUsbEnumMode() override { return KTL_USB_ENUM_MODE; }
    std::uint32_t GetKtlUsbEnumProductID() override { return 0; }
    std::uint32_t GetKtlUsbEnumProductID_2() override { return 0; }
    NsSDK::SDKErr EvaluteDeviceNum(int count) override
    {
        // Finding no camera is an error; one or more is accepted.
        return count == 0 ? NsSDK::SDKErr_NODEVICE : NsSDK::SDKErr_OK;
    }
};
