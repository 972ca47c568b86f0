// A scripted transport module for the binding tests. Built whole, and as a partial module that lacks every entry
// after KTL_GetDeviceInfo.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "KtlStubState.h"
#include "ktl/KTLExport.h"
#include "ktl/KTLFunctions.h"

namespace {

// The script and the record in one block, shared by the exported entries below: a test writes the
// answers and failures it wants, calls the entries, then reads the counts back. Static storage
// starts zeroed, which means no scripted failure, no devices and the default handle base. The
// entries do not check their order, so a close without an open is counted like any other call.
KtlStubState g_state;

// Counts the call; true when the entry is scripted to fail now.
bool fails(KtlStubEntry entry)
{
    // Counted before the failure is decided, so calls that are made to fail show in the count too.
    ++g_state.calls[entry];
    // With failCount 2 and failCode 5, two calls fail and leave 5 as the last error, and the third
    // succeeds. A failCode of 0 gives a failure with no error number.
    if (g_state.failCount[entry] > 0) {
        --g_state.failCount[entry];
        g_state.lastError = g_state.failCode[entry];
        return true;
    }
    // Success leaves lastError alone, so an earlier failure's code stays readable.
    return false;
}

// For entries whose answer is only a status: 1 is failure, 0 success. Entries that return a handle
// or a device count call fails() themselves, because their failure values are null and -1.
int result(KtlStubEntry entry) { return fails(entry) ? 1 : 0; }

std::uintptr_t base() { return g_state.handleBase != 0 ? g_state.handleBase : 0x1000; }

// A handle is only a number and is never dereferenced here: with the default base, device 2 is
// 0x1002. A non-zero default base keeps device 0 from being a null handle.
const void* device(int i) { return reinterpret_cast<const void*>(base() + static_cast<std::uintptr_t>(i)); }

void enumDelay()
{
    // Sleeps on the calling thread, so the caller is held for the whole delay.
    if (g_state.enumDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_state.enumDelayMs));
}

}  // namespace

// Hands out the live block, not a copy: what a test writes takes effect on the next call.
KTL_EXPORT KtlStubState* KtlStub_State() { return &g_state; }

KTL_EXPORT int KTL_Init(const char*) { return result(kInit); }
KTL_EXPORT int KTL_Exit() { return result(kExit); }
KTL_EXPORT int KTL_GetLastError(const void*)
{
    // Counts directly instead of through fails(), which could replace the very error being asked
    // for. Reading does not clear it.
    ++g_state.calls[kGetLastError];
    return g_state.lastError;
}
KTL_EXPORT int KTL_EnumDevice(void*, unsigned int, const void** devices, int room, unsigned int)
{
    // The delay comes before the count, so a call still sleeping is not yet in calls, and a
    // failing enumeration takes as long as a good one.
    enumDelay();
    if (fails(kEnumDevice))
        return -1;
    // Writing stops at the caller's room, but the answer does not: enumCount 5 with room 3 fills
    // three handles and returns 5.
    for (int i = 0; i < g_state.enumCount && i < room; ++i)
        devices[i] = device(i);
    return g_state.enumCount;
}
KTL_EXPORT int KTL_AppendDevice(void*, unsigned int, const void** devices, bool* valid, int room, unsigned int)
{
    enumDelay();
    if (fails(kAppendDevice))
        return -1;
    for (int i = 0; i < g_state.enumCount && i < room; ++i) {
        devices[i] = device(i);
        valid[i] = g_state.appendValid;
    }
    return g_state.enumCount;
}
KTL_EXPORT int KTL_GetDeviceInfo(const void* dev, _KTL_DEVICEINFO* info, unsigned int)
{
    if (fails(kGetDeviceInfo))
        return 1;
    // Only the kind, address and model name are written; other fields keep what the caller put
    // there.
    info->dwConnectKind = 2;
    const std::uint8_t address[4] = {192, 168, 0, 10};
    std::memcpy(info->byIPAddress, address, 4);
    // The number is the handle's distance from the current base, so 0x1002 gives STUB-2. The base
    // must be the one the handle was enumerated with.
    std::snprintf(info->szNetworkModelName, sizeof info->szNetworkModelName, "STUB-%d",
                  static_cast<int>(reinterpret_cast<std::uintptr_t>(dev) - base()));
    return 0;
}

#ifndef KTL_STUB_PARTIAL
// Each successful open gives the same non-null token, so sessions cannot be told apart by it.
KTL_EXPORT const void* KTL_Open(const void*) { return fails(kOpen) ? nullptr : reinterpret_cast<const void*>(0x5E55); }
KTL_EXPORT int KTL_Close(const void*) { return result(kClose); }
KTL_EXPORT int KTL_PTP_GetDeviceInfo(const void*, _KTL_PTP_DEVICE_INFO*, unsigned int)
{
    return result(kPtpGetDeviceInfo);
}
KTL_EXPORT int KTL_PTP_OpenSession(const void*, unsigned int) { return result(kOpenSession); }
KTL_EXPORT int KTL_PTP_CloseSession(const void*, unsigned int) { return result(kCloseSession); }
KTL_EXPORT int KTL_PTP_SetPtpEventCallback(const void*, KTL_PTP_EVENT_CALLBACK, unsigned int)
{
    return result(kSetEventCallback);
}
KTL_EXPORT int KTL_PTP_ResetPtpEventCallback(const void*, unsigned int) { return result(kResetEventCallback); }
KTL_EXPORT int KTL_PTP_GetStorageIDs(const void*, unsigned int* ids, unsigned int* count, unsigned int)
{
    if (fails(kGetStorageIDs))
        return 1;
    // On success there is one storage. On failure neither the id nor the count is touched.
    ids[0] = 0x10001;
    *count = 1;
    return 0;
}
KTL_EXPORT int KTL_PTP_GetStorageInfo(const void*, unsigned int, _KTL_PTP_STORAGE_INFO*, unsigned int)
{
    return result(kGetStorageInfo);
}
KTL_EXPORT int KTL_PTP_GetNumObjects(const void*, unsigned int, unsigned int, unsigned int* count, unsigned int)
{
    *count = 0;
    // The count is already zeroed by now, so a failing call reports no objects as well.
    return result(kGetNumObjects);
}
KTL_EXPORT int KTL_PTP_GetObjectHandles(const void*, unsigned int, unsigned int, unsigned int*, unsigned int* count,
                                        unsigned int)
{
    *count = 0;
    return result(kGetObjectHandles);
}
KTL_EXPORT int KTL_PTP_GetObjectInfo(const void*, unsigned int, _KTL_PTP_OBJECT_INFO*, unsigned int)
{
    return result(kGetObjectInfo);
}
KTL_EXPORT int KTL_PTP_GetObject(const void*, unsigned int, unsigned char*, unsigned int*, unsigned int)
{
    return result(kGetObject);
}
KTL_EXPORT int KTL_PTP_GetThumb(const void*, unsigned int, unsigned char*, unsigned int*, unsigned int)
{
    return result(kGetThumb);
}
KTL_EXPORT int KTL_PTP_DeleteObject(const void*, unsigned int, unsigned int) { return result(kDeleteObject); }
KTL_EXPORT int KTL_PTP_InitiateCapture(const void*, unsigned int, unsigned int, unsigned int)
{
    return result(kInitiateCapture);
}
KTL_EXPORT int KTL_PTP_GetDevicePropDesc_Int(const void*, unsigned short, _KTL_PTP_DEVICE_PROP_DESC_INT* desc,
                                             unsigned int)
{
    // NumberOfValues is the array's capacity on entry and the number of values on return, so it is
    // read before being overwritten below.
    const std::uint32_t room = desc->NumberOfValues;
    // The caller's type stands only if it is defined and the script names none; otherwise the
    // scripted type replaces it.
    if (desc->DataType == KTL_PTP_DATA_TYPE_UNDEF || g_state.descType != 0)
        desc->DataType = static_cast<KTL_PTP_DATA_TYPE>(g_state.descType);
    desc->GetSet = KTL_PTP_PROP_READ_ONLY;
    // Type and access are set before this point, so a failing call changes them too, while form,
    // range and values stay as they were.
    if (fails(kGetPropDescInt))
        return 1;
    desc->FormFlag = static_cast<KTL_PTP_PROP_FORM_FLAG>(g_state.descForm);
    desc->MinimumValue = g_state.descMin;
    desc->MaximumValue = g_state.descMax;
    desc->StepSize = g_state.descStep;
    // Lists 10, 20, 30 and so on. With descCount 5 and room 2, it writes 10 and 20, yet the count
    // returned is 5.
    for (std::uint32_t i = 0; i < g_state.descCount && i < room; ++i)
        desc->pValues[i] = static_cast<std::int32_t>(10 * (i + 1));
    desc->NumberOfValues = g_state.descCount;
    return 0;
}
KTL_EXPORT int KTL_PTP_GetDevicePropDesc_Str(const void*, unsigned short, _KTL_PTP_DEVICE_PROP_DESC_STR*, unsigned int)
{
    return result(kGetPropDescStr);
}
KTL_EXPORT int KTL_PTP_GetDevicePropValue(const void*, unsigned short, KTL_PTP_DATA_TYPE, GET_DEVICE_PROP_DATA data,
                                          unsigned int, unsigned int)
{
    // A good read stores -7 through the int pointer, whatever property or data type was asked for.
    if (fails(kGetPropValue))
        return 1;
    *data.pInt = -7;
    return 0;
}
KTL_EXPORT int KTL_PTP_SetDevicePropValue(const void*, unsigned short, KTL_PTP_DATA_TYPE, SET_DEVICE_PROP_DATA,
                                          unsigned int)
{
    return result(kSetPropValue);
}
KTL_EXPORT int KTL_PTP_ResetDevicePropValue(const void*, unsigned int) { return result(kResetPropValue); }
KTL_EXPORT int KTL_PTP_InitiateOpenCapture(const void*, unsigned int, unsigned int, unsigned int)
{
    return result(kInitiateOpenCapture);
}
KTL_EXPORT int KTL_PTP_TerminateOpenCapture(const void*, unsigned int) { return result(kTerminateOpenCapture); }
KTL_EXPORT int KTL_PTP_VendorExtensionOperation(const void*, unsigned short, KTL_PTP_DATA_DIR, unsigned int*, int,
                                                unsigned char*, int*, unsigned int* response, unsigned int*, int*,
                                                unsigned int)
{
    *response = g_state.vendorResponse;
    // The response code is written before the failure is decided, so a failing call delivers it as
    // well.
    return result(kVendorOperation);
}
KTL_EXPORT int KTL_SetDeviceBusyRetryInfo(const void*, unsigned int, unsigned int) { return result(kSetBusyRetry); }
#endif
