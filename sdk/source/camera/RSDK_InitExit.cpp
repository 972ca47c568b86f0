// RSDK_Init and RSDK_Exit: the instance pool.
#include "Framework/CSDKAPI.h"
#include "camera/Common/CCameraPropertyList.h"
#include "camera/Common/Command/CCameraCommandInitExit.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKAPI.h"

namespace {

constexpr long kInitNoInstance = 0x9002;
constexpr long kMinimumPool = 64;

long initPool(void* hLib)
{
    CCameraCommandInitExit command(CCameraCommandInitExit::API_INIT, hLib);
    CSDKAPI* first = CSDKAPI::InitInstance();
    if (first == nullptr)
        return kInitNoInstance;
    if (first->API_InitExit(command) != 0)
        return -1;
    long n = 0;
    // With these arguments the logo detection fails its check; what it records stays in place.
    RSDK_Detect_Logo(nullptr, nullptr, 0, &n);
    if (RSDK_Detect(RSDK_INTERFACE_USB, nullptr, nullptr, &n) != 0)
        return -1;
    const long count = n > kMinimumPool ? n : kMinimumPool;
    CSDKAPI::CreateInstance(count);
    for (long i = 1; i < count; ++i)
        if (CSDKAPI::GetInstanceOfIndex(static_cast<int>(i))->API_InitExit(command) != 0)
            return -1;
    return 0;
}

}  // namespace

RSDK_EXPORT long RSDK_Init(void* hLib)
{
    long result = RunExport([&] { return initPool(hLib); });
    // No instance survives a failed start.
    if (result == -1)
        RunExport([] {
            CSDKAPI::ExitInstance();
            return 0L;
        });
    return result;
}

RSDK_EXPORT long RSDK_Exit()
{
    return RunExport([] {
        // The closes of lost cameras finish first: they end sessions that would otherwise keep the pool open.
        CCameraPropertyList::JoinSDKCloseThreads();
        const long size = CSDKAPI::GetInstanceSize();
        if (size == 0)
            return -1L;
        CCameraCommandInitExit command(CCameraCommandInitExit::API_EXIT, nullptr);
        long result = 0;
        for (long i = 0; i < size; ++i) {
            if (CSDKAPI::GetInstanceOfIndex(static_cast<int>(i))->API_InitExit(command) != 0) {
                result = -1;
                break;
            }
        }
        // The pool goes even when an instance refused to finish.
        CSDKAPI::ExitInstance();
        return result;
    });
}
