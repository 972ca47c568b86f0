/*
 * Adds the camera's own steps to the base class's open and close. Both opens let the base open
 * finish first and then go through FinishOpen, which looks up the handle data through m_hCamera.
 * Errors leave the parameter checks and FinishOpen as thrown SDKErr values, so a return from them
 * means success.
 */
#include "camera/Common/Command/CCameraCommandOpenClose.h"

#include <new>

#include "camera/Common/CCameraHandleData.h"

using NsSDK::SDKErr;

// A failed allocation gives null instead of std::bad_alloc, which a handler for SDKErr would not
// catch.
CHandleData* CCameraCommandOpenClose::CreateHandleData() { return new (std::nothrow) CCameraHandleData; }

SDKErr CCameraCommandOpenClose::Open_CheckParameter()
{
    // A refusal by the base becomes an exception here; the return below is reached only with no
    // error.
    if (SDKErr e = CCommandOpenClose::Open_CheckParameter())
        throw e;
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandOpenClose::OpenEx_CheckParameter()
{
    if (SDKErr e = CCommandOpenClose::OpenEx_CheckParameter())
        throw e;
    return NsSDK::SDKErr_OK;
}

void CCameraCommandOpenClose::FinishOpen(CSDKAPI& instance, CPTPCommand& ptp, bool byText)
{
    try {
        CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(m_hCamera);
        if (data == nullptr)
            throw NsSDK::SDKErr_UNKNOWNDEVICE;
        if (SDKErr e = data->GetObjectHandles(ptp, m_hCamera))
            throw e;
        if (!byText)
            data->SetUserCallback(m_pCallback, m_dwUserParam);
        // The open is complete: nothing is undone from here on.
        m_pCreatedHandle = nullptr;
        m_hOpenedSession = nullptr;
        m_hOpenedSemaphore = nullptr;
    } catch (SDKErr) {
        // The three members above are still set when a step throws, since they are cleared only
        // after the last step. The rethrow keeps the original error code.
        ReleaseFailedOpen(instance, ptp);
        throw;
    }
}

SDKErr CCameraCommandOpenClose::Open_CameraHandle(CSDKAPI& instance, CPTPCommand& ptp)
{
    CCommandOpenClose::Open_CameraHandle(instance, ptp);
    FinishOpen(instance, ptp, false);
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandOpenClose::OpenEx_CameraHandle(CSDKAPI& instance, CPTPCommand& ptp)
{
    CCommandOpenClose::OpenEx_CameraHandle(instance, ptp);
    FinishOpen(instance, ptp, true);
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandOpenClose::Close_CameraHandle(CSDKAPI& instance, CPTPCommand& ptp)
{
    // The polling thread ends before the module and the handle go: a late pass would reach both.
    if (CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(m_hCamera))
        data->PropertyList().StopCheckPropList();
    CCommandOpenClose::Close_CameraHandle(instance, ptp);
    return NsSDK::SDKErr_OK;
}
