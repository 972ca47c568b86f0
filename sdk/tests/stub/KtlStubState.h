#pragma once
// The control block of the scripted transport module that the SDK's binding tests load. It stands in for what a
// real module cannot be made to do (report failures with no error number, answer more devices than it has room
// for, lack entries), and counts the calls it receives.
#include <cstdint>

struct KtlStubState {
    static constexpr int kFunctions = 31;
    int calls[kFunctions];      // per entry, in binding order
    int failCount[kFunctions];  // fail the next n calls of the entry ...
    int failCode[kFunctions];   // ... leaving this as the last error
    int lastError;
    int enumCount;              // devices answered by KTL_EnumDevice / KTL_AppendDevice (at most the room written)
    bool appendValid;           // validity flag of every appended device
    std::uintptr_t handleBase;  // device handles are handleBase + index (0x1000 when 0)
    int enumDelayMs;            // an enumeration that takes this long
    // KTL_PTP_GetDevicePropDesc_Int answers.
    std::uint32_t descType;
    std::uint32_t descForm;
    std::int32_t descMin, descMax, descStep;
    std::uint32_t descCount;       // values listed (at most the room written)
    std::uint32_t vendorResponse;  // written to the response-code cell
};

// Index of each entry in binding order.
enum KtlStubEntry {
    kInit,
    kExit,
    kGetLastError,
    kEnumDevice,
    kAppendDevice,
    kGetDeviceInfo,
    kOpen,
    kClose,
    kPtpGetDeviceInfo,
    kOpenSession,
    kCloseSession,
    kSetEventCallback,
    kResetEventCallback,
    kGetStorageIDs,
    kGetStorageInfo,
    kGetNumObjects,
    kGetObjectHandles,
    kGetObjectInfo,
    kGetObject,
    kGetThumb,
    kDeleteObject,
    kInitiateCapture,
    kGetPropDescInt,
    kGetPropDescStr,
    kGetPropValue,
    kSetPropValue,
    kResetPropValue,
    kInitiateOpenCapture,
    kTerminateOpenCapture,
    kVendorOperation,
    kSetBusyRetry,
};

using KtlStubStateFn = KtlStubState* (*)();
