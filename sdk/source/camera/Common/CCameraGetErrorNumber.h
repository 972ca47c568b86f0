#pragma once
#include "Framework/Common/CGetErrorNumber.h"

// The error-number object of each SDK instance: errors that the camera itself reported are numbered from the
// camera's error status (vendor property 0xD21C), the rest from a fixed table.
class CCameraGetErrorNumber : public CGetErrorNumber {
public:
    static constexpr unsigned short PROP_ERROR_STATUS = 0xD21C;

    struct SDKErrAndCameraErr {
        std::int32_t sdkErr;
        std::int32_t number;
    };
    static const SDKErrAndCameraErr SDKErrAndCameraErrTbl[76];

    CCameraGetErrorNumber(int apiCode, RSDK_HANDLE hCamera) : CGetErrorNumber(apiCode, hCamera) {}

    CGetErrorNumber* Clone() override;
    void SetErrorCode(RSDK_HANDLE h, int apiCode, NsSDK::SDKErr e) override;
    int SDKErrToCameraErr(NsSDK::SDKErr e) override;

    void GetDevicePropertyErrorStatus(RSDK_HANDLE h, int apiCode);
    // True for the SDK errors numbered by the table; the others were reported by the camera.
    static bool IsTableConverted(NsSDK::SDKErr e);
    // The number for a camera error status.
    static int ErrorStatusToNumber(long status);
};
