/*
 * Keeps the process-wide table that binds camera handles to SDK instances, and runs API calls on
 * an instance. A null handle marks a table entry as free, and st_InstanceLock guards the table.
 * Command and parameter calls share one sequence: initialise, enter the instance's exclusion,
 * pre-process, check, execute and convert the error into the return value. Errors arrive as
 * returned or thrown SDKErr values, and a lost device is handled last. InitInstance comes first,
 * CreateInstance adds instances and ExitInstance deletes them.
 */
#include "Framework/CSDKAPI.h"

#include "Framework/CPlatformDependent.h"
#include "Framework/Command/CCommand.h"
#include "Framework/Command/CCommandInitExit.h"
#include "Framework/Common/CGetErrorNumber.h"
#include "Framework/Common/CHandleData.h"
#include "Framework/ModelDependent/CConvertModelDependenceSetting.h"
#include "Framework/Param/CParamForGetCapsFunc.h"
#include "Framework/Param/CParamForGetFunc.h"
#include "Framework/Param/CParamForSetFunc.h"
#include "camera/Common/Command/CCameraCommandApiPreProcess.h"
#include "host/Bundle.h"
#include "sdk/RSDKAPI.h"

using NsSDK::SDKErr;

bool CSDKAPI::st_bPTPInitialized = false;
std::mutex CSDKAPI::st_InstanceLock;
std::vector<CSDKAPI::CInstanceData> CSDKAPI::st_InstanceData;

CSDKAPI::~CSDKAPI()
{
    DeleteMemberObj();
    CConvertModelDependenceSetting::DeleteInstance();
}

// Clears the table without deleting what it holds, so earlier instances must have gone through
// ExitInstance. If the allocation fails, the table stays empty and null is returned.
CSDKAPI* CSDKAPI::InitInstance()
{
    auto* instance = new (std::nothrow) CSDKAPI;
    std::lock_guard<std::mutex> lock(st_InstanceLock);
    st_InstanceData.clear();
    if (instance != nullptr)
        st_InstanceData.push_back({nullptr, instance});
    return instance;
}

// count includes the instance that InitInstance made: 3 adds two, 1 adds none, and 0 or less adds
// none and returns false.
bool CSDKAPI::CreateInstance(long count)
{
    for (long i = 1; i < count; ++i) {
        auto* instance = new CSDKAPI;
        std::lock_guard<std::mutex> lock(st_InstanceLock);
        st_InstanceData.push_back({nullptr, instance});
    }
    return count > 0;
}

void CSDKAPI::ExitInstance()
{
    std::vector<CInstanceData> table;
    {
        std::lock_guard<std::mutex> lock(st_InstanceLock);
        // The table is emptied under the lock but its instances are deleted outside it. The lock
        // is not recursive, so a destructor that led back to a lookup would otherwise deadlock;
        // this way the lookup finds nothing.
        table.swap(st_InstanceData);
    }
    for (auto& entry : table)
        delete entry.pSDKAPI;
    // With no instance left no module is bound: the next start initialises the transports again.
    st_bPTPInitialized = false;
}

long CSDKAPI::GetInstanceSize()
{
    std::lock_guard<std::mutex> lock(st_InstanceLock);
    return static_cast<long>(st_InstanceData.size());
}

CSDKAPI* CSDKAPI::GetInstanceOfIndex(int index)
{
    std::lock_guard<std::mutex> lock(st_InstanceLock);
    if (index < 0 || static_cast<std::size_t>(index) >= st_InstanceData.size())
        return nullptr;
    return st_InstanceData[index].pSDKAPI;
}

// Returns the instance bound to h or else the first free one, without binding it; AttachHandle
// does that. A null h with first set gives entry 0 even if a camera holds it. With entries {A, i0}
// and {null, i1}, A gives i0, an unknown B gives i1, and null gives i0 with first and i1 without.
// The result is null when no entry fits.
CSDKAPI* CSDKAPI::GetInstance(RSDK_HANDLE h, bool first)
{
    std::lock_guard<std::mutex> lock(st_InstanceLock);
    if (st_InstanceData.empty())
        return nullptr;
    if (h != nullptr) {
        for (auto& entry : st_InstanceData)
            if (entry.hCamera == h)
                return entry.pSDKAPI;
    } else if (first) {
        return st_InstanceData[0].pSDKAPI;
    }
    for (auto& entry : st_InstanceData)
        if (entry.hCamera == nullptr)
            return entry.pSDKAPI;
    return nullptr;
}

// Unlike GetInstance, this does not fall back to a free entry. Null is refused first because it
// would match one.
CSDKAPI* CSDKAPI::GetBoundInstance(RSDK_HANDLE h)
{
    if (h == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(st_InstanceLock);
    for (auto& entry : st_InstanceData)
        if (entry.hCamera == h)
            return entry.pSDKAPI;
    return nullptr;
}

// Does nothing for an instance that is not in the table. A null handle frees the entry, which is
// how DetachHandle works.
void CSDKAPI::AttachHandle(RSDK_HANDLE h, CSDKAPI* instance)
{
    std::lock_guard<std::mutex> lock(st_InstanceLock);
    for (auto& entry : st_InstanceData)
        if (entry.pSDKAPI == instance) {
            entry.hCamera = h;
            return;
        }
}

void CSDKAPI::DetachHandle(CSDKAPI* instance) { AttachHandle(nullptr, instance); }

void CSDKAPI::InitFromRSDK(RSDK_HANDLE h, CSDKAPI* instance)
{
    {
        std::lock_guard<std::mutex> lock(st_InstanceLock);
        st_InstanceData.push_back({h, instance});
    }
    DEBUG_StartLog(host::Bundle::main());
}

// Removes the first entry with this handle but does not delete its instance. An entry still
// present when ExitInstance runs has its instance deleted there.
void CSDKAPI::ExitFromRSDK(RSDK_HANDLE h, CSDKAPI*)
{
    DEBUG_EndLog();
    std::lock_guard<std::mutex> lock(st_InstanceLock);
    for (auto it = st_InstanceData.begin(); it != st_InstanceData.end(); ++it)
        if (it->hCamera == h) {
            st_InstanceData.erase(it);
            return;
        }
}

bool CSDKAPI::IsInitialize()
{
    return m_pPlatformDependent != nullptr && m_pGetErrorNumberObj != nullptr && m_PTPCmd.IsInitialized();
}

// The PTP layer is given the same pointer, so a change must go through here. The former object is
// not deleted; DeleteMemberObj does that before it passes null.
void CSDKAPI::SetPlatformDependentPointer(CPlatformDependent* platform)
{
    m_pPlatformDependent = platform;
    m_PTPCmd.SetPlatformDependentPointer(platform);
}

// The instance owns the object from here on, and DeleteMemberObj deletes it. The address passed on
// is that of a member, so it is valid only as long as this instance.
void CSDKAPI::SetErrorNumberObj(CGetErrorNumber* errorNumber)
{
    m_pGetErrorNumberObj = errorNumber;
    if (errorNumber != nullptr)
        errorNumber->SetPTPCommand(&m_PTPCmd);
}

// API_CommandExec reads the value back for each command. Without a pre-process object it is
// dropped and the default timeout applies.
void CSDKAPI::SetCmdTimeout(long ms)
{
    if (m_pApiPreProcess != nullptr)
        m_pApiPreProcess->SetCmdTimeout(static_cast<std::uint32_t>(ms));
}

void CSDKAPI::DeleteMemberObj()
{
    delete m_pApiPreProcess;
    m_pApiPreProcess = nullptr;
    delete m_pGetErrorNumberObj;
    m_pGetErrorNumberObj = nullptr;
    delete m_pSdkApiExclusion;
    m_pSdkApiExclusion = nullptr;
    // The PTP layer's bindings reach their module loader through the platform object: the modules go first.
    m_PTPCmd.Finalize();
    m_PTPCmd.UnloadTransports();
    delete m_pPlatformDependent;
    SetPlatformDependentPointer(nullptr);
}

SDKErr CSDKAPI::ApiPreProcess(int apiCode, RSDK_HANDLE h)
{
    if (m_pApiPreProcess == nullptr)
        return NsSDK::SDKErr_OK;
    m_pApiPreProcess->SetApiNumber(apiCode);
    m_pApiPreProcess->SetCameraHandle(h);
    return m_pApiPreProcess->CommandExec(*this, m_PTPCmd);
}

void CSDKAPI::DeviceLost(RSDK_HANDLE h)
{
    if (CHandleData* data = CHandleData::GetHandleData(h))
        data->OnDeviceLost(*this);
}

int CSDKAPI::API_CommandExec(CCommand& command)
{
    SDKErr err = command.InitializeCommonAPI(nullptr);
    if (err != NsSDK::SDKErr_OK)
        return command.SdkApiReturnValue(err);
    CToolCriticalSectionGuard exclusion(m_pSdkApiExclusion);
    try {
        command.SetCmdTimeout(m_pApiPreProcess != nullptr ? m_pApiPreProcess->GetCmdTimeout()
                                                          : CCommonAPI::DEFAULT_COMMAND_TIMEOUT);
        err = ApiPreProcess(command.GetApiNumber(), command.GetCameraHandle());
        if (err == NsSDK::SDKErr_OK)
            err = command.CheckParameter();
        if (err == NsSDK::SDKErr_OK)
            err = command.CommandExec(*this, m_PTPCmd);
    } catch (SDKErr e) {
        // A thrown SDKErr is treated like a returned one; other exception types pass through to
        // the caller.
        err = e;
    }
    // Worked out before DeviceLost, so handling the loss cannot affect the result.
    int result = command.SdkApiReturnValue(err);
    if (err == NsSDK::SDKErr_DEVICELOST)
        DeviceLost(command.GetCameraHandle());
    return result;
}

// run does the work, and finish turns the error into the API's return value, also when
// initialisation fails. Unlike API_CommandExec, this sets no timeout and checks the camera handle
// rather than calling CheckParameter.
template <class Param, class Run, class Finish>
int CSDKAPI::ParamDispatch(Param& param, Run run, Finish finish)
{
    SDKErr err = param.InitializeCommonAPI(nullptr);
    if (err != NsSDK::SDKErr_OK)
        return finish(err);
    CToolCriticalSectionGuard exclusion(m_pSdkApiExclusion);
    try {
        err = ApiPreProcess(param.GetApiNumber(), param.GetCameraHandle());
        if (err == NsSDK::SDKErr_OK)
            err = param.CheckCameraHandle();
        if (err == NsSDK::SDKErr_OK)
            err = run();
    } catch (SDKErr e) {
        err = e;
    }
    int result = finish(err);
    if (err == NsSDK::SDKErr_DEVICELOST)
        DeviceLost(param.GetCameraHandle());
    return result;
}

int CSDKAPI::API_SetParamFunc(CParamForSetFunc& p)
{
    return ParamDispatch(
        p, [&] { return p.SetParamFunc(); }, [&](SDKErr e) { return p.SetFunc_ReturnValue(e); });
}

int CSDKAPI::API_GetParamFunc(CParamForGetFunc& p)
{
    return ParamDispatch(
        p, [&] { return p.GetParamFunc(); }, [&](SDKErr e) { return p.GetFunc_ReturnValue(e); });
}

int CSDKAPI::API_GetParamCapsFunc(CParamForGetCapsFunc& p)
{
    return ParamDispatch(
        p, [&] { return p.GetCapsFunc(); }, [&](SDKErr e) { return p.GetCapsFunc_ReturnValue(e); });
}

// Runs without the exclusion and the pre-processing, whose objects DeleteMemberObj deletes, and
// without device-loss handling. Only thrown errors are caught and converted.
int CSDKAPI::API_InitExit(CCommandInitExit& command)
{
    SDKErr err;
    try {
        err = command.CommandExec(*this, m_PTPCmd);
    } catch (SDKErr e) {
        err = e;
    }
    return command.SdkApiReturnValue(err);
}
