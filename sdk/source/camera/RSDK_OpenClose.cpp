// RSDK_Open, RSDK_OpenEx, RSDK_Close and RSDK_PowerOFF.
#include "Framework/CSDKAPI.h"
#include "Framework/Common/CHandleData.h"
#include "Framework/ModelDependent/CModelDependentSDK.h"
#include "Framework/ModelDependent/CModelModuleUse.h"
#include "camera/Common/Command/CCameraCommandOpenClose.h"
#include "camera/Common/Command/CCameraCommandPowerControl.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKAPI.h"

namespace {

// An open on the first free instance. The camera's module is told of the camera once the open's exclusion is
// left and the handle is bound, so that the module may call any export with the handle from its init.
long open(CCameraCommandOpenClose& command)
{
    CSDKAPI* instance = CSDKAPI::GetInstance(nullptr, false);
    if (instance == nullptr)
        return -1;
    if (instance->API_CommandExec(command) != 0)
        return -1;
    RSDK_HANDLE h = *command.GetHandlePointer();
    CSDKAPI::AttachHandle(h, instance);
    // A camera lost at once may be closing already: its module is then not told.
    if (CModelModuleUse module(h); module)
        module->InitByRSDK(h, instance);
    return 0;
}

// A command that ends the handle, on the instance bound to it; on success the instance is free again.
long end(CCommand& command, RSDK_HANDLE hCamera)
{
    CSDKAPI* instance = CSDKAPI::GetBoundInstance(hCamera);
    if (instance == nullptr)
        return -1;
    if (instance->API_CommandExec(command) != 0)
        return -1;
    CSDKAPI::DetachHandle(instance);
    return 0;
}

}  // namespace

RSDK_EXPORT long RSDK_Open(long lDevIndex, RSDK_HANDLE* phCamera, RSDK_CALLBACK callback, unsigned long dwUserParam)
{
    return RunExport([&] {
        CCameraCommandOpenClose command(CCommandOpenClose::API_OPEN, nullptr);
        command.SetParam(lDevIndex, phCamera, callback, dwUserParam);
        return open(command);
    });
}

RSDK_EXPORT long RSDK_OpenEx(char* pDevice, RSDK_HANDLE* phCamera, long* plCameraMode, void* pOption)
{
    return RunExport([&] {
        CCameraCommandOpenClose command(CCommandOpenClose::API_OPEN_EX, nullptr);
        command.SetParamEx(pDevice, phCamera, plCameraMode, pOption);
        return open(command);
    });
}

RSDK_EXPORT long RSDK_Close(RSDK_HANDLE hCamera)
{
    return RunExport([&] {
        CCommandOpenClose::QuiesceModelModule(hCamera);
        CCameraCommandOpenClose command(CCommandOpenClose::API_CLOSE, hCamera);
        return end(command, hCamera);
    });
}

RSDK_EXPORT long RSDK_PowerOFF(RSDK_HANDLE hCamera)
{
    return RunExport([&] {
        CCameraCommandPowerControl command(hCamera);
        return end(command, hCamera);
    });
}
