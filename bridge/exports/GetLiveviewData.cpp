// The live-view export: one frame from the camera into the session's double buffer, announced to the host with
// NOTIFY_LIVEVIEW_FRAME. The host takes frames out through the main interface, which empties the half it reads
// and moves on to the other one; the writer fills the half the host reads next while it is empty and otherwise
// the other half, so the host gets at most two frames in arrival order.
#include "core/BridgeGlobals.h"
#include "core/CameraOperations.h"
#include "platform/DebugLog.h"
#include "ravel/RavelAPI.h"

extern "C" RAVEL_EXPORT int GetLiveviewData(_RAVEL_INFO** handle)
{
    _RAVEL_INFO* info = handle ? *handle : nullptr;
    if (!info)
        return RAVEL_ERR_NO_HANDLE;
    KorvSDKLock lock(info->pKorvSDK);
    {
        SectionLock open(cs_boOpen);
        if (!info->boOpen || !info->pKorvSDK)
            return RAVEL_ERR_FAILED;
    }
    if (!info->pfnNotifyProc)
        return RAVEL_OK;

    const int next = info->nLiveViewIndex == 0 ? 0 : 1;
    const int half = info->lLiveViewSize[next] == 0 ? next : 1 - next;
    long size = static_cast<long>(RAVEL_LIVEVIEW_BUFFER_SIZE);
    if (getPropOfCamera(info, RSDK_API_LIVEVIEW_FRAME_GET, 2, &size, info->liveViewBuffer[half]) != 0) {
        long apiCode = 0;
        const long error = LastErrorNumber(info, &apiCode);
        debugmsg("GetLiveviewData Failed. lAPICode=[0x%04x] ErrorCode=[0x%04x]", static_cast<unsigned>(apiCode),
                 static_cast<unsigned>(error));
        return RAVEL_ERR_IMAGE;
    }
    // The camera never reports more than the room it was given; a size outside it is no frame.
    if (size < 0 || size > static_cast<long>(RAVEL_LIVEVIEW_BUFFER_SIZE))
        return RAVEL_ERR_IMAGE;
    info->lLiveViewSize[half] = size;
    info->pfnNotifyProc(info->hCamera, NOTIFY_LIVEVIEW_FRAME, info->pNotifyContext);
    return RAVEL_OK;
}
