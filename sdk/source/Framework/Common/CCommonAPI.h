#pragma once
// The base of every operation object (commands and parameter objects): API code, camera handle, time-out.
#include <cstdint>

#include "Framework/Common/SDKErr.h"
#include "sdk/RSDKTypes.h"

class CPlatformDependent;
class CGetErrorNumber;
class CHandleData;
class CSDKAPI;

class CCommonAPI {
public:
    static constexpr std::uint32_t DEFAULT_COMMAND_TIMEOUT = 15000;

    struct PARAM_CONV {
        int apiValue;
        int devValue;
    };

    CCommonAPI(int apiCode, RSDK_HANDLE hCamera) : m_iApiCode(apiCode), m_hCamera(hCamera) {}
    virtual ~CCommonAPI() = default;

    virtual void SetApiNumber(int apiCode) { m_iApiCode = apiCode; }
    virtual int GetApiNumber() { return m_iApiCode; }
    virtual std::uint32_t GetCmdTimeout() { return m_dwCmdTimeout; }
    // 0 for SDKErr 0; otherwise records the error for this operation's handle and API code and gives -1.
    virtual int SdkApiReturnValue(NsSDK::SDKErr e);

    // Copies the platform and error-number objects of the instance (the handle's instance when NULL).
    NsSDK::SDKErr InitializeCommonAPI(CSDKAPI* instance);
    CHandleData* GetHandleData();
    const void* GetSessionHandle();
    NsSDK::SDKErr CheckCameraHandle();
    void SetErrorCode(NsSDK::SDKErr e);

    void SetCmdTimeout(std::uint32_t ms) { m_dwCmdTimeout = ms; }
    RSDK_HANDLE GetCameraHandle() const { return m_hCamera; }
    void SetCameraHandle(RSDK_HANDLE h) { m_hCamera = h; }
    CPlatformDependent* GetPlatformDependent() const { return m_pPlatformDependent; }
    CGetErrorNumber* GetErrorNumberObj() const { return m_pGetErrorNumberObj; }

    static bool GetDevValueFromParamConvTable(const PARAM_CONV* table, int rows, int apiValue, int& devValue);
    static bool GetApiValueFromParamConvTable(const PARAM_CONV* table, int rows, long devValue, long* apiValue);

protected:
    CPlatformDependent* m_pPlatformDependent = nullptr;
    CGetErrorNumber* m_pGetErrorNumberObj = nullptr;
    std::int32_t m_iApiCode;
    std::uint32_t m_dwCmdTimeout = DEFAULT_COMMAND_TIMEOUT;
    RSDK_HANDLE m_hCamera;
};
