// The condition block put back by the host, and the error helpers shared by the condition, shooting and
// live-view paths.
#include "core/CameraOperations.h"

#include <cstring>

#include "core/BridgeGlobals.h"

void CopyCameraCondition(_RAVEL_INFO* info, _CAMERA_CONDITION condition)
{
    if (!info)
        return;
    SectionLock lock(cs_cameraCondition);
    std::memcpy(reinterpret_cast<char*>(&info->sCameraCondition) + RAVEL_CONDITION_TEXT,
                reinterpret_cast<const char*>(&condition) + RAVEL_CONDITION_TEXT,
                sizeof(_CAMERA_CONDITION) - RAVEL_CONDITION_TEXT);
}

long LastErrorNumber(_RAVEL_INFO* info, long* apiCode)
{
    long api = 0;
    long error = 0;
    CKorvSDK* sdk = info ? info->pKorvSDK : nullptr;
    if (sdk && sdk->RSDK_GetErrorNumber && sdk->RSDK_GetErrorNumber(info->hCamera, &api, &error) != 0)
        api = error = 0;
    if (apiCode)
        *apiCode = api;
    return error;
}

int FailureResult(long errorNumber) { return errorNumber == RSDK_ERR_BUSY ? RAVEL_ERR_BUSY : RAVEL_ERR_SDK; }
