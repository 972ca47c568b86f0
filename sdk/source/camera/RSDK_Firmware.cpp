// Firmware update of the body and the lens, the version of a firmware update file, and the RAW upload.
#include "camera/Common/Command/CCameraCommandFirmwareFileVersion.h"
#include "camera/Common/Command/CCameraCommandFirmwareVersionUp.h"
#include "camera/Common/Command/CCameraCommandSendRAWFromPC.h"
#include "camera/ExportDispatch.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKAPI.h"

namespace {

// A size of the caller's as the command checks it: a negative long is as far out of range as a huge one.
std::uint64_t sizeOf(long size) { return size < 0 ? UINT64_MAX : static_cast<std::uint64_t>(size); }

// An update ends the handle: on success its instance is free again.
long update(int apiCode, RSDK_HANDLE hCamera, unsigned char* pUpdateData, long lDataSize)
{
    CSDKAPI* instance = CSDKAPI::GetBoundInstance(hCamera);
    if (instance == nullptr)
        return -1;
    CCameraCommandFirmwareVersionUp command(apiCode, hCamera);
    command.SetParam(pUpdateData, sizeOf(lDataSize));
    if (instance->API_CommandExec(command) != 0)
        return -1;
    CSDKAPI::DetachHandle(instance);
    return 0;
}

}  // namespace

RSDK_EXPORT long RSDK_FirmwareVersionUp(RSDK_HANDLE hCamera, unsigned char* pUpdateData, long lDataSize)
{
    return RunExport(
        [&] { return update(CCameraCommandFirmwareVersionUp::API_BODY, hCamera, pUpdateData, lDataSize); });
}

RSDK_EXPORT long RSDK_LensVersionUp(RSDK_HANDLE hCamera, unsigned char* pUpdateData, long lDataSize)
{
    return RunExport(
        [&] { return update(CCameraCommandFirmwareVersionUp::API_LENS, hCamera, pUpdateData, lDataSize); });
}

RSDK_EXPORT long RSDK_SendRAWFromPC(RSDK_HANDLE hCamera, unsigned char* pImageBuff, unsigned long ulBuffSize)
{
    return RunExport([&] {
        CCameraCommandSendRAWFromPC command(hCamera);
        command.SetParam(pImageBuff, ulBuffSize);
        return exportdispatch::Command(hCamera, command);
    });
}

RSDK_EXPORT long RSDK_GetFirmwareFileVersion(char* pFilePath, char* pFirmwareVersion)
{
    return RunExport([&] {
        CCameraCommandFirmwareFileVersion command;
        command.SetParam(pFilePath, pFirmwareVersion);
        return exportdispatch::Command(nullptr, command);
    });
}
