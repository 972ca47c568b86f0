/*
 * Starts and ends an SDK instance by wrapping the base command, adding the bundle handle and the
 * camera's own pre-process and error-number objects.
 */
#include "camera/Common/Command/CCameraCommandInitExit.h"

#include <new>

#include "Framework/CSDKAPI.h"
#include "camera/Common/CCameraGetErrorNumber.h"
#include "camera/Common/Command/CCameraCommandApiPreProcess.h"

using NsSDK::SDKErr;

SDKErr CCameraCommandInitExit::CommandExec(CSDKAPI& instance, CPTPCommand& ptp)
{
    // Every code other than API_INIT is treated as an exit.
    return GetApiNumber() == API_INIT ? Init_SDK(instance, ptp) : Exit_SDK(instance, ptp);
}

SDKErr CCameraCommandInitExit::Init_SDK(CSDKAPI& instance, CPTPCommand& ptp)
{
    instance.m_hBundle = m_hBundle;
    SDKErr e = CCommandInitExit::Init_SDK(instance, ptp);
    // Created only after a successful base init, and only once: a repeated init keeps the existing
    // object.
    if (e == NsSDK::SDKErr_OK && instance.m_pApiPreProcess == nullptr)
        instance.m_pApiPreProcess = new CCameraCommandApiPreProcess;
    return e;
}

CGetErrorNumber* CCameraCommandInitExit::CreateGetErrorNumberObj()
{
    return new (std::nothrow) CCameraGetErrorNumber(0x1031, nullptr);
}
