// Detection exports: RSDK_Detect, RSDK_Append, RSDK_Detect_Logo and RSDK_GetSerialNo, all on instance entry 0.
#include "Framework/CSDKAPI.h"
#include "Framework/Command/CCommandGetUSBSerialNumber.h"
#include "camera/Common/Command/CCameraCommandDetect.h"
#include "camera/Common/Command/CCameraCommandDetectLogo.h"
#include "camera/ExportGuard.h"
#include "sdk/RSDKAPI.h"

namespace {

// The null handle asks for the instance without naming a camera, as these calls come before one is
// open. With no instance the command does not run and the result is -1.
long runOnFirst(CCommand& command)
{
    CSDKAPI* instance = CSDKAPI::GetInstance(nullptr, true);
    if (instance == nullptr)
        return -1;
    return instance->API_CommandExec(command);
}

}  // namespace

RSDK_EXPORT long RSDK_Detect(long lInterface, char* pInterface, char* pDeviceName, long* plCount)
{
    return RunExport([&] {
        // Cleared before the instance lookup, so the caller reads 0 devices even when the call
        // fails there.
        if (plCount != nullptr)
            *plCount = 0;
        CCameraCommandDetect command(CCommandDetect::API_DETECT, lInterface, pInterface, pDeviceName, plCount);
        return runOnFirst(command);
    });
}

RSDK_EXPORT long RSDK_Append(long lInterface, char* pInterface, char* pDeviceName, long* plCount, void* pReserved)
{
    return RunExport([&] {
        // With a list in pReserved the count is left alone, so the command receives the caller's
        // own number through plCount.
        if (pReserved == nullptr && plCount != nullptr)
            *plCount = 0;
        CCameraCommandDetect command(CCommandDetect::API_APPEND, lInterface, pInterface, pDeviceName, plCount,
                                     static_cast<RSDK_DeviceListEntry*>(pReserved));
        return runOnFirst(command);
    });
}

// Name, address, timeout and count go straight to the command; unlike RSDK_Detect, the count is
// not cleared here.
RSDK_EXPORT long RSDK_Detect_Logo(char* pCameraName, char* pIPAddress, long lTimeOut, long* plCount)
{
    return RunExport([&] {
        CCameraCommandDetectLogo command(pCameraName, pIPAddress, lTimeOut, plCount);
        return runOnFirst(command);
    });
}

// The device is named by an index instead of a handle, so this too runs through the null-handle
// lookup.
RSDK_EXPORT long RSDK_GetSerialNo(long lDevIndex, char* pSerialNo, char* pModelName)
{
    return RunExport([&] {
        CCommandGetUSBSerialNumber command(lDevIndex, pSerialNo, pModelName);
        return runOnFirst(command);
    });
}
