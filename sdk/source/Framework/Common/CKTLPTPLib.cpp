/*
 * Loads a transport module, fills a table of function pointers from it by name and forwards calls
 * through that table. Load obtains the module and binds the entries; Unload clears the table
 * before the module goes. The wrappers check their entry and some of their arguments, call it, and
 * turn a failure into a number. That number comes from a second call, made after the failing one
 * with the session, or with NULL where there is none. KTL_Exit is not part of Unload: the owner
 * calls it first, while the entry is still bound.
 */
#include "Framework/Common/CKTLPTPLib.h"

#include <cstring>

#include "Framework/CPlatformDependent.h"

namespace {

// A module that fails a call but reports no error would read as success; such a failure counts as the
// module's generic failure instead.
constexpr int kUnreportedFailure = 1;

// Views the struct as an array of pointers so that binding can loop over it. Slot i receives the
// function called KTL_FUNCTION_NAMES[i], so the members of KTL_Functions and the names must stand
// in the same order; a swap would compile and then call the wrong function.
void** entries(KTL_Functions& fn) { return reinterpret_cast<void**>(&fn); }

}  // namespace

// Stops the build when a member is added without raising the count, or when the struct has
// padding; the loops over the slots would then miss entries or run past the end.
static_assert(sizeof(KTL_Functions) == KTL_FUNCTION_COUNT * sizeof(void*));

CKTLPTPLib::~CKTLPTPLib() { Unload(); }

// A zeroed entry is what the wrappers report as unbound, so this is the state before Load and
// after Unload.
void CKTLPTPLib::InitKTLPTPFunctionPointers() { std::memset(&m_fn, 0, sizeof m_fn); }

// Can be called again: a module already held is kept and its entries are bound anew, whatever file
// name is passed. Without a platform pointer nothing is loaded and the result is -2.
int CKTLPTPLib::Load(const char* moduleFileName)
{
    if (m_pPlatform == nullptr)
        return NsKTLPTPLib::KTLPTPErr_MODULE;
    CToolExternalModule* tool = m_pPlatform->GetToolExternalModule();
    if (m_hModule == nullptr) {
        m_hModule = tool->LoadKTLPTPLibrary(moduleFileName);
        if (m_hModule == nullptr)
            return NsKTLPTPLib::KTLPTPErr_MODULE;
    }
    return GetKTLPTPFunctionPointers(tool) ? 0 : NsKTLPTPLib::KTLPTPErr_MODULE;
}

bool CKTLPTPLib::GetKTLPTPFunctionPointers(CToolExternalModule* tool)
{
    void** slot = entries(m_fn);
    for (int i = 0; i < KTL_FUNCTION_COUNT; ++i) {
        // One missing name fails the whole binding, so Load answers -2 for a module that lacks an
        // entry, even one that would not be called.
        slot[i] = tool->GetProcAddress(m_hModule, KTL_FUNCTION_NAMES[i]);
        if (slot[i] == nullptr)
            return false;
    }
    return true;
}

bool CKTLPTPLib::ReleaseKTLPTPFunctionPointers(CToolExternalModule* tool)
{
    void** slot = entries(m_fn);
    for (int i = 0; i < KTL_FUNCTION_COUNT; ++i)
        tool->ReleaseProcAddress(slot[i]);
    // The addresses are forgotten as soon as they are released, so a later wrapper call returns
    // unbound instead of jumping into an unloaded module.
    InitKTLPTPFunctionPointers();
    return true;
}

int CKTLPTPLib::Unload()
{
    // Does nothing without a module, so an explicit Unload followed by the destructor releases it
    // once.
    if (m_hModule == nullptr || m_pPlatform == nullptr)
        return 0;
    CToolExternalModule* tool = m_pPlatform->GetToolExternalModule();
    // The entries are released while the module they belong to is still loaded.
    ReleaseKTLPTPFunctionPointers(tool);
    tool->UnloadLibrary(m_hModule);
    m_hModule = nullptr;
    return 0;
}

// Must directly follow the failed call, before another call can change the module's last error. A
// reported 0 becomes 1, because callers take 0 as success; with GetLastError unbound the result is
// -1.
int CKTLPTPLib::LastError(const void* session)
{
    int e = KTL_GetLastError(session);
    return e == 0 ? kUnreportedFailure : e;
}

// The common wrapper shape: unbound entry -1, refused argument 2, else the call and its error on failure.
#define KTL_WRAP(entry, refuse, session, ...)                                                                          \
    do {                                                                                                               \
        if (m_fn.entry == nullptr)                                                                                     \
            return NsKTLPTPLib::KTLPTPErr_UNBOUND;                                                                     \
        if (refuse)                                                                                                    \
            return NsKTLPTPLib::KTLPTPErr_ARGUMENT;                                                                    \
        if (m_fn.entry(__VA_ARGS__) == 0)                                                                              \
            return 0;                                                                                                  \
        return LastError(session);                                                                                     \
    } while (0)

// The module's Init is called with NULL; a profile is refused with KTLPTPErr_ARGUMENT instead of
// being passed on.
int CKTLPTPLib::KTL_Init(const char* profile) { KTL_WRAP(Init, profile != nullptr, nullptr, nullptr); }

int CKTLPTPLib::KTL_Exit()
{
    if (m_fn.Exit == nullptr)
        return NsKTLPTPLib::KTLPTPErr_UNBOUND;
    m_fn.Exit();
    return 0;
}

int CKTLPTPLib::KTL_GetLastError(const void* session)
{
    if (m_fn.GetLastError == nullptr)
        return NsKTLPTPLib::KTLPTPErr_UNBOUND;
    return m_fn.GetLastError(session);
}

// The module fills a local array of ENUM_ROOM handles, and the caller's vector receives only the
// reported number of them. The vector is cleared first, so on a failure it comes back empty.
int CKTLPTPLib::KTL_EnumDevice(std::vector<const void*>& devices, void* descriptor, unsigned int size,
                               unsigned int timeout)
{
    devices.clear();
    if (m_fn.EnumDevice == nullptr)
        return NsKTLPTPLib::KTLPTPErr_UNBOUND;
    if (descriptor == nullptr)
        return NsKTLPTPLib::KTLPTPErr_ARGUMENT;
    const void* handles[ENUM_ROOM] = {};
    int n = m_fn.EnumDevice(descriptor, size, handles, ENUM_ROOM, timeout);
    // The module returns a count here, so 0 is success with no device and a negative value is the
    // failure, unlike in the wrappers built with KTL_WRAP.
    if (n < 0)
        return LastError(nullptr);
    // A count above the room is cut, for example 200 to 128, so that the copy below stays within
    // the array.
    if (n > ENUM_ROOM)
        n = ENUM_ROOM;
    devices.assign(handles, handles + n);
    return 0;
}

// Works like KTL_EnumDevice with one flag per handle. Only devices is cleared, while the flags are
// added at the end of valid, so the two match by index when valid is passed in empty.
int CKTLPTPLib::KTL_AppendDevice(std::vector<const void*>& devices, std::vector<bool>& valid, void* descriptor,
                                 unsigned int size, unsigned int timeout)
{
    devices.clear();
    if (m_fn.AppendDevice == nullptr)
        return NsKTLPTPLib::KTLPTPErr_UNBOUND;
    if (descriptor == nullptr)
        return NsKTLPTPLib::KTLPTPErr_ARGUMENT;
    const void* handles[ENUM_ROOM] = {};
    bool flags[ENUM_ROOM] = {};
    int n = m_fn.AppendDevice(descriptor, size, handles, flags, ENUM_ROOM, timeout);
    if (n < 0)
        return LastError(nullptr);
    if (n > ENUM_ROOM)
        n = ENUM_ROOM;
    for (int i = 0; i < n; ++i) {
        devices.push_back(handles[i]);
        valid.push_back(flags[i]);
    }
    return 0;
}

int CKTLPTPLib::KTL_GetDeviceInfo(const void* device, _KTL_DEVICEINFO* info, unsigned int timeout)
{
    KTL_WRAP(GetDeviceInfo, info == nullptr, nullptr, device, info, timeout);
}

int CKTLPTPLib::KTL_Open(const void* device, const void** session)
{
    // Written out instead of using KTL_WRAP because success is a session handle that is not NULL,
    // rather than a return of 0.
    if (m_fn.Open == nullptr)
        return NsKTLPTPLib::KTLPTPErr_UNBOUND;
    if (session == nullptr)
        return NsKTLPTPLib::KTLPTPErr_ARGUMENT;
    *session = m_fn.Open(device);
    // No session exists after a failed open, so the error is read with NULL.
    return *session != nullptr ? 0 : LastError(nullptr);
}

int CKTLPTPLib::KTL_Close(const void* session) { KTL_WRAP(Close, false, session, session); }

int CKTLPTPLib::KTL_PTP_GetDeviceInfo(const void* session, _KTL_PTP_DEVICE_INFO* info, unsigned int timeout)
{
    KTL_WRAP(PTP_GetDeviceInfo, info == nullptr, session, session, info, timeout);
}

int CKTLPTPLib::KTL_PTP_OpenSession(const void* session, unsigned int timeout)
{
    KTL_WRAP(PTP_OpenSession, false, session, session, timeout);
}

int CKTLPTPLib::KTL_PTP_CloseSession(const void* session, unsigned int timeout)
{
    KTL_WRAP(PTP_CloseSession, false, session, session, timeout);
}

int CKTLPTPLib::KTL_PTP_SetPtpEventCallback(const void* session, PtpEventCallback callback, unsigned int userParam)
{
    // This wrapper and the reset below refuse a NULL session themselves; the other session
    // wrappers hand it to the module.
    KTL_WRAP(PTP_SetPtpEventCallback, session == nullptr || callback == nullptr, session, session, callback, userParam);
}

int CKTLPTPLib::KTL_PTP_ResetPtpEventCallback(const void* session, unsigned int timeout)
{
    KTL_WRAP(PTP_ResetPtpEventCallback, session == nullptr, session, session, timeout);
}

int CKTLPTPLib::KTL_PTP_GetStorageIDs(const void* session, unsigned int* ids, unsigned int* count, unsigned int timeout)
{
    KTL_WRAP(PTP_GetStorageIDs, ids == nullptr || count == nullptr, session, session, ids, count, timeout);
}

int CKTLPTPLib::KTL_PTP_GetStorageInfo(const void* session, unsigned int storageId, _KTL_PTP_STORAGE_INFO* info,
                                       unsigned int timeout)
{
    KTL_WRAP(PTP_GetStorageInfo, info == nullptr, session, session, storageId, info, timeout);
}

int CKTLPTPLib::KTL_PTP_GetNumObjects(const void* session, unsigned int storageId, unsigned int format,
                                      unsigned int* count, unsigned int timeout)
{
    KTL_WRAP(PTP_GetNumObjects, count == nullptr, session, session, storageId, format, count, timeout);
}

int CKTLPTPLib::KTL_PTP_GetObjectHandles(const void* session, unsigned int storageId, unsigned int format,
                                         unsigned int* handles, unsigned int* count, unsigned int timeout)
{
    KTL_WRAP(PTP_GetObjectHandles, count == nullptr || handles == nullptr, session, session, storageId, format, handles,
             count, timeout);
}

int CKTLPTPLib::KTL_PTP_GetObjectInfo(const void* session, unsigned int handle, _KTL_PTP_OBJECT_INFO* info,
                                      unsigned int timeout)
{
    KTL_WRAP(PTP_GetObjectInfo, info == nullptr, session, session, handle, info, timeout);
}

int CKTLPTPLib::KTL_PTP_GetObject(const void* session, unsigned int handle, unsigned char* buffer, unsigned int* size,
                                  unsigned int timeout)
{
    KTL_WRAP(PTP_GetObject, size == nullptr, session, session, handle, buffer, size, timeout);
}

int CKTLPTPLib::KTL_PTP_GetThumb(const void* session, unsigned int handle, unsigned char* buffer, unsigned int* size,
                                 unsigned int timeout)
{
    KTL_WRAP(PTP_GetThumb, size == nullptr, session, session, handle, buffer, size, timeout);
}

int CKTLPTPLib::KTL_PTP_DeleteObject(const void* session, unsigned int handle, unsigned int timeout)
{
    KTL_WRAP(PTP_DeleteObject, false, session, session, handle, timeout);
}

int CKTLPTPLib::KTL_PTP_InitiateCapture(const void* session, unsigned int storageId, unsigned int format, unsigned int*,
                                        unsigned int timeout)
{
    KTL_WRAP(PTP_InitiateCapture, false, session, session, storageId, format, timeout);
}

int CKTLPTPLib::KTL_PTP_GetDevicePropDesc_Int(const void* session, unsigned short code,
                                              _KTL_PTP_DEVICE_PROP_DESC_INT* desc, unsigned int timeout)
{
    KTL_WRAP(PTP_GetDevicePropDesc_Int, desc == nullptr, session, session, code, desc, timeout);
}

int CKTLPTPLib::KTL_PTP_GetDevicePropDesc_Str(const void* session, unsigned short code,
                                              _KTL_PTP_DEVICE_PROP_DESC_STR* desc, unsigned int timeout)
{
    KTL_WRAP(PTP_GetDevicePropDesc_Str, desc == nullptr, session, session, code, desc, timeout);
}

int CKTLPTPLib::KTL_PTP_GetDevicePropValue(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type,
                                           GET_DEVICE_PROP_DATA data, unsigned int size, unsigned int timeout)
{
    KTL_WRAP(PTP_GetDevicePropValue, KTLGetDataAddress(data) == nullptr, session, session, code, type, data, size,
             timeout);
}

int CKTLPTPLib::KTL_PTP_SetDevicePropValue(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type,
                                           SET_DEVICE_PROP_DATA data, unsigned int timeout)
{
    KTL_WRAP(PTP_SetDevicePropValue, false, session, session, code, type, data, timeout);
}

int CKTLPTPLib::KTL_PTP_ResetDevicePropValue(const void* session, unsigned int value)
{
    KTL_WRAP(PTP_ResetDevicePropValue, false, session, session, value);
}

int CKTLPTPLib::KTL_PTP_InitiateOpenCapture(const void* session, unsigned int storageId, unsigned int format,
                                            unsigned int timeout)
{
    KTL_WRAP(PTP_InitiateOpenCapture, false, session, session, storageId, format, timeout);
}

int CKTLPTPLib::KTL_PTP_TerminateOpenCapture(const void* session, unsigned int value)
{
    KTL_WRAP(PTP_TerminateOpenCapture, false, session, session, value);
}

int CKTLPTPLib::KTL_PTP_VendorExtensionOperation(const void* session, unsigned short opcode, KTL_PTP_DATA_DIR dir,
                                                 unsigned int* params, int paramCount, unsigned char* data,
                                                 int* dataSize, unsigned short* responseCode,
                                                 unsigned int* responseParams, int* responseParamCount,
                                                 unsigned int timeout)
{
    if (m_fn.PTP_VendorExtensionOperation == nullptr)
        return NsKTLPTPLib::KTLPTPErr_UNBOUND;
    // The module gets a 32-bit cell for the response code, while the caller's variable has 16
    // bits; a 32-bit write through the caller's pointer would overrun it. The low 16 bits are
    // copied back, so 0x00012001 arrives as 0x2001.
    unsigned int cell = responseCode != nullptr ? *responseCode : 0;
    int r = m_fn.PTP_VendorExtensionOperation(session, opcode, dir, params, paramCount, data, dataSize, &cell,
                                              responseParams, responseParamCount, timeout);
    // Copied back before the result is looked at, so the caller can read the response code after a
    // failed call as well.
    if (responseCode != nullptr)
        *responseCode = static_cast<unsigned short>(cell & 0xFFFF);
    return r == 0 ? 0 : LastError(session);
}

int CKTLPTPLib::KTL_SetDeviceBusyRetryInfo(const void* session, unsigned int interval, unsigned int timeout)
{
    KTL_WRAP(SetDeviceBusyRetryInfo, false, session, session, interval, timeout);
}
