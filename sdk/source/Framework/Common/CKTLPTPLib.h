/*
 * Gives a dynamically loaded library the form of a class whose calls answer 0 or a KTLPTPErr
 * number. The owner sets the platform pointer, calls Load and then uses the KTL_ methods, which go
 * through the pointers in m_fn. Unload, or the destructor, gives the module back, after which the
 * same calls answer that they are unbound. The class takes no lock of its own, so the owner must
 * see to it that no call is still inside the module when it is unloaded.
 */
#pragma once
// The binding of one transport module: loads it, binds its 31 KTL_ functions by name and wraps each one so that
// every failure is a transport error number.
#include <vector>

#include "Framework/Common/KTLInterface.h"
#include "Framework/Common/SDKErr.h"

class CPlatformDependent;
class CToolExternalModule;

class CKTLPTPLib {
public:
    using PtpEventCallback = KTL_PTP_EVENT_CALLBACK;
    using GetObjectProgress = bool (*)(const void* session, unsigned int done, unsigned int total,
                                       unsigned int objectHandle);

    // The most devices one enumeration call can hand back: it sizes the arrays given to the module
    // and is also the capacity the module is told.
    static constexpr int ENUM_ROOM = 128;

    // m_fn has no initialiser of its own, and the wrappers test its entries even before a Load.
    CKTLPTPLib() { InitKTLPTPFunctionPointers(); }
    ~CKTLPTPLib();
    // A copy would share the module handle, and both destructors would then unload it.
    CKTLPTPLib(const CKTLPTPLib&) = delete;
    CKTLPTPLib& operator=(const CKTLPTPLib&) = delete;

    // Must be set before Load. The platform object must also outlive a loaded module, because
    // Unload, and with it the destructor, works through it.
    void SetPlatformDependentPointer(CPlatformDependent* platform) { m_pPlatform = platform; }
    // 0 when the module is loaded and all 31 names are bound, else -2.
    int Load(const char* moduleFileName);
    // Answers 0 also when there is nothing to unload.
    int Unload();
    // Tells whether a module is held, not whether its entries were all bound; for that the result
    // of Load counts.
    bool IsLoaded() const { return m_hModule != nullptr; }
    bool GetKTLPTPFunctionPointers(CToolExternalModule* tool);
    bool ReleaseKTLPTPFunctionPointers(CToolExternalModule* tool);
    void InitKTLPTPFunctionPointers();

    // profile must be NULL; another value is refused with 2.
    int KTL_Init(const char* profile);
    int KTL_Exit();
    int KTL_GetLastError(const void* session);
    int KTL_EnumDevice(std::vector<const void*>& devices, void* descriptor, unsigned int size, unsigned int timeout);
    int KTL_AppendDevice(std::vector<const void*>& devices, std::vector<bool>& valid, void* descriptor,
                         unsigned int size, unsigned int timeout);
    int KTL_GetDeviceInfo(const void* device, _KTL_DEVICEINFO* info, unsigned int timeout);
    int KTL_Open(const void* device, const void** session);
    int KTL_Close(const void* session);
    int KTL_PTP_GetDeviceInfo(const void* session, _KTL_PTP_DEVICE_INFO* info, unsigned int timeout);
    int KTL_PTP_OpenSession(const void* session, unsigned int timeout);
    int KTL_PTP_CloseSession(const void* session, unsigned int timeout);
    int KTL_PTP_SetPtpEventCallback(const void* session, PtpEventCallback callback, unsigned int userParam);
    int KTL_PTP_ResetPtpEventCallback(const void* session, unsigned int timeout);
    int KTL_PTP_GetStorageIDs(const void* session, unsigned int* ids, unsigned int* count, unsigned int timeout);
    int KTL_PTP_GetStorageInfo(const void* session, unsigned int storageId, _KTL_PTP_STORAGE_INFO* info,
                               unsigned int timeout);
    int KTL_PTP_GetNumObjects(const void* session, unsigned int storageId, unsigned int format, unsigned int* count,
                              unsigned int timeout);
    int KTL_PTP_GetObjectHandles(const void* session, unsigned int storageId, unsigned int format,
                                 unsigned int* handles, unsigned int* count, unsigned int timeout);
    int KTL_PTP_GetObjectInfo(const void* session, unsigned int handle, _KTL_PTP_OBJECT_INFO* info,
                              unsigned int timeout);
    int KTL_PTP_GetObject(const void* session, unsigned int handle, unsigned char* buffer, unsigned int* size,
                          unsigned int timeout);
    int KTL_PTP_GetThumb(const void* session, unsigned int handle, unsigned char* buffer, unsigned int* size,
                         unsigned int timeout);
    int KTL_PTP_DeleteObject(const void* session, unsigned int handle, unsigned int timeout);
    int KTL_PTP_InitiateCapture(const void* session, unsigned int storageId, unsigned int format,
                                unsigned int* objectHandle, unsigned int timeout);
    int KTL_PTP_GetDevicePropDesc_Int(const void* session, unsigned short code, _KTL_PTP_DEVICE_PROP_DESC_INT* desc,
                                      unsigned int timeout);
    int KTL_PTP_GetDevicePropDesc_Str(const void* session, unsigned short code, _KTL_PTP_DEVICE_PROP_DESC_STR* desc,
                                      unsigned int timeout);
    int KTL_PTP_GetDevicePropValue(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type,
                                   GET_DEVICE_PROP_DATA data, unsigned int size, unsigned int timeout);
    int KTL_PTP_SetDevicePropValue(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type,
                                   SET_DEVICE_PROP_DATA data, unsigned int timeout);
    int KTL_PTP_ResetDevicePropValue(const void* session, unsigned int value);
    int KTL_PTP_InitiateOpenCapture(const void* session, unsigned int storageId, unsigned int format,
                                    unsigned int timeout);
    int KTL_PTP_TerminateOpenCapture(const void* session, unsigned int value);
    // responseCode is read as well as written: its value on entry is what the module finds in the
    // cell it is given. NULL is accepted, and the code is then dropped.
    int KTL_PTP_VendorExtensionOperation(const void* session, unsigned short opcode, KTL_PTP_DATA_DIR dir,
                                         unsigned int* params, int paramCount, unsigned char* data, int* dataSize,
                                         unsigned short* responseCode, unsigned int* responseParams,
                                         int* responseParamCount, unsigned int timeout);
    int KTL_SetDeviceBusyRetryInfo(const void* session, unsigned int interval, unsigned int timeout);

private:
    // The result of a failed call: the module's last error, read with NULL or the session.
    int LastError(const void* session);

    // Not owned.
    CPlatformDependent* m_pPlatform = nullptr;
    // NULL while no module is held; Load and Unload decide by it whether there is something to
    // load or release.
    void* m_hModule = nullptr;
    // Filled by treating it as an array of pointers, so it may hold nothing but function pointers,
    // in the order of KTL_FUNCTION_NAMES.
    KTL_Functions m_fn;
};
