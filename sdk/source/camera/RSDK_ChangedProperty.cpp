// RSDK_GetChangedProperty.
#include "Framework/CSDKAPI.h"
#include "camera/Common/Command/CCameraCommandGetChangedProperty.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKAPI.h"

// Looks the instance up itself instead of using exportdispatch; without an instance the command is
// not run.
RSDK_EXPORT long RSDK_GetChangedProperty(RSDK_HANDLE hCamera, RSDK_CHANGEDPROPERTY* pChangedProperty)
{
    return RunExport([&] {
        CCameraCommandGetChangedProperty command(hCamera, pChangedProperty);
        CSDKAPI* instance = CSDKAPI::GetInstance(hCamera, true);
        if (instance == nullptr)
            return -1L;
        // The cast matches the -1L above, because a lambda's deduced return types must agree.
        return static_cast<long>(instance->API_CommandExec(command));
    });
}
