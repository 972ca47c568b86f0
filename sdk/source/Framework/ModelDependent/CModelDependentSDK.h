#pragma once
// The model-dependent module of one open camera: a bundle "<name>API.bundle" beside the SDK, its five entry
// points, and the module functions it names for the generic property calls.
//
// Lifetime of a loaded module: the camera's handle holds it from the open to the close, and every call into it
// holds a use (CModelModuleUse) for as long as it runs. The close stops new uses, so that a call from then on is
// refused before it reaches the module, and the module's exit and its unload run once no use is left: at the close
// when no call is in flight, else when the last call in flight has left the module.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "sdk/RSDKModelModule.h"
#include "sdk/RSDKTypes.h"

class CPlatformDependent;
class CSDKAPI;

class CModelDependentSDK {
public:
    static constexpr unsigned int NAME_SIZE = 256;
    static const char* const APIName_APICode2APIInfo;
    static const char* const APIName_InitByRSDK;
    static const char* const APIName_ExitByRSDK;
    static const char* const APIName_PropChangedNotify;
    static const char* const APIName_GetChangedProperty;

    // A module function named by RSDK_APICode2APIInfo; it takes as many long words as described.
    using ModuleFunction = long (*)(RSDK_HANDLE, ...);

    CModelDependentSDK() = default;
    virtual ~CModelDependentSDK();
    CModelDependentSDK(const CModelDependentSDK&) = delete;
    CModelDependentSDK& operator=(const CModelDependentSDK&) = delete;

    // Loads "<name>API.bundle" when nothing is held; the module handle, or NULL when it cannot be loaded or
    // lacks one of the two required entry points.
    void* Load(const char* name);
    bool InitRSDKInterface();
    bool Unload();

    bool InitByRSDK(RSDK_HANDLE hCamera, CSDKAPI* sdk);
    long ExitByRSDK(RSDK_HANDLE hCamera, CSDKAPI* sdk);
    long PropChangedNotify(RSDK_HANDLE hCamera, PropData* change, PropData** out);
    long GetChangedProperty(RSDK_HANDLE hCamera, std::vector<PropData>* changes, RSDK_CHANGEDPROPERTY* out);

    // code -1: the module's version text into info and its executable's location into name. Otherwise the
    // module's answer for code; NULL (name and info cleared, *count 0) when it does not serve it.
    char* APICode2APIName(long code, char* name, long* count, char* info);
    // The module function that serves code, with its argument count and description.
    ModuleFunction GetAPIInfo(long code, long* count, char* info);

    const char* GetModuleName() const { return m_szModuleName; }
    void* GetModuleHandle() const { return m_hModule; }

    // A use for one call; false once uses are stopped.
    bool BeginUse();
    void EndUse();
    // Refuses every use from now on.
    void StopUses();
    // Waits up to milliseconds for the uses in flight to end; whether none is left.
    bool WaitUnused(unsigned long milliseconds);
    // The close of the camera: stops uses and tells the module that the camera goes, at once when no call is in
    // flight (the camera still answers then), else when the module is unloaded after the last call has ended.
    void Retire(RSDK_HANDLE hCamera, CSDKAPI* sdk);

    CPlatformDependent* m_pPlatformDependent = nullptr;

private:
    std::mutex m_useLock;
    std::condition_variable m_unused;
    int m_nUses = 0;
    bool m_bUsesStopped = false;
    // The exit the close could not give while a call was in flight, given before the unload.
    bool m_bExitAtUnload = false;
    RSDK_HANDLE m_hExitCamera = nullptr;
    CSDKAPI* m_pExitSDK = nullptr;

    RSDK_APICode2APIInfo_t m_pAPICode2APIInfo = nullptr;
    RSDK_InitByRSDK_t m_pInitByRSDK = nullptr;
    RSDK_ExitByRSDK_t m_pExitByRSDK = nullptr;
    RSDK_PropChangedNotify_t m_pPropChangedNotify = nullptr;
    RSDK_GetChangedProperty_t m_pGetChangedProperty = nullptr;
    void* m_hModule = nullptr;
    char m_szModuleName[NAME_SIZE] = {};
};
