#pragma once
// The API codes the bridge passes to the SDK's model-dependent calls, and those calls for the open camera. The
// three calls may be missing from the SDK: such a call fails (-1) instead of being made.
#include "api/RavelInfo.h"
#include "sdk/CKorvSDK.h"

enum : long {
    API_LIVEVIEW_START = 0x3301,
    API_LIVEVIEW_STOP = 0x3302,
    API_LIVEVIEW_START_LOCAL = 0x3334,
    API_THROUGH_IMAGE_ZOOM_SET = 0x3327,
    API_THROUGH_IMAGE_ZOOM_GET = 0x3328,
    API_USER_COMMENT_SET = 0x4043,
    API_USER_COMMENT_GET = 0x4044,
    API_COPYRIGHT_SET = 0x4045,
    API_COPYRIGHT_GET = 0x4046,
};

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
    return info->boLiveviewLocalSupport ? API_LIVEVIEW_START_LOCAL : API_LIVEVIEW_START;
}
