// RSDK_GetErrorNumber and RSDK_GetErrorDetails.
#include "Framework/CSDKAPI.h"
#include "Framework/Common/CGetErrorNumber.h"
#include "Framework/Param/CParamForGetInt.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKAPI.h"

namespace {
// The same code must go into the parameter object whether or not the handle turns out to have an
// instance, because the object is built first.
constexpr int kApiGetErrorDetails = 0x1033;
constexpr unsigned short kPropErrorDetails = 0xD038;
}  // namespace

RSDK_EXPORT long RSDK_GetErrorNumber(RSDK_HANDLE hCamera, long* plAPICode, long* plERRCode)
{
    return RunExport([&] { return static_cast<long>(CGetErrorNumber::GetErrorNumber(hCamera, plAPICode, plERRCode)); });
}

RSDK_EXPORT long RSDK_GetErrorDetails(RSDK_HANDLE hCamera, long* plERRCode)
{
    return RunExport([&] {
        CParamForGetInt param(kApiGetErrorDetails, hCamera, kPropErrorDetails, KTL_PTP_DATA_TYPE_UINT32);
        // The destination is registered before the call runs, so API_GetParamFunc already has the
        // caller's pointer when it is given the object.
        param.GetApiParam(plERRCode);
        CSDKAPI* instance = CSDKAPI::GetInstance(hCamera, true);
        // A null instance ends the call with -1. The literal is a long because both returns of the
        // lambda must deduce the same type.
        if (instance == nullptr)
            return -1L;
        return static_cast<long>(instance->API_GetParamFunc(param));
    });
}
