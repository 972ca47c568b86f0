/*
 * Gives the SDK one table of typed function pointers per transport module, plus small helpers that
 * pack property values into the argument types those functions take. The helpers keep only a
 * number or an address, so the memory behind a pointer stays the caller's.
 */
#pragma once
// The transport modules' interface as the SDK binds it.
#include "ktl/KTLErrors.h"
#include "ktl/KTLFunctions.h"
#include "ktl/KTLTypes.h"

// The 31 entries of one module, in binding order (the order of KTL_FUNCTION_NAMES).
struct KTL_Functions {
    // Position ties an entry to its name, so adding or moving one means the same change in
    // KTL_FUNCTION_NAMES; otherwise a pointer could end up under the wrong signature.
    KTL_Init_t Init;
    KTL_Exit_t Exit;
    KTL_GetLastError_t GetLastError;
    KTL_EnumDevice_t EnumDevice;
    KTL_AppendDevice_t AppendDevice;
    KTL_GetDeviceInfo_t GetDeviceInfo;
    KTL_Open_t Open;
    KTL_Close_t Close;
    KTL_PTP_GetDeviceInfo_t PTP_GetDeviceInfo;
    KTL_PTP_OpenSession_t PTP_OpenSession;
    KTL_PTP_CloseSession_t PTP_CloseSession;
    KTL_PTP_SetPtpEventCallback_t PTP_SetPtpEventCallback;
    KTL_PTP_ResetPtpEventCallback_t PTP_ResetPtpEventCallback;
    KTL_PTP_GetStorageIDs_t PTP_GetStorageIDs;
    KTL_PTP_GetStorageInfo_t PTP_GetStorageInfo;
    KTL_PTP_GetNumObjects_t PTP_GetNumObjects;
    KTL_PTP_GetObjectHandles_t PTP_GetObjectHandles;
    KTL_PTP_GetObjectInfo_t PTP_GetObjectInfo;
    KTL_PTP_GetObject_t PTP_GetObject;
    KTL_PTP_GetThumb_t PTP_GetThumb;
    KTL_PTP_DeleteObject_t PTP_DeleteObject;
    KTL_PTP_InitiateCapture_t PTP_InitiateCapture;
    KTL_PTP_GetDevicePropDesc_Int_t PTP_GetDevicePropDesc_Int;
    KTL_PTP_GetDevicePropDesc_Str_t PTP_GetDevicePropDesc_Str;
    KTL_PTP_GetDevicePropValue_t PTP_GetDevicePropValue;
    KTL_PTP_SetDevicePropValue_t PTP_SetDevicePropValue;
    KTL_PTP_ResetDevicePropValue_t PTP_ResetDevicePropValue;
    KTL_PTP_InitiateOpenCapture_t PTP_InitiateOpenCapture;
    KTL_PTP_TerminateOpenCapture_t PTP_TerminateOpenCapture;
    KTL_PTP_VendorExtensionOperation_t PTP_VendorExtensionOperation;
    KTL_SetDeviceBusyRetryInfo_t SetDeviceBusyRetryInfo;
};

// Nothing is allocated and no size is recorded; the destination must be large enough for the
// property being read.
inline GET_DEVICE_PROP_DATA KTLGetData(void* destination)
{
    GET_DEVICE_PROP_DATA data;
    data.pData = destination;
    return data;
}
inline void* KTLGetDataAddress(GET_DEVICE_PROP_DATA data) { return data.pData; }

// An integer value: its low 32 bits, the high bits clear.
inline SET_DEVICE_PROP_DATA KTLSetDataInt(std::uint64_t value)
{
    SET_DEVICE_PROP_DATA data;
    // The mask drops sign extension: -1 widened to 64 bits is stored as 0xFFFFFFFF.
    data.raw = value & 0xFFFFFFFFu;
    return data;
}
inline SET_DEVICE_PROP_DATA KTLSetDataText(const char* text)
{
    SET_DEVICE_PROP_DATA data;
    // Only the pointer is stored, so the text must outlive the call that uses it.
    data.pString = text;
    return data;
}
inline const char* KTLSetDataTextOf(SET_DEVICE_PROP_DATA data) { return data.pString; }
