// RSDK_SetCustomSettingParameter and RSDK_GetCustomSettingParameter: the camera's custom setting slots.
#include "camera/Common/Command/CCameraCommandCustomSettingParameter.h"
#include "camera/ExportDispatch.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKAPI.h"

namespace {

// Shared body of both exports: the API code alone tells the command whether to set or get. The
// slot number and the pointers are passed on as they are, so judging them is left to the command.
long runSlot(int apiCode, RSDK_HANDLE hCamera, long lCustomSetting, char* pCustomName, void* pCustomSettingParameter,
             void* pReserved)
{
    CCameraCommandCustomSettingParameter command(apiCode, hCamera);
    command.SetParam(lCustomSetting, pCustomName, pCustomSettingParameter, pReserved);
    return exportdispatch::Command(hCamera, command);
}

}  // namespace

// Building the command also happens inside RunExport, so an exception from its constructor ends as
// -1 too.
RSDK_EXPORT long RSDK_SetCustomSettingParameter(RSDK_HANDLE hCamera, long lCustomSetting, char* pCustomName,
                                                void* pCustomSettingParameter, void* pReserved)
{
    return RunExport([&] {
        return runSlot(CCameraCommandCustomSettingParameter::API_SET, hCamera, lCustomSetting, pCustomName,
                       pCustomSettingParameter, pReserved);
    });
}

// Takes the same arguments as the set and differs only in API_GET; keep the two argument orders in
// step, since both feed runSlot.
RSDK_EXPORT long RSDK_GetCustomSettingParameter(RSDK_HANDLE hCamera, long lCustomSetting, char* pCustomName,
                                                void* pCustomSettingParameter, void* pReserved)
{
    return RunExport([&] {
        return runSlot(CCameraCommandCustomSettingParameter::API_GET, hCamera, lCustomSetting, pCustomName,
                       pCustomSettingParameter, pReserved);
    });
}
