#pragma once
// The road from the SDK's commands to the two transport modules: loads both, enumerates over both at once on
// worker threads, routes each device handle to its transport, runs the session's operations on the transport of
// its open session, converts transport errors and refuses further work on a session after a communication
// failure.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Framework/Common/CKTLPTPLib.h"
#include "Framework/Common/SDKErr.h"

class CGetErrorNumber;
class CPlatformDependent;
class CToolThread;

enum { PTP_TYPE_USB = 0, PTP_TYPE_IP = 1, PTP_TYPE_UNKNOWN = 2 };

struct PTPCommandCameraHandleInfo {
    const void* hDevice;
    int iPTPType;
};

// One enumeration worker. The worker owns copies of the descriptor and the address text it points to, so that a
// worker that outlives its detection still reads valid memory.
struct EnumProcInfo {
    CToolThread* pThread = nullptr;
    std::atomic<bool> bDone{false};
    int iResult = 0;
    CKTLPTPLib* pLib = nullptr;
    int iPTPType = PTP_TYPE_UNKNOWN;
    void* pDescriptor = nullptr;
    unsigned int dwDescriptorSize = 0;
    std::vector<const void*> handles;
    std::vector<bool> valid;
    unsigned int dwTimeout = 0;
    bool bAppend = false;
    _KTL_ENUM_PARAM descriptorCopy{};
    std::string addressCopy;
};

class CPTPCommand {
public:
    using GetObjectProgress = CKTLPTPLib::GetObjectProgress;

    CPTPCommand() = default;
    ~CPTPCommand();
    CPTPCommand(const CPTPCommand&) = delete;
    CPTPCommand& operator=(const CPTPCommand&) = delete;

    virtual NsSDK::SDKErr KTLPTPErrToSDKErr(const void* session, NsKTLPTPLib::KTLPTPErr e);

    void SetPlatformDependentPointer(CPlatformDependent* platform);
    int Initialize(CGetErrorNumber* errorNumber, bool skipInit);
    int Finalize();
    // Joins any worker still running and unloads both modules without KTL_Exit (an instance that goes while
    // initialised).
    void UnloadTransports();
    bool IsInitialized() const { return m_bInitialized; }
    void SetInterfaceMask(std::uint64_t mask) { m_ullInterfaceMask = mask; }
    CKTLPTPLib& Binding(int index) { return m_Lib[index]; }

    // Enumeration and routing.
    int EnumDevice(void* descriptor, unsigned int size, std::vector<const void*>& handles, unsigned int timeout);
    int AppendDevice(void* descriptor, unsigned int size, std::vector<const void*>& handles, std::vector<bool>& valid,
                     unsigned int timeout);
    static int GetPTPTypeWithDeviceHandle(const void* device);
    int GetDeviceInfo(const void* device, _KTL_DEVICEINFO* info, unsigned int timeout);

    // Connection and session.
    int OpenSession(const void* device, const void** session, unsigned int timeout);
    int Open(const void* device, const void** session);
    int CloseSession(const void* session, unsigned int timeout);
    int Close(const void* session);
    int DisposeKtlHandle(const void* session);
    int SetPtpEventCallback(const void* session, CKTLPTPLib::PtpEventCallback callback, unsigned int userParam);
    int ResetPtpEventCallback(const void* session, unsigned int timeout);
    int CheckCommunicationError(const void* session);

    // Session operations.
    int GetPTPDeviceInfo(const void* session, _KTL_PTP_DEVICE_INFO* info, unsigned int timeout);
    int GetStorageIDs(const void* session, unsigned int* ids, unsigned int* count, unsigned int timeout);
    int GetStorageInfo(const void* session, unsigned int storageId, _KTL_PTP_STORAGE_INFO* info, unsigned int timeout);
    int GetNumObjects(const void* session, unsigned int storageId, unsigned int format, unsigned int* count,
                      unsigned int timeout);
    int GetObjectHandles(const void* session, unsigned int storageId, unsigned int format, unsigned int* handles,
                         unsigned int* count, unsigned int timeout);
    int GetObjectInfo(const void* session, unsigned int handle, _KTL_PTP_OBJECT_INFO* info, unsigned int timeout);
    int GetObject(const void* session, unsigned int handle, unsigned int* size, unsigned char* buffer,
                  GetObjectProgress progress, unsigned int timeout);
    int GetThumb(const void* session, unsigned int handle, unsigned int* size, unsigned char* buffer,
                 unsigned int timeout);
    int DeleteObject(const void* session, unsigned int handle, unsigned int timeout);
    int InitiateCapture(const void* session, unsigned int storageId, unsigned int format, unsigned int* objectHandle,
                        unsigned int timeout);
    int InitiateOpenCapture(const void* session, unsigned int storageId, unsigned int format, unsigned int timeout);
    int TerminateOpenCapture(const void* session, unsigned int timeout);
    int SetDeviceProperty(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type, SET_DEVICE_PROP_DATA data,
                          unsigned int timeout);
    int GetDeviceProperty(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type, GET_DEVICE_PROP_DATA data,
                          unsigned int size, unsigned int timeout);
    // values: room for *count entries (32-bit integers, or 256-byte texts for the string type); a range needs 2.
    int GetDevicePropertyDesc(const void* session, unsigned short code, KTL_PTP_DATA_TYPE& type,
                              KTL_PTP_PROP_GET_SET& getSet, GET_DEVICE_PROP_DATA values, unsigned int* count,
                              KTL_PTP_PROP_FORM_FLAG* form, void* step, unsigned int timeout);
    // Virtual so that a model-dependent module, handed the instance at its init, can run an operation the SDK
    // has no export for without linking the SDK (the module's functions reach it through the object alone).
    virtual int VendorExtensionOperation(const void* session, unsigned short opcode, KTL_PTP_DATA_DIR dir,
                                         unsigned int* params, int paramCount, unsigned char* data, int* dataSize,
                                         unsigned short* responseCode, unsigned int* responseParams,
                                         int* responseParamCount, unsigned int timeout);

    static int CheckDataType(KTL_PTP_DATA_TYPE type);
    static int CheckDescDataType(KTL_PTP_DATA_TYPE type);
    static int CheckFormatCode(unsigned int format);
    void PrepareDevicePropDescInt(_KTL_PTP_DEVICE_PROP_DESC_INT& desc, unsigned short code, KTL_PTP_DATA_TYPE type,
                                  unsigned int count, void* values);
    void PrepareDevicePropDescStr(_KTL_PTP_DEVICE_PROP_DESC_STR& desc, unsigned short code, unsigned int count,
                                  void* values);

    bool IsBlocked(const void* session) const;
    // Workers of a past enumeration that did not finish in time and are still running.
    std::size_t LateWorkerCount() const { return m_LateWorkers.size(); }

    // How long the collection waits beyond the enumeration time-out for a worker to finish.
    static constexpr unsigned int ENUM_GRACE_MS = 2000;

private:
    int Enumerate(bool append, void* descriptor, unsigned int size, std::vector<const void*>& handles,
                  std::vector<bool>* valid, unsigned int timeout);
    static unsigned int ThreadEnumProc(void* arg);
    static unsigned int ThreadAppendProc(void* arg);
    static void FinishWorker(EnumProcInfo* info);
    void ReapLateWorkers(bool wait);
    // The binding of the open session's transport; NULL before OpenSession succeeded.
    CKTLPTPLib* SessionLib();
    // One session operation after its argument checks: the blocked check (when the operation has one), then
    // the module call on the session's transport, its failure converted with the session.
    template <class Call>
    int RunOnSession(const void* session, bool blockedCheck, Call call)
    {
        if (blockedCheck && IsBlocked(session))
            return NsSDK::SDKErr_TRANSPORT_3;
        CKTLPTPLib* lib = SessionLib();
        if (lib == nullptr)
            return NsSDK::SDKErr_UNKNOWNDEVICE;
        int r = call(*lib);
        return r == 0 ? 0 : Converted(session, r);
    }
    // The checks of an open: the out cell cleared, the device handle known to the routing list.
    int ResolveDevice(const void* device, const void** session, int& transport);
    int CloseTransport(const void* session, bool closePtpSession, bool blockOnFailure, unsigned int timeout);
    int Converted(const void* session, int ktlErr);
    void Block(const void* session);
    void Unblock(const void* session);

    CPlatformDependent* m_pPlatform = nullptr;
    CGetErrorNumber* m_pErrorNumber = nullptr;
    CKTLPTPLib m_Lib[2];
    int m_iPTPType = PTP_TYPE_UNKNOWN;
    bool m_bInitialized = false;
    std::vector<const void*> m_BlockedSessions;
    std::vector<EnumProcInfo*> m_Workers;
    std::uint64_t m_ullInterfaceMask = 0;
    std::vector<EnumProcInfo*> m_LateWorkers;

    static std::mutex st_CameraHandleInfosLock;
    static std::vector<PTPCommandCameraHandleInfo> st_CameraHandleInfos;
};
