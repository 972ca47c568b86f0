// RSDK_CapProp, RSDK_SetProp, RSDK_GetProp and RSDK_GetModelDependentAPIInfo: calls served by the camera's
// model-dependent module, on the caller's thread and outside any exclusion. Each holds a use of the module for
// its whole run, so that a close on another thread (the close thread of a lost camera) waits for it or refuses it.
#include <cctype>
#include <cstdarg>

#include "Framework/CSDKAPI.h"
#include "Framework/Common/CCommonAPI.h"
#include "Framework/Common/CHandleData.h"
#include "Framework/ModelDependent/CModelDependentSDK.h"
#include "Framework/ModelDependent/CModelModuleUse.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKAPI.h"

using NsSDK::SDKErr;

namespace {

constexpr int kApiCapProp = 0x1401;
constexpr int kApiSetProp = 0x1402;
constexpr int kApiGetProp = 0x1403;
constexpr int kApiGetModelDependentAPIInfo = 0x1507;
constexpr long kMaxArguments = 10;

// The error of a call, recorded for the handle (process-wide without one); -1. Before RSDK_Init nothing is
// recorded.
long fail(int apiCode, RSDK_HANDLE hCamera, SDKErr e)
{
    CCommonAPI call(apiCode, hCamera);
    if (call.InitializeCommonAPI(nullptr) != NsSDK::SDKErr_OK)
        return -1;
    return call.SdkApiReturnValue(e);
}

std::uint32_t errorsRecorded(RSDK_HANDLE hCamera)
{
    std::uint32_t count = 0;
    CHandleData::WithHandleData(hCamera, [&](CHandleData& data) { count = data.m_nErrorsRecorded; });
    return count;
}

bool kindMatches(int apiCode, char kind)
{
    kind = static_cast<char>(std::toupper(static_cast<unsigned char>(kind)));
    switch (apiCode) {
    case kApiCapProp: return kind == 'C';
    case kApiGetProp: return kind == 'G';
    default: return kind == 'S' || kind == 'A';
    }
}

long call(CModelDependentSDK::ModuleFunction f, RSDK_HANDLE h, const long* a, long n)
{
    switch (n) {
    case 0: return f(h);
    case 1: return f(h, a[0]);
    case 2: return f(h, a[0], a[1]);
    case 3: return f(h, a[0], a[1], a[2]);
    case 4: return f(h, a[0], a[1], a[2], a[3]);
    case 5: return f(h, a[0], a[1], a[2], a[3], a[4]);
    case 6: return f(h, a[0], a[1], a[2], a[3], a[4], a[5]);
    case 7: return f(h, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    case 8: return f(h, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    case 9: return f(h, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    default: return f(h, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    }
}

long ExecuteModelDependentAPI(RSDK_HANDLE hCamera, int apiCode, long lAPICode, long lAPIParam, va_list args)
{
    if (CSDKAPI::GetInstanceSize() == 0)
        return -1;
    if (hCamera == nullptr)
        return fail(apiCode, hCamera, NsSDK::SDKErr_INVALIDPARAM);
    // Held until the module function has returned: the close cannot unload the module under it.
    const CModelModuleUse module(hCamera);
    if (module.GetState() == CModelModuleUse::State::NoModule)
        return fail(apiCode, hCamera, NsSDK::SDKErr_NOMODULE);
    if (!module)
        return fail(apiCode, hCamera, NsSDK::SDKErr_NOHANDLE);
    long count = 0;
    char info[CModelDependentSDK::NAME_SIZE] = {};
    CModelDependentSDK::ModuleFunction f = module->GetAPIInfo(lAPICode, &count, info);
    if (f == nullptr)
        return fail(apiCode, hCamera, NsSDK::SDKErr_NOAPIINFO);
    if (count != lAPIParam)
        return fail(apiCode, hCamera, NsSDK::SDKErr_OUTOFRANGE);
    if (!kindMatches(apiCode, info[0]))
        return fail(apiCode, hCamera, NsSDK::SDKErr_PARAMKIND);
    // The bound comes before the arguments are read: the caller passed no more than the count it gave.
    if (lAPIParam < 0 || lAPIParam > kMaxArguments)
        return -1;
    long words[kMaxArguments] = {};
    for (long i = 0; i < lAPIParam; ++i)
        words[i] = va_arg(args, long);
    const std::uint32_t recordedBefore = errorsRecorded(hCamera);
    const long result = call(f, hCamera, words, lAPIParam);
    // A module that refuses a call itself (a value it does not take) records no error number; the caller would
    // read an older one as this call's, a busy answer of long ago among them. (A positive result is a value.)
    if (result < 0 && errorsRecorded(hCamera) == recordedBefore)
        fail(apiCode, hCamera, NsSDK::SDKErr_INVALIDPARAM);
    return result;
}

}  // namespace

RSDK_EXPORT long RSDK_CapProp(RSDK_HANDLE hCamera, long lAPICode, long lAPIParam, ...)
{
    va_list args;
    va_start(args, lAPIParam);
    long r = RunExport([&] { return ExecuteModelDependentAPI(hCamera, kApiCapProp, lAPICode, lAPIParam, args); });
    va_end(args);
    return r;
}

RSDK_EXPORT long RSDK_SetProp(RSDK_HANDLE hCamera, long lAPICode, long lAPIParam, ...)
{
    va_list args;
    va_start(args, lAPIParam);
    long r = RunExport([&] { return ExecuteModelDependentAPI(hCamera, kApiSetProp, lAPICode, lAPIParam, args); });
    va_end(args);
    return r;
}

RSDK_EXPORT long RSDK_GetProp(RSDK_HANDLE hCamera, long lAPICode, long lAPIParam, ...)
{
    va_list args;
    va_start(args, lAPIParam);
    long r = RunExport([&] { return ExecuteModelDependentAPI(hCamera, kApiGetProp, lAPICode, lAPIParam, args); });
    va_end(args);
    return r;
}

RSDK_EXPORT long RSDK_GetModelDependentAPIInfo(RSDK_HANDLE hCamera, long lAPICode, char* pAPIName, long* plAPIParam,
                                               char* pParamInfo)
{
    return RunExport([&]() -> long {
        if (CSDKAPI::GetInstanceSize() == 0)
            return -1;
        if (hCamera == nullptr)
            return fail(kApiGetModelDependentAPIInfo, nullptr, NsSDK::SDKErr_INVALIDPARAM);
        const CModelModuleUse module(hCamera);
        if (module.GetState() == CModelModuleUse::State::NoModule)
            return fail(kApiGetModelDependentAPIInfo, hCamera, NsSDK::SDKErr_NOTSUPPORTED);
        if (!module)
            return fail(kApiGetModelDependentAPIInfo, hCamera, NsSDK::SDKErr_NOHANDLE);
        if (module->APICode2APIName(lAPICode, pAPIName, plAPIParam, pParamInfo) == nullptr && pAPIName != nullptr) {
            pAPIName[0] = '\0';
            if (plAPIParam != nullptr)
                *plAPIParam = 0;
        }
        return 0;
    });
}
