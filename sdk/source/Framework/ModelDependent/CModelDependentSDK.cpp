/*
 * Loads the module of one camera, resolves its entry points by name and forwards calls to them.
 * Load has to succeed first; before that and after Unload the entry pointers are null and the
 * forwarding calls give failure or empty results. The forwarding calls take no use themselves, so
 * the caller brackets them with BeginUse and EndUse. One lock guards the use count, the stop flag
 * and the postponed exit, which Retire records and the destructor carries out.
 */
#include "Framework/ModelDependent/CModelDependentSDK.h"

#include <chrono>
#include <cstring>

#include "Framework/CPlatformDependent.h"

const char* const CModelDependentSDK::APIName_APICode2APIInfo = "RSDK_APICode2APIInfo";
const char* const CModelDependentSDK::APIName_InitByRSDK = "RSDK_InitByRSDK";
const char* const CModelDependentSDK::APIName_ExitByRSDK = "RSDK_ExitByRSDK";
const char* const CModelDependentSDK::APIName_PropChangedNotify = "RSDK_PropChangedNotify";
const char* const CModelDependentSDK::APIName_GetChangedProperty = "RSDK_GetChangedProperty";

namespace {
// A null address stays null through the cast, which the tests before each call through an entry
// pointer rely on.
template <class T>
T entry(void* address)
{
    return reinterpret_cast<T>(address);
}
}  // namespace

// The postponed exit has to come before Unload, which clears the exit's entry pointer and releases
// the module's code.
CModelDependentSDK::~CModelDependentSDK()
{
    // The last holder goes: no call is in the module any more.
    if (m_bExitAtUnload)
        ExitByRSDK(m_hExitCamera, m_pExitSDK);
    Unload();
}

bool CModelDependentSDK::BeginUse()
{
    // Testing the flag and raising the count under one lock means that no use can start after
    // Retire has seen a count of zero.
    std::lock_guard<std::mutex> lock(m_useLock);
    if (m_bUsesStopped)
        return false;
    ++m_nUses;
    return true;
}

void CModelDependentSDK::EndUse()
{
    std::lock_guard<std::mutex> lock(m_useLock);
    // Each call must match a BeginUse that returned true. An extra one would take the count to -1,
    // and neither the waiters nor Retire would then see zero.
    if (--m_nUses == 0)
        m_unused.notify_all();
}

void CModelDependentSDK::StopUses()
{
    std::lock_guard<std::mutex> lock(m_useLock);
    m_bUsesStopped = true;
}

bool CModelDependentSDK::WaitUnused(unsigned long milliseconds)
{
    std::unique_lock<std::mutex> lock(m_useLock);
    // Returns true at once when the count is already zero, and on a time-out gives the state at
    // that moment. New uses can still begin afterwards unless StopUses or Retire came first.
    return m_unused.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_nUses == 0; });
}

void CModelDependentSDK::Retire(RSDK_HANDLE hCamera, CSDKAPI* sdk)
{
    {
        // Stopping and counting are one step. With two calls in flight the count is 2, so the
        // exit's arguments are stored for the destructor; with none, control falls out of the
        // block, which frees the lock before the module's exit runs. A postponed exit keeps sdk as
        // a bare pointer, so that object must outlive this one.
        std::lock_guard<std::mutex> lock(m_useLock);
        m_bUsesStopped = true;
        if (m_nUses != 0) {
            m_bExitAtUnload = true;
            m_hExitCamera = hCamera;
            m_pExitSDK = sdk;
            return;
        }
    }
    // Uses are stopped and none is left: nothing reaches the module beside this exit.
    ExitByRSDK(hCamera, sdk);
}

void* CModelDependentSDK::Load(const char* name)
{
    if (m_pPlatformDependent == nullptr)
        return nullptr;
    // A module already held is kept and name is ignored; its entry points are merely resolved
    // again.
    if (m_hModule == nullptr) {
        m_hModule = m_pPlatformDependent->GetToolExternalModule()->LoadModelDependentSDK(name);
        m_pPlatformDependent->GetToolString()->StrCopy(m_szModuleName, NAME_SIZE, name);
    }
    if (m_hModule == nullptr)
        return nullptr;
    // A module lacking a required entry point is not kept, so a later Load starts from an empty
    // state.
    if (!InitRSDKInterface()) {
        Unload();
        return nullptr;
    }
    return m_hModule;
}

bool CModelDependentSDK::InitRSDKInterface()
{
    if (m_pPlatformDependent == nullptr || m_hModule == nullptr)
        return false;
    CToolExternalModule* tool = m_pPlatformDependent->GetToolExternalModule();
    m_pAPICode2APIInfo = entry<RSDK_APICode2APIInfo_t>(tool->GetProcAddress(m_hModule, APIName_APICode2APIInfo));
    m_pInitByRSDK = entry<RSDK_InitByRSDK_t>(tool->GetProcAddress(m_hModule, APIName_InitByRSDK));
    m_pExitByRSDK = entry<RSDK_ExitByRSDK_t>(tool->GetProcAddress(m_hModule, APIName_ExitByRSDK));
    m_pPropChangedNotify = entry<RSDK_PropChangedNotify_t>(tool->GetProcAddress(m_hModule, APIName_PropChangedNotify));
    m_pGetChangedProperty = entry<RSDK_GetChangedProperty_t>(
        tool->GetProcAddress(m_hModule, APIName_GetChangedProperty));
    // Init and exit are required. The other three may be null, and the calls that use them then
    // answer as if the module had nothing to report.
    return m_pInitByRSDK != nullptr && m_pExitByRSDK != nullptr;
}

bool CModelDependentSDK::Unload()
{
    if (m_hModule == nullptr || m_pPlatformDependent == nullptr)
        return false;
    m_pPlatformDependent->GetToolExternalModule()->UnloadLibrary(m_hModule);
    // The handle and the entry pointers are cleared together, because an old pointer would lead a
    // later call into code that is gone. The null handle also makes a second Unload return false.
    m_hModule = nullptr;
    m_szModuleName[0] = '\0';
    m_pAPICode2APIInfo = nullptr;
    m_pInitByRSDK = nullptr;
    m_pExitByRSDK = nullptr;
    m_pPropChangedNotify = nullptr;
    m_pGetChangedProperty = nullptr;
    return true;
}

bool CModelDependentSDK::InitByRSDK(RSDK_HANDLE hCamera, CSDKAPI* sdk)
{
    return m_pInitByRSDK != nullptr && m_pInitByRSDK(hCamera, sdk) == 0;
}

long CModelDependentSDK::ExitByRSDK(RSDK_HANDLE hCamera, CSDKAPI* sdk)
{
    return m_pExitByRSDK == nullptr ? 0 : m_pExitByRSDK(hCamera, sdk);
}

long CModelDependentSDK::PropChangedNotify(RSDK_HANDLE hCamera, PropData* change, PropData** out)
{
    if (m_pPropChangedNotify == nullptr) {
        // Without the entry point the caller still gets a defined *out.
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    return m_pPropChangedNotify(hCamera, change, out);
}

long CModelDependentSDK::GetChangedProperty(RSDK_HANDLE hCamera, std::vector<PropData>* changes,
                                            RSDK_CHANGEDPROPERTY* out)
{
    return m_pGetChangedProperty == nullptr ? 0 : m_pGetChangedProperty(hCamera, changes, out);
}

char* CModelDependentSDK::APICode2APIName(long code, char* name, long* count, char* info)
{
    if (code == -1 && m_hModule != nullptr && m_pPlatformDependent != nullptr) {
        char version[NAME_SIZE] = {};
        char path[1024] = {};
        m_pPlatformDependent->GetToolUtility()->GetVersionString(m_hModule, version, path);
        CToolString* text = m_pPlatformDependent->GetToolString();
        if (info != nullptr)
            text->StrCopy(info, NAME_SIZE, version);
        if (name != nullptr)
            text->StrCopy(name, NAME_SIZE, path);
        if (count != nullptr)
            *count = 0;
        // For code -1 the result is the caller's own name pointer, so it is NULL when no name
        // buffer was given even though info has been filled.
        return name;
    }
    // The module is asked only when all three outputs are given. Code -1 without a loaded module
    // is excluded here and ends in the clearing below.
    if (code != -1 && m_pAPICode2APIInfo != nullptr && name != nullptr && count != nullptr && info != nullptr &&
        m_pAPICode2APIInfo(code, name, count, info) == 0) {
        // The module writes 256-byte fields; the SDK never reads past them.
        name[NAME_SIZE - 1] = '\0';
        info[NAME_SIZE - 1] = '\0';
        return name;
    }
    if (name != nullptr)
        name[0] = '\0';
    if (info != nullptr)
        info[0] = '\0';
    if (count != nullptr)
        *count = 0;
    return nullptr;
}

CModelDependentSDK::ModuleFunction CModelDependentSDK::GetAPIInfo(long code, long* count, char* info)
{
    if (m_hModule == nullptr || m_pPlatformDependent == nullptr)
        return nullptr;
    char name[NAME_SIZE] = {};
    // For codes other than -1, count and info must not be null, or the lookup is refused. An empty
    // name counts as a code that is not served.
    if (APICode2APIName(code, name, count, info) == nullptr || name[0] == '\0')
        return nullptr;
    return entry<ModuleFunction>(m_pPlatformDependent->GetToolExternalModule()->GetProcAddress(m_hModule, name));
}
