// Image transfer exports: buffer capacity, the queue head's information, preview and data, its deletion, passing
// it over, and the deletion of every object on the camera.
#include "camera/Common/Command/CCameraCommandGetBufferCapacity.h"
#include "camera/Common/Command/CCameraCommandReadImage.h"
#include "camera/ExportDispatch.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKCameraAPI.h"

namespace {

// Shared path of the six exports that work on images through CCameraCommandReadImage. The API code
// selects the operation, and arguments it does not use arrive as null or 0.
long runImageCommand(int apiCode, RSDK_HANDLE hCamera, RSDK_ImageInformation* info, unsigned char* data,
                     unsigned long size)
{
    CCameraCommandReadImage command(apiCode, hCamera);
    command.SetImageInfo(info);
    command.SetData(data, size);
    // The result is kept before the events are delivered, so delivery cannot change what the
    // export returns.
    const long result = exportdispatch::Command(hCamera, command);
    // Runs after the command has come back from the dispatcher, and also when it failed. An early
    // return on error would skip the delivery.
    command.DeliverEvents();
    return result;
}

}  // namespace

RSDK_EXPORT long RSDK_GetBufferCapacity(RSDK_HANDLE hCamera, long* plShootFrameNum, long* plTotalFrameNum)
{
    // This has its own command, which takes both destinations in its constructor and has no event
    // step.
    return RunExport([&] {
        CCameraCommandGetBufferCapacity command(hCamera, plShootFrameNum, plTotalFrameNum);
        return exportdispatch::Command(hCamera, command);
    });
}

RSDK_EXPORT long RSDK_ReadImageInfo(RSDK_HANDLE hCamera, RSDK_ImageInformation* pImgInfo)
{
    return RunExport(
        [&] { return runImageCommand(CCameraCommandReadImage::API_READ_IMAGE_INFO, hCamera, pImgInfo, nullptr, 0); });
}

RSDK_EXPORT long RSDK_ReadPreview(RSDK_HANDLE hCamera, unsigned char* pData, unsigned long lDataSize)
{
    // Same arguments as RSDK_ReadImage; only the API code decides between preview and image data.
    return RunExport(
        [&] { return runImageCommand(CCameraCommandReadImage::API_READ_PREVIEW, hCamera, nullptr, pData, lDataSize); });
}

RSDK_EXPORT long RSDK_ReadImage(RSDK_HANDLE hCamera, unsigned char* pData, unsigned long lDataSize)
{
    return RunExport(
        [&] { return runImageCommand(CCameraCommandReadImage::API_READ_IMAGE, hCamera, nullptr, pData, lDataSize); });
}

RSDK_EXPORT long RSDK_DeleteImage(RSDK_HANDLE hCamera)
{
    // No buffer is involved, so the API code and the handle say everything.
    return RunExport(
        [&] { return runImageCommand(CCameraCommandReadImage::API_DELETE_IMAGE, hCamera, nullptr, nullptr, 0); });
}

RSDK_EXPORT long RSDK_PassOverImage(RSDK_HANDLE hCamera)
{
    return RunExport(
        [&] { return runImageCommand(CCameraCommandReadImage::API_PASS_OVER_IMAGE, hCamera, nullptr, nullptr, 0); });
}

RSDK_EXPORT long RSDK_ClearAllImage(RSDK_HANDLE hCamera)
{
    // Shares the route of the single deletion, so events are delivered after this one too.
    return RunExport(
        [&] { return runImageCommand(CCameraCommandReadImage::API_CLEAR_ALL_IMAGE, hCamera, nullptr, nullptr, 0); });
}
