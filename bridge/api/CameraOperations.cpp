// The error helpers shared by the condition, shooting and live-view paths.
#include "api/CameraOperations.h"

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
