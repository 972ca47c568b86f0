#pragma once
// An SDK instance: one PTP command layer, one set of platform tools, one error-number object and one exclusion
// that serialises the calls on the camera bound to it. RSDK_Init makes a pool of them.
#include <mutex>
#include <vector>

#include "Framework/Common/CPTPCommand.h"
#include "Framework/Common/SDKErr.h"
#include "sdk/RSDKTypes.h"

class CCommand;
class CCommandInitExit;
class CParamForSetFunc;
class CParamForGetFunc;
class CParamForGetCapsFunc;
class CPlatformDependent;
class CGetErrorNumber;
class CToolCriticalSection;
class CCameraCommandApiPreProcess;

class CSDKAPI {
public:
    struct CInstanceData {
        RSDK_HANDLE hCamera;
        CSDKAPI* pSDKAPI;
    };

    CSDKAPI() = default;
    virtual ~CSDKAPI();
    CSDKAPI(const CSDKAPI&) = delete;
    CSDKAPI& operator=(const CSDKAPI&) = delete;

    // The instance table.
    static CSDKAPI* InitInstance();
    static bool CreateInstance(long count);
    static void ExitInstance();
    static long GetInstanceSize();
    static CSDKAPI* GetInstanceOfIndex(int index);
    static CSDKAPI* GetInstance(RSDK_HANDLE h, bool first);
    // The instance bound to h, and no other; NULL for NULL or an unbound handle.
    static CSDKAPI* GetBoundInstance(RSDK_HANDLE h);
    static void AttachHandle(RSDK_HANDLE h, CSDKAPI* instance);
    static void DetachHandle(CSDKAPI* instance);
    static void InitFromRSDK(RSDK_HANDLE h, CSDKAPI* instance);
    static void ExitFromRSDK(RSDK_HANDLE h, CSDKAPI* instance);

    bool IsInitialize();
    void SetPlatformDependentPointer(CPlatformDependent* platform);
    void SetErrorNumberObj(CGetErrorNumber* errorNumber);
    void SetCmdTimeout(long ms);
    void DeleteMemberObj();

    // The dispatches: 0, or -1 with the error recorded.
    int API_CommandExec(CCommand& command);
    int API_SetParamFunc(CParamForSetFunc& param);
    int API_GetParamFunc(CParamForGetFunc& param);
    int API_GetParamCapsFunc(CParamForGetCapsFunc& param);
    int API_InitExit(CCommandInitExit& command);
    NsSDK::SDKErr ApiPreProcess(int apiCode, RSDK_HANDLE h);

    CPTPCommand m_PTPCmd;
    void* m_hBundle = nullptr;  // the SDK bundle (host::Bundle*), not owned
    CPlatformDependent* m_pPlatformDependent = nullptr;
    CGetErrorNumber* m_pGetErrorNumberObj = nullptr;
    CToolCriticalSection* m_pSdkApiExclusion = nullptr;
    CCameraCommandApiPreProcess* m_pApiPreProcess = nullptr;

    static bool st_bPTPInitialized;

private:
    template <class Param, class Run, class Finish>
    int ParamDispatch(Param& param, Run run, Finish finish);
    void DeviceLost(RSDK_HANDLE h);

    static std::mutex st_InstanceLock;
    static std::vector<CInstanceData> st_InstanceData;
};
