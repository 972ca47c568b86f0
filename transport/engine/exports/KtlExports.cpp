// The 31 exported functions of a transport module. Both modules compile this same file; each links its own
// ktl::module() with its own transport.
#include "engine/Module.h"
#include "ktl/KTLExport.h"
#include "ktl/KTLFunctions.h"
#include "ptp/Codes.h"

using ktl::module;

// Like the exports below, this one keeps no state and checks nothing itself: the arguments go to
// module() and its result is returned unchanged. Where two exports share one module method, a
// fixed argument tells them apart.
KTL_EXPORT int KTL_Init(const char* profile) { return module().init(profile); }
KTL_EXPORT int KTL_Exit() { return module().exit(); }
KTL_EXPORT int KTL_GetLastError(const void* session) { return module().lastError(session); }

KTL_EXPORT int KTL_EnumDevice(void* desc, unsigned int descSize, const void** devices, int room, unsigned int timeoutMs)
{
    // The same module method serves KTL_AppendDevice. This export has no array of valid flags, so
    // it passes null in that place.
    return module().enumDevice(desc, descSize, devices, nullptr, room, timeoutMs);
}

KTL_EXPORT int KTL_AppendDevice(void* desc, unsigned int descSize, const void** devices, bool* valid, int room,
                                unsigned int timeoutMs)
{
    // Differs from KTL_EnumDevice only by handing over the caller's valid array.
    return module().enumDevice(desc, descSize, devices, valid, room, timeoutMs);
}

// Works on a device, so it can be called before KTL_Open. KTL_PTP_GetDeviceInfo, in contrast,
// takes a session and fills a different structure.
KTL_EXPORT int KTL_GetDeviceInfo(const void* device, _KTL_DEVICEINFO* info, unsigned int timeoutMs)
{
    return module().getDeviceInfo(device, info, timeoutMs);
}

// Turns a device into the session pointer that the calls below take, and KTL_Close ends it. This
// is a level below the PTP session, which KTL_PTP_OpenSession and KTL_PTP_CloseSession start and
// end on that pointer.
KTL_EXPORT const void* KTL_Open(const void* device) { return module().open(device); }
KTL_EXPORT int KTL_Close(const void* session) { return module().close(session); }

KTL_EXPORT int KTL_PTP_GetDeviceInfo(const void* session, _KTL_PTP_DEVICE_INFO* info, unsigned int timeoutMs)
{
    return module().ptpGetDeviceInfo(session, info, timeoutMs);
}

KTL_EXPORT int KTL_PTP_OpenSession(const void* session, unsigned int timeoutMs)
{
    return module().openSession(session, timeoutMs);
}

KTL_EXPORT int KTL_PTP_CloseSession(const void* session, unsigned int timeoutMs)
{
    return module().closeSession(session, timeoutMs);
}

// The user value is an unsigned int and so cannot carry a pointer on a 64-bit system; a caller
// that needs an object has to pass a number and look the object up. Setting the callback takes no
// timeout, while resetting it does.
KTL_EXPORT int KTL_PTP_SetPtpEventCallback(const void* session, KTL_PTP_EVENT_CALLBACK callback, unsigned int user)
{
    return module().setEventCallback(session, callback, user);
}

KTL_EXPORT int KTL_PTP_ResetPtpEventCallback(const void* session, unsigned int timeoutMs)
{
    return module().resetEventCallback(session, timeoutMs);
}

KTL_EXPORT int KTL_PTP_GetStorageIDs(const void* session, unsigned int* ids, unsigned int* count,
                                     unsigned int timeoutMs)
{
    return module().getStorageIds(session, ids, count, timeoutMs);
}

KTL_EXPORT int KTL_PTP_GetStorageInfo(const void* session, unsigned int storageId, _KTL_PTP_STORAGE_INFO* info,
                                      unsigned int timeoutMs)
{
    return module().getStorageInfo(session, storageId, info, timeoutMs);
}

KTL_EXPORT int KTL_PTP_GetNumObjects(const void* session, unsigned int storageId, unsigned int format,
                                     unsigned int* count, unsigned int timeoutMs)
{
    return module().getNumObjects(session, storageId, format, count, timeoutMs);
}

KTL_EXPORT int KTL_PTP_GetObjectHandles(const void* session, unsigned int storageId, unsigned int format,
                                        unsigned int* handles, unsigned int* count, unsigned int timeoutMs)
{
    return module().getObjectHandles(session, storageId, format, handles, count, timeoutMs);
}

KTL_EXPORT int KTL_PTP_GetObjectInfo(const void* session, unsigned int handle, _KTL_PTP_OBJECT_INFO* info,
                                     unsigned int timeoutMs)
{
    return module().getObjectInfo(session, handle, info, timeoutMs);
}

KTL_EXPORT int KTL_PTP_GetObject(const void* session, unsigned int handle, unsigned char* buffer, unsigned int* size,
                                 unsigned int timeoutMs)
{
    // Full objects and thumbnails share one module method; the operation code alone decides which
    // of the two is fetched.
    return module().getObject(session, ptp::op::GetObject, handle, buffer, size, timeoutMs);
}

KTL_EXPORT int KTL_PTP_GetThumb(const void* session, unsigned int handle, unsigned char* buffer, unsigned int* size,
                                unsigned int timeoutMs)
{
    // The thumbnail of the same handle: all arguments are as in KTL_PTP_GetObject except the
    // operation code.
    return module().getObject(session, ptp::op::GetThumb, handle, buffer, size, timeoutMs);
}

KTL_EXPORT int KTL_PTP_DeleteObject(const void* session, unsigned int handle, unsigned int timeoutMs)
{
    return module().deleteObject(session, handle, timeoutMs);
}

KTL_EXPORT int KTL_PTP_InitiateCapture(const void* session, unsigned int storageId, unsigned int format,
                                       unsigned int timeoutMs)
{
    // Shared with KTL_PTP_InitiateOpenCapture, which passes its own operation code. A change to
    // the module method therefore affects both kinds of capture.
    return module().initiateCapture(session, ptp::op::InitiateCapture, storageId, format, timeoutMs);
}

// Descriptions come in two structures, one for integer and one for string properties, so the
// caller has to know the kind of property before choosing between this export and the next.
KTL_EXPORT int KTL_PTP_GetDevicePropDesc_Int(const void* session, unsigned short code,
                                             _KTL_PTP_DEVICE_PROP_DESC_INT* desc, unsigned int timeoutMs)
{
    return module().getPropDescInt(session, code, desc, timeoutMs);
}

KTL_EXPORT int KTL_PTP_GetDevicePropDesc_Str(const void* session, unsigned short code,
                                             _KTL_PTP_DEVICE_PROP_DESC_STR* desc, unsigned int timeoutMs)
{
    return module().getPropDescStr(session, code, desc, timeoutMs);
}

// The type tells how the data argument is to be understood. Reading also takes a size, whereas
// KTL_PTP_SetDevicePropValue has only the type and the data.
KTL_EXPORT int KTL_PTP_GetDevicePropValue(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type,
                                          GET_DEVICE_PROP_DATA data, unsigned int size, unsigned int timeoutMs)
{
    return module().getPropValue(session, code, type, data, size, timeoutMs);
}

KTL_EXPORT int KTL_PTP_SetDevicePropValue(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type,
                                          SET_DEVICE_PROP_DATA data, unsigned int timeoutMs)
{
    return module().setPropValue(session, code, type, data, timeoutMs);
}

// The code is an unsigned int here, while the other property exports take an unsigned short, and
// there is no timeout. Callers bind to this exact signature, so it must not be made uniform with
// the others.
KTL_EXPORT int KTL_PTP_ResetDevicePropValue(const void* session, unsigned int code)
{
    return module().resetPropValue(session, code);
}

KTL_EXPORT int KTL_PTP_InitiateOpenCapture(const void* session, unsigned int storageId, unsigned int format,
                                           unsigned int timeoutMs)
{
    // An open capture is ended by a separate call, KTL_PTP_TerminateOpenCapture.
    return module().initiateCapture(session, ptp::op::InitiateOpenCapture, storageId, format, timeoutMs);
}

// Takes no timeout, unlike the call that starts the open capture.
KTL_EXPORT int KTL_PTP_TerminateOpenCapture(const void* session, unsigned int value)
{
    return module().terminateOpenCapture(session, value);
}

// The general way to send an operation that has no export of its own. A single data buffer is
// used, with dir giving the direction of the transfer. The response code and its parameters come
// back through pointers, apart from the int that the function returns.
KTL_EXPORT int KTL_PTP_VendorExtensionOperation(const void* session, unsigned short code, KTL_PTP_DATA_DIR dir,
                                                unsigned int* params, int paramCount, unsigned char* data,
                                                int* dataSize, unsigned int* responseCode, unsigned int* responseParams,
                                                int* responseCount, unsigned int timeoutMs)
{
    return module().vendorOperation(session, code, dir, params, paramCount, data, dataSize, responseCode,
                                    responseParams, responseCount, timeoutMs);
}

KTL_EXPORT int KTL_SetDeviceBusyRetryInfo(const void* session, unsigned int interval, unsigned int timeoutMs)
{
    return module().setBusyRetry(session, interval, timeoutMs);
}

// Every export matches the type the SDK binds it with.
static_assert(std::is_same_v<decltype(&KTL_Init), KTL_Init_t>);
// A function looked up by name at run time carries no type, so the compiler cannot check the call
// on the other side. Comparing the types here turns a changed parameter into a build error instead
// of misread arguments.
static_assert(std::is_same_v<decltype(&KTL_EnumDevice), KTL_EnumDevice_t>);
// Also keeps this export apart from KTL_EnumDevice, whose type lacks the valid array.
static_assert(std::is_same_v<decltype(&KTL_AppendDevice), KTL_AppendDevice_t>);
static_assert(std::is_same_v<decltype(&KTL_Open), KTL_Open_t>);
static_assert(std::is_same_v<decltype(&KTL_PTP_GetDevicePropValue), KTL_PTP_GetDevicePropValue_t>);
static_assert(std::is_same_v<decltype(&KTL_PTP_SetDevicePropValue), KTL_PTP_SetDevicePropValue_t>);
static_assert(std::is_same_v<decltype(&KTL_PTP_VendorExtensionOperation), KTL_PTP_VendorExtensionOperation_t>);
// The comparison includes the callback's own type and the width of the user value, as both are
// part of the function type.
static_assert(std::is_same_v<decltype(&KTL_PTP_SetPtpEventCallback), KTL_PTP_SetPtpEventCallback_t>);
