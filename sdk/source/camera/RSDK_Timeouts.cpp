// The time-out setters and the movie recording status.
#include "Framework/Param/CParamForGetCapsInt.h"
#include "Framework/Param/CParamForGetInt.h"
#include "camera/ExportDispatch.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKCameraAPI.h"

namespace {

// Stores the command time-out in an SDK instance without camera traffic, and reads the recording
// status from the camera as a 16-bit property.
constexpr int kApiCapRecordingStatus = 0x1119;
constexpr int kApiGetRecordingStatus = 0x1114;
constexpr unsigned short kRecordingStatus = 0xD22D;

}  // namespace

// The time-out applies to the camera that the next open binds to the first free instance.
RSDK_EXPORT long RSDK_SetCmdTimeout(long lTimeout)
{
    // The lambda's result is dropped: the export returns 0 even if no instance is free and the
    // time-out was stored nowhere.
    RunExport([&] {
        if (CSDKAPI* instance = CSDKAPI::GetInstance(nullptr, false))
            instance->SetCmdTimeout(lTimeout);
        return 0L;
    });
    return 0;
}

RSDK_EXPORT long RSDK_SetShootingTimeout(...) { return 0; }

RSDK_EXPORT long RSDK_CapRecordingStatus(RSDK_HANDLE hCamera, long* plNum, long* plStatus)
{
    return RunExport([&] {
        // The caller's list and count go straight to the parameter object; unlike in
        // RSDK_CapReleaseStatus, no bit mask is unpacked afterwards.
        CParamForGetCapsInt param(kApiCapRecordingStatus, hCamera, kRecordingStatus, KTL_PTP_DATA_TYPE_UINT16);
        param.GetApiCapsBuffer(plStatus, plNum);
        return exportdispatch::Caps(hCamera, param);
    });
}

RSDK_EXPORT long RSDK_GetRecordingStatus(RSDK_HANDLE hCamera, long* plStatus)
{
    return RunExport([&] {
        CParamForGetInt param(kApiGetRecordingStatus, hCamera, kRecordingStatus, KTL_PTP_DATA_TYPE_UINT16);
        param.GetApiParam(plStatus);
        return exportdispatch::Get(hCamera, param);
    });
}
