#pragma once
// The SDK's model-dependent calls for the open camera, with the API codes of sdk/RSDKApiCodes.h. The three calls
// may be missing from the SDK: such a call fails (-1) instead of being made.
#include "core/CKorvSDK.h"
#include "core/RavelInfo.h"
#include "sdk/RSDKApiCodes.h"

template <typename... Args>
long setPropOfCamera(_RAVEL_INFO* info, long apiCode, long count, Args... args)
{
    CKorvSDK* sdk = info->pKorvSDK;
    if (!sdk || !sdk->RSDK_SetProp)
        return -1;
    return sdk->RSDK_SetProp(info->hCamera, apiCode, count, args...);
}

template <typename... Args>
long getPropOfCamera(_RAVEL_INFO* info, long apiCode, long count, Args... args)
{
    CKorvSDK* sdk = info->pKorvSDK;
    if (!sdk || !sdk->RSDK_GetProp)
        return -1;
    return sdk->RSDK_GetProp(info->hCamera, apiCode, count, args...);
}

// The live-view start code: the local variant when the host enabled it.
inline long liveViewStartCode(const _RAVEL_INFO* info)
{
    return info->boLiveviewLocalSupport ? RSDK_API_LIVEVIEW_START_LOCAL : RSDK_API_LIVEVIEW_START;
}
