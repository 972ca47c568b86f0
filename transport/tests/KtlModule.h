#pragma once
// A transport module opened the way the SDK opens it: dlopen of the built file, then the 31 names by dlsym.
#include <string>

#include "ktl/KTLErrors.h"
#include "ktl/KTLFunctions.h"

namespace ktltest {

// Usb: the virtual USB link; LibUsb: USB through libusb, the camera behind the libusb stand-in; Ip: PTP/IP.
enum class LinkKind { Usb, LibUsb, Ip };
inline bool overUsb(LinkKind kind) { return kind != LinkKind::Ip; }

struct KtlModule {
    void* handle = nullptr;
    KTL_Init_t Init = nullptr;
    KTL_Exit_t Exit = nullptr;
    KTL_GetLastError_t GetLastError = nullptr;
    KTL_EnumDevice_t EnumDevice = nullptr;
    KTL_AppendDevice_t AppendDevice = nullptr;
    KTL_GetDeviceInfo_t GetDeviceInfo = nullptr;
    KTL_Open_t Open = nullptr;
    KTL_Close_t Close = nullptr;
    KTL_PTP_GetDeviceInfo_t PtpGetDeviceInfo = nullptr;
    KTL_PTP_OpenSession_t OpenSession = nullptr;
    KTL_PTP_CloseSession_t CloseSession = nullptr;
    KTL_PTP_SetPtpEventCallback_t SetPtpEventCallback = nullptr;
    KTL_PTP_ResetPtpEventCallback_t ResetPtpEventCallback = nullptr;
    KTL_PTP_GetStorageIDs_t GetStorageIDs = nullptr;
    KTL_PTP_GetStorageInfo_t GetStorageInfo = nullptr;
    KTL_PTP_GetNumObjects_t GetNumObjects = nullptr;
    KTL_PTP_GetObjectHandles_t GetObjectHandles = nullptr;
    KTL_PTP_GetObjectInfo_t GetObjectInfo = nullptr;
    KTL_PTP_GetObject_t GetObject = nullptr;
    KTL_PTP_GetThumb_t GetThumb = nullptr;
    KTL_PTP_DeleteObject_t DeleteObject = nullptr;
    KTL_PTP_InitiateCapture_t InitiateCapture = nullptr;
    KTL_PTP_GetDevicePropDesc_Int_t GetDevicePropDescInt = nullptr;
    KTL_PTP_GetDevicePropDesc_Str_t GetDevicePropDescStr = nullptr;
    KTL_PTP_GetDevicePropValue_t GetDevicePropValue = nullptr;
    KTL_PTP_SetDevicePropValue_t SetDevicePropValue = nullptr;
    KTL_PTP_ResetDevicePropValue_t ResetDevicePropValue = nullptr;
    KTL_PTP_InitiateOpenCapture_t InitiateOpenCapture = nullptr;
    KTL_PTP_TerminateOpenCapture_t TerminateOpenCapture = nullptr;
    KTL_PTP_VendorExtensionOperation_t VendorExtensionOperation = nullptr;
    KTL_SetDeviceBusyRetryInfo_t SetDeviceBusyRetryInfo = nullptr;
    int bound = 0;  // names found
};

// The path of a built module in the application bundle.
std::string modulePath(LinkKind kind);
// Opens and binds the module (once per process and kind, as the SDK's many loads share one copy).
const KtlModule& loadModule(LinkKind kind);
const char* kindName(LinkKind kind);

}  // namespace ktltest
