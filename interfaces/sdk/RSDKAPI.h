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

// Opening and closing. RSDK_OpenEx: pDevice "IDEX:<index>" (or "ENUM:") or "V4IP:<a.b.c.d>" (or "IPV4:");
// *plCameraMode receives the camera mode; pOption, when not NULL, the name of the model module loaded (256 bytes).
RSDK_EXPORT long RSDK_Open(long lDevIndex, RSDK_HANDLE* phCamera, RSDK_CALLBACK callback, unsigned long dwUserParam);
RSDK_EXPORT long RSDK_OpenEx(char* pDevice, RSDK_HANDLE* phCamera, long* plCameraMode, void* pOption);
RSDK_EXPORT long RSDK_Close(RSDK_HANDLE hCamera);
RSDK_EXPORT long RSDK_PowerOFF(RSDK_HANDLE hCamera);

// The settings the camera reported changed since the last call.
RSDK_EXPORT long RSDK_GetChangedProperty(RSDK_HANDLE hCamera, RSDK_CHANGEDPROPERTY* pChangedProperty);

// Calls served by the camera's model-dependent module: lAPIParam long arguments follow (at most 10).
RSDK_EXPORT long RSDK_CapProp(RSDK_HANDLE hCamera, long lAPICode, long lAPIParam, ...);
RSDK_EXPORT long RSDK_SetProp(RSDK_HANDLE hCamera, long lAPICode, long lAPIParam, ...);
RSDK_EXPORT long RSDK_GetProp(RSDK_HANDLE hCamera, long lAPICode, long lAPIParam, ...);
// pAPIName and pParamInfo: 256 bytes each. lAPICode -1 asks for the module's version text.
RSDK_EXPORT long RSDK_GetModelDependentAPIInfo(RSDK_HANDLE hCamera, long lAPICode, char* pAPIName, long* plAPIParam,
                                               char* pParamInfo);

// Any device property by its code. Data types: PTP codes 1-6 (integers; values as long) and 0xFFFF (strings of
// 256 bytes). RSDK_GetPropertyCaps: *peValueDataType is the type asked for on entry and the camera's on return,
// *peValueType the form (0 none, 1 range, 2 enumeration); *pnValueCount the count (capacity of pValue on a list
// call), for a range the step; pValue NULL asks for the count only.
RSDK_EXPORT long RSDK_GetPropertyCaps(RSDK_HANDLE hCamera, long lPropertyCode, long* peValueDataType, long* peValueType,
                                      long* pnValueCount, void* pValue);
RSDK_EXPORT long RSDK_SetPropertyValue(RSDK_HANDLE hCamera, long lPropertyCode, long eDataType, void* pValue);
RSDK_EXPORT long RSDK_GetPropertyValue(RSDK_HANDLE hCamera, long lPropertyCode, long eDataType, void* pValue);

// Image transfer, device and lens information, exposure and mode settings, the settings blob and the time-outs.
#include "sdk/RSDKCameraAPI.h"
// Releases: half and full press, bulb, custom white balance, and the release status.
#include "sdk/RSDKReleaseAPI.h"
// Custom setting slots, RAW conversion settings, firmware update and RAW upload.
#include "sdk/RSDKSettingsAPI.h"
