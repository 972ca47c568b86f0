#pragma once
// Error numbers: the conversion of transport errors to SDK errors, of SDK errors to the numbers that
// RSDK_GetErrorNumber reports, and the recorded pairs (per handle, and process-wide for calls without one).
#include <atomic>
#include <cstdint>

#include "Framework/Common/CCommonAPI.h"

class CPTPCommand;

class CGetErrorNumber : public CCommonAPI {
public:
    struct KTLPTPErrAndSDKErr {
        std::int32_t ktlErr;
        std::int32_t sdkErr;
    };
    static const KTLPTPErrAndSDKErr KTLPTPErrAndSDKErrTbl[48];

    CGetErrorNumber(int apiCode, RSDK_HANDLE hCamera) : CCommonAPI(apiCode, hCamera) {}

    virtual CGetErrorNumber* Clone() = 0;
    virtual NsSDK::SDKErr KTLPTPErrToSDKErr(NsKTLPTPLib::KTLPTPErr e);
    virtual void SetErrorCode(RSDK_HANDLE h, int apiCode, NsSDK::SDKErr e);
    virtual int SDKErrToCameraErr(NsSDK::SDKErr e) = 0;

    void SetPTPCommand(CPTPCommand* ptp) { m_pPTPCommand = ptp; }
    CPTPCommand* GetPTPCommand() const { return m_pPTPCommand; }

    static void SetErrorNumber(RSDK_HANDLE h, int apiCode, int number);
    static int GetErrorNumber(RSDK_HANDLE h, long* apiCode, long* number);
    static int GetSdkCompleteValue() { return 0; }
    static int GetSdkErrorValue() { return -1; }
    static int SDKReturnValue(NsSDK::SDKErr e) { return e == NsSDK::SDKErr_OK ? 0 : -1; }

    static std::atomic<std::int32_t> st_iApiCode;
    static std::atomic<std::int32_t> st_iErrCode;

protected:
    CPTPCommand* m_pPTPCommand = nullptr;
};
