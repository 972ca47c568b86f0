#include "core/CKorvSDK.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/CCapsShutterSpeed.h"
#include "platform/DebugLog.h"
#include "platform/ModulePath.h"
#include "platform/Modules.h"

extern "C" {
CKorvSDK* g_pKorvSDK = nullptr;
RavelCriticalSection cs_ExposureTime;
}

namespace {

constexpr const char* kSdkBundleName = "QVLMAPI.bundle";

// The subfolder between the bridge's folder and the SDK bundle, beginning and ending with '/'.
std::string normalisedSubfolder(const char* subfolder)
{
    std::string folder = subfolder ? subfolder : "/";
    if (folder.empty() || folder.front() != '/')
        folder.insert(folder.begin(), '/');
    if (folder.back() != '/')
        folder.push_back('/');
    return folder;
}

}  // namespace

CKorvSDK::CKorvSDK(void* module, const char* subfolder, NotifyProc callback, void* context)
{
    ::InitializeCriticalSection(&criticalSection);
    // The module path is the bridge bundle's path; the SDK bundle lies in the same folder (plus the subfolder).
    // A module path without a folder leaves nothing to bind.
    std::string path(GetModulePath() ? GetModulePath() : "");
    const std::size_t slash = path.rfind('/');
    g_pKorvSDK = this;
    pfnNotify = callback;
    pContext = context;
    lError = KORV_SDK_BOUND;
    boForceModeRetry = false;
    boShutDown = false;
    boNetworkConnected = false;
    if (slash == std::string::npos) {
        lError = KORV_SDK_NOT_LOADED;
        return;
    }
    path = path.substr(0, slash) + normalisedSubfolder(subfolder) + kSdkBundleName;
    std::snprintf(m_modulePath, sizeof m_modulePath, "%s", path.c_str());
    hModule = LoadLibrary(m_modulePath);
    if (!hModule) {
        lError = KORV_SDK_NOT_LOADED;
        return;
    }
    bind();
}

void CKorvSDK::bind()
{
    auto lookUp = [this](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(GetProcAddress(hModule, name));
    };
#define KORV_SDK_BIND_SLOT(name) lookUp(name, #name);
    KORV_SDK_ENTRY_POINTS(KORV_SDK_BIND_SLOT)
#undef KORV_SDK_BIND_SLOT
    // Every release goes through the bridge's wrappers; the module's own functions move to the second slots.
    RSDK_ReleaseModule = RSDK_Release;
    RSDK_ReleaseExModule = RSDK_ReleaseEx;
    RSDK_Release = RSDK_ReleaseModule ? &replace_RSDK_Release : nullptr;
    RSDK_ReleaseEx = RSDK_ReleaseExModule ? &replace_RSDK_ReleaseEx : nullptr;

    // The three model-dependent calls may be missing, and so may the pass-over of a picture (without it an
    // ignored picture stays at the head of the queue); everything else is required.
    bool complete = RSDK_ReleaseModule && RSDK_ReleaseExModule;
#define KORV_SDK_CHECK_SLOT(name) complete = complete && (name != nullptr || isOptional(#name));
    auto isOptional = [](const char* name) {
        return std::strcmp(name, "RSDK_CapProp") == 0 || std::strcmp(name, "RSDK_SetProp") == 0 ||
               std::strcmp(name, "RSDK_GetProp") == 0 || std::strcmp(name, "RSDK_PassOverImage") == 0;
    };
    KORV_SDK_ENTRY_POINTS(KORV_SDK_CHECK_SLOT)
#undef KORV_SDK_CHECK_SLOT
    if (!complete) {
        FreeLibrary(hModule);
        hModule = nullptr;
        lError = KORV_SDK_MISSING_ENTRY;
#define KORV_SDK_CLEAR_SLOT(name) name = nullptr;
        KORV_SDK_ENTRY_POINTS(KORV_SDK_CLEAR_SLOT)
#undef KORV_SDK_CLEAR_SLOT
        RSDK_ReleaseModule = nullptr;
        RSDK_ReleaseExModule = nullptr;
    }
}

CKorvSDK::~CKorvSDK()
{
    if (g_pKorvSDK == this)
        g_pKorvSDK = nullptr;
    ::DeleteCriticalSection(&criticalSection);
    if (hModule) {
        FreeLibrary(hModule);
        hModule = nullptr;
    }
}

long CKorvSDK::GetMaxExposureTime(long shutterSpeedCode)
{
    // A code the table does not know is taken as an exposure of 0, which still leaves the 30 s margin: a newer
    // body's code must not make a release give up after a single wait.
    const ShutterSpeedEntry* row = CCapsShutterSpeed::Shared()[shutterSpeedCode];
    const long exposure = (row && row->exposureTime > 0) ? static_cast<long>(row->exposureTime) : 0;
    return 2 * exposure + 30000000L;
}

bool CKorvSDK::IsRetryWithErrorCode(long errorNumber, bool retried) const
{
    if (boForceModeRetry && errorNumber == RSDK_ERR_RELEASE_REFUSED)
        return !retried;
    return errorNumber == RSDK_ERR_BUSY;
}

bool CKorvSDK::IsRetryBySetForceModeShoot(RSDK_HANDLE camera, long errorNumber)
{
    if (!boForceModeRetry || errorNumber != RSDK_ERR_RELEASE_REFUSED)
        return false;
    if (RSDK_SetForceMode(camera, 1) != 0) {
        long apiCode = 0;
        long errCode = 0;
        RSDK_GetErrorNumber(camera, &apiCode, &errCode);
        debugmsg("  CKorvSDK::IsRetryBySetForceModeShoot error lAPICode=[0x%08lx] lErrCode=[0x%08lx]", apiCode,
                 errCode);
    }
    return true;
}

void replace_Init(CKorvSDK* sdk) { g_pKorvSDK = sdk; }

void replace_Exit() { g_pKorvSDK = nullptr; }

void* GetProcAddressWithIndirection(void* module, const char* name, void** out, void* extra)
{
    if (out)
        *out = GetProcAddress(module, name);
    return extra;
}
