// RSDK_SetBackupSettings and RSDK_GetBackupSettings: the camera's settings block.
#include "camera/Common/Command/CCameraCommandBackupSettings.h"
#include "camera/ExportDispatch.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKCameraAPI.h"

// The block and its size are set before the dispatch, which runs the command within this call.
RSDK_EXPORT long RSDK_SetBackupSettings(RSDK_HANDLE hCamera, long lSize, unsigned char* pBackup)
{
    return RunExport([&] {
        CCameraCommandBackupSettings command(CCameraCommandBackupSettings::API_SET_BACKUP_SETTINGS, hCamera);
        command.SetBlock(pBackup);
        // Keeps the low 32 bits of the caller's long, so -1 stays -1.
        command.SetSize(static_cast<std::int32_t>(static_cast<std::uint32_t>(lSize)));
        return exportdispatch::Command(hCamera, command);
    });
}

// Differs from the set in its API code and in passing the size as a pointer, not a value.
RSDK_EXPORT long RSDK_GetBackupSettings(RSDK_HANDLE hCamera, long* plSize, unsigned char* pBackup)
{
    return RunExport([&] {
        CCameraCommandBackupSettings command(CCameraCommandBackupSettings::API_GET_BACKUP_SETTINGS, hCamera);
        command.SetBlock(pBackup);
        command.SetSizePointer(plSize);
        return exportdispatch::Command(hCamera, command);
    });
}
