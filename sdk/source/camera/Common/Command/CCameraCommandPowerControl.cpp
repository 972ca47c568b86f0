/*
 * Switches the camera off by writing 1 to its power-off property, then takes down the local side:
 * polling, model module and handle. The write comes first, so if it fails the command throws with
 * none of these touched.
 */
#include "camera/Common/Command/CCameraCommandPowerControl.h"

#include "Framework/Command/CCommandOpenClose.h"
#include "Framework/Param/CParamForSetInt.h"
#include "camera/Common/CCameraHandleData.h"

using NsSDK::SDKErr;

SDKErr CCameraCommandPowerControl::SetDevicePropertyPowerControl()
{
    CParamForSetInt param(API_POWER_OFF, m_hCamera, PROP_POWER_OFF, KTL_PTP_DATA_TYPE_UINT16);
    param.SetApiParam(1);
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    return param.SetParamFunc();
}

SDKErr CCameraCommandPowerControl::CommandExec(CSDKAPI& instance, CPTPCommand& ptp)
{
    if (SDKErr e = SetDevicePropertyPowerControl())
        throw e;
    // Polling ends first because a later pass would still use the module and the handle released
    // below.
    if (CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(m_hCamera))
        data->PropertyList().StopCheckPropList();
    // The module is told and unloaded as by a close: the handle it holds goes now.
    CCommandOpenClose::ReleaseModelModule(GetHandleData(), &instance);
    CCommandOpenClose::DisposeCameraHandle(ptp, m_hCamera, m_pPlatformDependent);
    // The handle has been disposed of, so this command must not keep it.
    m_hCamera = nullptr;
    return NsSDK::SDKErr_OK;
}
