#pragma once
// The 31 functions every transport module exports with C linkage, as function-pointer types in binding order,
// with the names the SDK looks up. Results are 0 for success unless stated; after a failure KTL_GetLastError
// gives the error (KTLErrors.h): with NULL after KTL_Init, KTL_EnumDevice, KTL_AppendDevice, KTL_GetDeviceInfo
// and KTL_Open, with the session handle after every session function. Time-outs are milliseconds; 0 stands for
// the module's default of 15000 ms and 0xFFFFFFFF for no limit.
#include "ktl/KTLTypes.h"

// Event callback: session, event code, parameters, number of parameters, the user value given with it. It runs on
// a thread of the module; it may reset its registration but must not close its own session.
typedef int (*KTL_PTP_EVENT_CALLBACK)(const void* session, unsigned short code, unsigned int* params,
                                      unsigned int count, unsigned int user);

typedef int (*KTL_Init_t)(const char* profile);
typedef int (*KTL_Exit_t)();
typedef int (*KTL_GetLastError_t)(const void* session);
// Number of devices written (0..room), -1 on failure.
typedef int (*KTL_EnumDevice_t)(void* desc, unsigned int descSize, const void** devices, int room,
                                unsigned int timeoutMs);
typedef int (*KTL_AppendDevice_t)(void* desc, unsigned int descSize, const void** devices, bool* valid, int room,
                                  unsigned int timeoutMs);
typedef int (*KTL_GetDeviceInfo_t)(const void* device, _KTL_DEVICEINFO* info, unsigned int timeoutMs);
// The session handle, NULL on failure.
typedef const void* (*KTL_Open_t)(const void* device);
typedef int (*KTL_Close_t)(const void* session);
typedef int (*KTL_PTP_GetDeviceInfo_t)(const void* session, _KTL_PTP_DEVICE_INFO* info, unsigned int timeoutMs);
typedef int (*KTL_PTP_OpenSession_t)(const void* session, unsigned int timeoutMs);
typedef int (*KTL_PTP_CloseSession_t)(const void* session, unsigned int timeoutMs);
typedef int (*KTL_PTP_SetPtpEventCallback_t)(const void* session, KTL_PTP_EVENT_CALLBACK callback, unsigned int user);
typedef int (*KTL_PTP_ResetPtpEventCallback_t)(const void* session, unsigned int timeoutMs);
// count: room in ids on entry, number of identifiers written on return.
typedef int (*KTL_PTP_GetStorageIDs_t)(const void* session, unsigned int* ids, unsigned int* count,
                                       unsigned int timeoutMs);
typedef int (*KTL_PTP_GetStorageInfo_t)(const void* session, unsigned int storageId, _KTL_PTP_STORAGE_INFO* info,
                                        unsigned int timeoutMs);
typedef int (*KTL_PTP_GetNumObjects_t)(const void* session, unsigned int storageId, unsigned int format,
                                       unsigned int* count, unsigned int timeoutMs);
typedef int (*KTL_PTP_GetObjectHandles_t)(const void* session, unsigned int storageId, unsigned int format,
                                          unsigned int* handles, unsigned int* count, unsigned int timeoutMs);
typedef int (*KTL_PTP_GetObjectInfo_t)(const void* session, unsigned int handle, _KTL_PTP_OBJECT_INFO* info,
                                       unsigned int timeoutMs);
// size: the buffer's size on entry, the bytes stored on return. Data beyond the buffer is read and dropped and
// the call fails with KTL_ERR_BUFFER_TOO_SMALL.
typedef int (*KTL_PTP_GetObject_t)(const void* session, unsigned int handle, unsigned char* buffer, unsigned int* size,
                                   unsigned int timeoutMs);
typedef int (*KTL_PTP_GetThumb_t)(const void* session, unsigned int handle, unsigned char* buffer, unsigned int* size,
                                  unsigned int timeoutMs);
typedef int (*KTL_PTP_DeleteObject_t)(const void* session, unsigned int handle, unsigned int timeoutMs);
typedef int (*KTL_PTP_InitiateCapture_t)(const void* session, unsigned int storageId, unsigned int format,
                                         unsigned int timeoutMs);
typedef int (*KTL_PTP_GetDevicePropDesc_Int_t)(const void* session, unsigned short code,
                                               _KTL_PTP_DEVICE_PROP_DESC_INT* desc, unsigned int timeoutMs);
typedef int (*KTL_PTP_GetDevicePropDesc_Str_t)(const void* session, unsigned short code,
                                               _KTL_PTP_DEVICE_PROP_DESC_STR* desc, unsigned int timeoutMs);
typedef int (*KTL_PTP_GetDevicePropValue_t)(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type,
                                            GET_DEVICE_PROP_DATA data, unsigned int size, unsigned int timeoutMs);
typedef int (*KTL_PTP_SetDevicePropValue_t)(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type,
                                            SET_DEVICE_PROP_DATA data, unsigned int timeoutMs);
typedef int (*KTL_PTP_ResetDevicePropValue_t)(const void* session, unsigned int code);
typedef int (*KTL_PTP_InitiateOpenCapture_t)(const void* session, unsigned int storageId, unsigned int format,
                                             unsigned int timeoutMs);
// value: the time-out of the call (as the SDK passes it).
typedef int (*KTL_PTP_TerminateOpenCapture_t)(const void* session, unsigned int value);
// dataSize: room (direction 1) or bytes to send (direction 2) on entry, bytes received on return; responseCode
// receives the device's response code whenever a response arrived; responseCount: room in responseParams on
// entry, parameters written on return. A response other than OK fails the call with that code.
typedef int (*KTL_PTP_VendorExtensionOperation_t)(const void* session, unsigned short code, KTL_PTP_DATA_DIR dir,
                                                  unsigned int* params, int paramCount, unsigned char* data,
                                                  int* dataSize, unsigned int* responseCode,
                                                  unsigned int* responseParams, int* responseCount,
                                                  unsigned int timeoutMs);
// A Device Busy answer is retried every interval ms until timeout ms have passed (0: not retried).
typedef int (*KTL_SetDeviceBusyRetryInfo_t)(const void* session, unsigned int interval, unsigned int timeoutMs);

constexpr int KTL_FUNCTION_COUNT = 31;

// The names in binding order.
inline constexpr const char* KTL_FUNCTION_NAMES[KTL_FUNCTION_COUNT] = {
    "KTL_Init",
    "KTL_Exit",
    "KTL_GetLastError",
    "KTL_EnumDevice",
    "KTL_AppendDevice",
    "KTL_GetDeviceInfo",
    "KTL_Open",
    "KTL_Close",
    "KTL_PTP_GetDeviceInfo",
    "KTL_PTP_OpenSession",
    "KTL_PTP_CloseSession",
    "KTL_PTP_SetPtpEventCallback",
    "KTL_PTP_ResetPtpEventCallback",
    "KTL_PTP_GetStorageIDs",
    "KTL_PTP_GetStorageInfo",
    "KTL_PTP_GetNumObjects",
    "KTL_PTP_GetObjectHandles",
    "KTL_PTP_GetObjectInfo",
    "KTL_PTP_GetObject",
    "KTL_PTP_GetThumb",
    "KTL_PTP_DeleteObject",
    "KTL_PTP_InitiateCapture",
    "KTL_PTP_GetDevicePropDesc_Int",
    "KTL_PTP_GetDevicePropDesc_Str",
    "KTL_PTP_GetDevicePropValue",
    "KTL_PTP_SetDevicePropValue",
    "KTL_PTP_ResetDevicePropValue",
    "KTL_PTP_InitiateOpenCapture",
    "KTL_PTP_TerminateOpenCapture",
    "KTL_PTP_VendorExtensionOperation",
    "KTL_SetDeviceBusyRetryInfo",
};

// Constants of the enumeration descriptor.
constexpr std::uint32_t KTL_USB_ENUM_MODE = 0x80000000u;
constexpr std::uint32_t KORVALUX_VENDOR_ID = 0xF1C0u;
constexpr std::uint32_t KTL_NETWORK_BY_DETECTION = 0x10;  // probe the configured hosts
constexpr std::uint32_t KTL_NETWORK_BY_ADDRESS = 0x20;    // connect to the address text given
