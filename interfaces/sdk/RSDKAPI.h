#pragma once
// The SDK's exported functions (plain C names). Every RSDK_ function returns 0 on success and -1 on failure,
// with the API code and error number of the failure kept for RSDK_GetErrorNumber.
#include <cstddef>

#include "sdk/RSDKExport.h"
#include "sdk/RSDKTypes.h"

// Life cycle. hLib is the SDK bundle's own host::Bundle* (or NULL: modules are then looked up in the main
// bundle's resources). RSDK_Init returns 0x9002 when it cannot create its first instance.
RSDK_EXPORT long RSDK_Init(void* hLib);
RSDK_EXPORT long RSDK_Exit();

// Error numbers: the last failure recorded for the handle, or process-wide for calls without a handle.
RSDK_EXPORT long RSDK_GetErrorNumber(RSDK_HANDLE hCamera, long* plAPICode, long* plERRCode);
RSDK_EXPORT long RSDK_GetErrorDetails(RSDK_HANDLE hCamera, long* plERRCode);

// Detection. lInterface: RSDK_INTERFACE_* bits; pInterface: IPv4 text with RSDK_INTERFACE_IP_ADDRESS;
// pDeviceName: exact model name to keep, NULL or empty for any.
RSDK_EXPORT long RSDK_Detect(long lInterface, char* pInterface, char* pDeviceName, long* plCount);
// pReserved: NULL or an array of RSDK_DeviceListEntry whose room is *plCount on entry.
RSDK_EXPORT long RSDK_Append(long lInterface, char* pInterface, char* pDeviceName, long* plCount, void* pReserved);
RSDK_EXPORT long RSDK_Detect_Logo(char* pCameraName, char* pIPAddress, long lTimeOut, long* plCount);
// Buffers of 256 bytes.
RSDK_EXPORT long RSDK_GetSerialNo(long lDevIndex, char* pSerialNo, char* pModelName);

// Debug-log entry points; they write nothing.
RSDK_EXPORT int DEBUG_StartLog(void* bundle);
RSDK_EXPORT void DEBUG_EndLog();
RSDK_EXPORT int DEBUG_LOG_PRINTF(const char* format, ...);
RSDK_EXPORT int DEBUG_LOG_WRITE_DATA(const void* data, std::size_t size);
RSDK_EXPORT int DEBUG_SaveBinary(...);

// The transport module file names: [0] USB, [1] IP.
RSDK_EXPORT const char* KTLPTPModule[2];
