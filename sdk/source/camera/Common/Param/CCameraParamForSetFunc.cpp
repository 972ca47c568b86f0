/*
 * Sends a setting to the camera and, only after success, updates the property's recorded change
 * with the value sent.
 */
#include "camera/Common/Param/CCameraParamForSetFunc.h"

#include "camera/Common/CCameraHandleData.h"

using NsSDK::SDKErr;

SDKErr CCameraParamForSetFunc::SetAndRecord(CParamForSetFunc& param)
{
    CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(param.GetCameraHandle());
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    // The qualified call bypasses virtual dispatch, which would come back here through
    // SetParamFunc without end.
    if (SDKErr e = param.CParamForSetFunc::SetParamFunc())
        return e;
    data->PropertyList().ModifyPropData(param.GetPropCode(), param.SetFunc_SendValue().lValue, 0);
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraParamForSetFunc::SetParamFunc() { return SetAndRecord(*this); }
