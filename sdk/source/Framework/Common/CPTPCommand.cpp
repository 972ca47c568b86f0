/*
 * Runs camera operations over two transport modules, held in m_Lib, and converts their errors to
 * SDKErr. Initialize loads the modules. Enumeration asks each selected transport on a worker
 * thread and notes in a static table which transport reported which device. Opening a device looks
 * its transport up there, so it must follow an enumeration; OpenSession then keeps the transport
 * in m_iPTPType, from which SessionLib picks the library for later calls. Certain errors put a
 * session on a blocked list that lasts until it is closed or opened again. Workers must have ended
 * before their module is unloaded.
 */
#include "Framework/Common/CPTPCommand.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>

#include "Framework/CPlatformDependent.h"
#include "Framework/Common/CGetErrorNumber.h"
#include "host/RunLoop.h"
#include "host/Thread.h"
#include "sdk/RSDKAPI.h"

using NsSDK::SDKErr;

// Guards the table below, which is static and so shared by all CPTPCommand objects.
std::mutex CPTPCommand::st_CameraHandleInfosLock;
std::vector<PTPCommandCameraHandleInfo> CPTPCommand::st_CameraHandleInfos;

namespace {

// Bits of m_ullInterfaceMask: 0x01 selects the USB transport, and either bit of 0x30 the network
// one. 0x11 selects both, 0x20 the network alone.
constexpr std::uint64_t kMaskUsb = 0x01;
constexpr std::uint64_t kMaskNetwork = 0x30;
// Counts the repeats after the first refused call, so GetObjectInfo asks at most six times.
constexpr int kAccessDeniedRepeats = 5;
// Bytes per text in a range answer: the minimum starts at offset 0 and the maximum at 256.
constexpr unsigned int kTextEntry = 256;

// The collection's pause between passes over the workers.
void collectionPause()
{
    // The main thread runs its run loop while it waits, so that work queued there is not held up
    // by an enumeration; other threads just sleep.
    if (host::isMainThread())
        host::RunLoop::current().runFor(0.001);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

CPTPCommand::~CPTPCommand()
{
    // Both lists are emptied here, while m_Lib still exists, since a running worker calls into it.
    ReapLateWorkers(true);
    for (auto* info : m_Workers)
        FinishWorker(info);
    m_Workers.clear();
}

SDKErr CPTPCommand::KTLPTPErrToSDKErr(const void* session, NsKTLPTPLib::KTLPTPErr e)
{
    // The session is blocked by the converted number, not by the transport's. With
    // CGetErrorNumber's own table an unlisted number such as 0x2021 becomes SDKErr 25, which is
    // SDKErr_TRANSPORT_3, and so blocks the session just as a transport error 3 does.
    SDKErr r = m_pErrorNumber != nullptr ? m_pErrorNumber->KTLPTPErrToSDKErr(e) : NsSDK::SDKErr_NOINSTANCE;
    if (session != nullptr && (r == NsSDK::SDKErr_TRANSPORT_3 || r == NsSDK::SDKErr_TRANSPORT_FF))
        Block(session);
    return r;
}

// Pass NULL as session where a failure must not block anything, as when no session exists yet.
int CPTPCommand::Converted(const void* session, int ktlErr)
{
    return KTLPTPErrToSDKErr(session, static_cast<NsKTLPTPLib::KTLPTPErr>(ktlErr));
}

void CPTPCommand::Block(const void* session)
{
    // Keeps each session in the list at most once.
    if (!IsBlocked(session))
        m_BlockedSessions.push_back(session);
}

void CPTPCommand::Unblock(const void* session)
{
    m_BlockedSessions.erase(std::remove(m_BlockedSessions.begin(), m_BlockedSessions.end(), session),
                            m_BlockedSessions.end());
}

bool CPTPCommand::IsBlocked(const void* session) const
{
    return std::find(m_BlockedSessions.begin(), m_BlockedSessions.end(), session) != m_BlockedSessions.end();
}

// Must come before Initialize: without a platform the libraries do not load and enumeration cannot
// create its threads.
void CPTPCommand::SetPlatformDependentPointer(CPlatformDependent* platform)
{
    m_pPlatform = platform;
    m_Lib[0].SetPlatformDependentPointer(platform);
    m_Lib[1].SetPlatformDependentPointer(platform);
}

int CPTPCommand::Initialize(CGetErrorNumber* errorNumber, bool skipInit)
{
    m_pErrorNumber = errorNumber;
    bool anyLoaded = false;
    for (int t = 0; t < 2; ++t) {
        // A transport whose module does not load is passed over. Only when neither loads does the
        // call fail, with transport error -2, which CGetErrorNumber's table turns into SDKErr 15.
        if (m_Lib[t].Load(KTLPTPModule[t]) != 0)
            continue;
        anyLoaded = true;
        // A module whose KTL_Init fails is unloaded again, so its wrappers answer unbound from
        // then on; the result of Initialize does not change. With skipInit the modules are loaded
        // and bound but not initialised.
        if (!skipInit && m_Lib[t].KTL_Init(nullptr) != 0)
            m_Lib[t].Unload();
    }
    if (!anyLoaded)
        return Converted(nullptr, NsKTLPTPLib::KTLPTPErr_MODULE);
    m_bInitialized = true;
    return 0;
}

int CPTPCommand::Finalize()
{
    // A second Finalize, or one without a successful Initialize, is refused.
    if (!m_bInitialized)
        return NsSDK::SDKErr_SEQUENCE;
    m_bInitialized = false;
    m_BlockedSessions.clear();
    // A worker still inside a module must be done before the module goes.
    ReapLateWorkers(true);
    for (int t = 0; t < 2; ++t) {
        // Exit has to come before Unload, which clears the entry it is called through. For a
        // transport that was not loaded both calls have no effect.
        m_Lib[t].KTL_Exit();
        m_Lib[t].Unload();
    }
    return 0;
}

// Drops the modules without calling KTL_Exit and leaves m_bInitialized as it is.
void CPTPCommand::UnloadTransports()
{
    ReapLateWorkers(true);
    m_Lib[0].Unload();
    m_Lib[1].Unload();
}

// ---- enumeration

int CPTPCommand::EnumDevice(void* descriptor, unsigned int size, std::vector<const void*>& handles,
                            unsigned int timeout)
{
    return Enumerate(false, descriptor, size, handles, nullptr, timeout);
}

int CPTPCommand::AppendDevice(void* descriptor, unsigned int size, std::vector<const void*>& handles,
                              std::vector<bool>& valid, unsigned int timeout)
{
    return Enumerate(true, descriptor, size, handles, &valid, timeout);
}

// Ends the thread before deleting the record, because the worker reads and writes the record for
// as long as it runs.
void CPTPCommand::FinishWorker(EnumProcInfo* info)
{
    if (info->pThread != nullptr) {
        info->pThread->TerminateThread();
        delete info->pThread;
    }
    delete info;
}

// Collects workers that an earlier enumeration left behind. With wait false only those that have
// set bDone are taken, so the call does not block on a slow transport; with wait true the rest are
// waited for too.
void CPTPCommand::ReapLateWorkers(bool wait)
{
    for (auto it = m_LateWorkers.begin(); it != m_LateWorkers.end();) {
        if (wait || (*it)->bDone.load(std::memory_order_acquire)) {
            FinishWorker(*it);
            it = m_LateWorkers.erase(it);
        } else {
            ++it;
        }
    }
}

// Starts one worker per selected transport and polls until all are done or a common deadline has
// passed. Handles are added to the caller's vector, which is not cleared. The result and the
// handles are independent: if one transport fails and the other finds a camera, the caller gets
// both the error and the camera's handle.
int CPTPCommand::Enumerate(bool append, void* descriptor, unsigned int size, std::vector<const void*>& handles,
                           std::vector<bool>* valid, unsigned int timeout)
{
    {
        std::lock_guard<std::mutex> lock(st_CameraHandleInfosLock);
        // Device handles from an earlier enumeration stop resolving here, in append mode too,
        // until a worker reports them again.
        st_CameraHandleInfos.clear();
    }
    ReapLateWorkers(false);
    for (int t = 0; t < 2; ++t) {
        // A mask that selects neither transport starts no worker, and the call returns 0 without
        // handles.
        bool selected = t == PTP_TYPE_USB ? (m_ullInterfaceMask & kMaskUsb) != 0
                                          : (m_ullInterfaceMask & kMaskNetwork) != 0;
        if (!selected)
            continue;
        auto* info = new EnumProcInfo;
        info->pLib = &m_Lib[t];
        info->iPTPType = t;
        info->dwTimeout = timeout;
        info->bAppend = append;
        if (descriptor != nullptr && size >= sizeof(_KTL_ENUM_PARAM)) {
            // A worker may outlive this call when it overruns the deadline, so it gets its own
            // copy of the descriptor. The address text is copied as well, since the structure
            // holds only a pointer to it.
            std::memcpy(&info->descriptorCopy, descriptor, sizeof(_KTL_ENUM_PARAM));
            if (const char* address = info->descriptorCopy.pszNetworkAddress) {
                info->addressCopy = address;
                info->descriptorCopy.pszNetworkAddress = info->addressCopy.data();
            }
            info->pDescriptor = &info->descriptorCopy;
            info->dwDescriptorSize = size;
        } else {
            // A NULL descriptor is passed on as it is, and the worker answers it with
            // SDKErr_INVALIDPARAM.
            info->pDescriptor = descriptor;
            info->dwDescriptorSize = size;
        }
        info->pThread = m_pPlatform != nullptr ? m_pPlatform->CreateToolThread() : nullptr;
        if (info->pThread == nullptr ||
            !info->pThread->CreateThread(append ? &ThreadAppendProc : &ThreadEnumProc, info)) {
            // A worker that never ran reports the failure to start and is collected at once.
            info->iResult = NsSDK::SDKErr_CREATEFAILED;
            info->bDone.store(true, std::memory_order_release);
        }
        m_Workers.push_back(info);
    }

    using Clock = std::chrono::steady_clock;
    // One deadline covers all workers, counted from after they were started. The time-out is
    // widened to 64 bits before the grace is added, so a value near 0xFFFFFFFF does not wrap to a
    // short wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<std::uint64_t>(timeout) + ENUM_GRACE_MS);
    int result = 0;
    while (!m_Workers.empty()) {
        for (auto it = m_Workers.begin(); it != m_Workers.end();) {
            EnumProcInfo* info = *it;
            // The acquire pairs with the worker's release store: once bDone reads true, the
            // handles, flags and result it wrote before are visible here.
            if (!info->bDone.load(std::memory_order_acquire)) {
                ++it;
                continue;
            }
            if (info->iResult == 0) {
                // The table is filled under the lock because lookups on other threads read it.
                std::lock_guard<std::mutex> lock(st_CameraHandleInfosLock);
                for (const void* h : info->handles) {
                    handles.push_back(h);
                    st_CameraHandleInfos.push_back({h, info->iPTPType});
                }
                // Added in the same order as the handles, so both vectors stay matched by index.
                if (valid != nullptr)
                    valid->insert(valid->end(), info->valid.begin(), info->valid.end());
            } else {
                // When both transports fail, the one collected last decides the result.
                result = info->iResult;
            }
            FinishWorker(info);
            it = m_Workers.erase(it);
        }
        if (m_Workers.empty())
            break;
        if (Clock::now() >= deadline) {
            // A transport that overruns its time-out contributes nothing; its worker is joined later.
            result = NsSDK::SDKErr_TRANSPORT_4;
            // Ownership moves to the late list. The next enumeration collects these workers if
            // they are done by then; Finalize, UnloadTransports and the destructor wait for them.
            m_LateWorkers.insert(m_LateWorkers.end(), m_Workers.begin(), m_Workers.end());
            m_Workers.clear();
            break;
        }
        collectionPause();
    }
    return result;
}

// The body of both workers: the transport's enumeration into the worker's own record, published by the done
// flag. A transport that fails, or whose module is absent, contributes no devices.
static unsigned int RunEnumWorker(EnumProcInfo* info)
{
    if (info->pDescriptor == nullptr) {
        info->iResult = NsSDK::SDKErr_INVALIDPARAM;
    } else {
        std::vector<const void*> found;
        std::vector<bool> flags;
        if (info->bAppend)
            info->pLib->KTL_AppendDevice(found, flags, info->pDescriptor, info->dwDescriptorSize, info->dwTimeout);
        else
            info->pLib->KTL_EnumDevice(found, info->pDescriptor, info->dwDescriptorSize, info->dwTimeout);
        // Results are built in local vectors and moved into the record, which the collecting
        // thread reads only after bDone is set.
        info->handles = std::move(found);
        info->valid = std::move(flags);
        info->iResult = 0;
    }
    // Must be the last access to info: once the flag is seen, the collecting thread may delete the
    // record.
    info->bDone.store(true, std::memory_order_release);
    return 0;
}

unsigned int CPTPCommand::ThreadEnumProc(void* arg) { return RunEnumWorker(static_cast<EnumProcInfo*>(arg)); }

unsigned int CPTPCommand::ThreadAppendProc(void* arg) { return RunEnumWorker(static_cast<EnumProcInfo*>(arg)); }

// Knows just the devices of the latest enumeration. Besides PTP_TYPE_UNKNOWN the result is an
// index into m_Lib.
int CPTPCommand::GetPTPTypeWithDeviceHandle(const void* device)
{
    std::lock_guard<std::mutex> lock(st_CameraHandleInfosLock);
    for (const auto& info : st_CameraHandleInfos)
        if (info.hDevice == device)
            return info.iPTPType;
    return PTP_TYPE_UNKNOWN;
}

int CPTPCommand::GetDeviceInfo(const void* device, _KTL_DEVICEINFO* info, unsigned int timeout)
{
    if (info == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    int t = GetPTPTypeWithDeviceHandle(device);
    // A device that is not in the table is reported as transport error -1, which CGetErrorNumber's
    // table turns into SDKErr 19, and not as SDKErr_UNKNOWNDEVICE as when opening.
    if (t == PTP_TYPE_UNKNOWN)
        return Converted(nullptr, NsKTLPTPLib::KTLPTPErr_UNBOUND);
    int r = m_Lib[t].KTL_GetDeviceInfo(device, info, timeout);
    return r == 0 ? 0 : Converted(nullptr, r);
}

// ---- connection and session

int CPTPCommand::ResolveDevice(const void* device, const void** session, int& transport)
{
    // Cleared before anything can fail, so the caller does not keep an old handle after an error.
    if (session != nullptr)
        *session = nullptr;
    if (device == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    if (session == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    transport = GetPTPTypeWithDeviceHandle(device);
    return transport == PTP_TYPE_UNKNOWN ? NsSDK::SDKErr_UNKNOWNDEVICE : 0;
}

// Opens the device on its transport and then the PTP session on top. The caller's handle stays
// NULL until both steps have succeeded.
int CPTPCommand::OpenSession(const void* device, const void** session, unsigned int timeout)
{
    int t = PTP_TYPE_UNKNOWN;
    if (int e = ResolveDevice(device, session, t))
        return e;
    CKTLPTPLib& lib = m_Lib[t];
    const void* s = nullptr;
    int r = lib.KTL_Open(device, &s);
    if (r != 0)
        return Converted(nullptr, r);
    r = lib.KTL_PTP_OpenSession(s, timeout);
    // A session left open on the camera is closed and opened afresh, once. The result of the close
    // is not looked at, since the second open shows whether it helped.
    if (r == NsKTLPTPLib::KTLPTPErr_PTP_SESSION_ALREADY_OPEN) {
        lib.KTL_PTP_CloseSession(s, timeout);
        r = lib.KTL_PTP_OpenSession(s, timeout);
    }
    if (r != 0) {
        // The transport handle is already open at this point and would be leaked otherwise. r
        // still holds the error of the PTP open, which is the one reported.
        lib.KTL_Close(s);
        return Converted(nullptr, r);
    }
    // A new session starts unblocked, even when the transport hands out a handle value it used before.
    Unblock(s);
    // Set only after full success, so a failed open leaves the earlier choice of SessionLib in
    // place.
    m_iPTPType = t;
    *session = s;
    return 0;
}

// Opens the transport handle alone, without a PTP session. m_iPTPType is not changed, so
// SessionLib keeps the transport of the last successful OpenSession.
int CPTPCommand::Open(const void* device, const void** session)
{
    int t = PTP_TYPE_UNKNOWN;
    if (int e = ResolveDevice(device, session, t))
        return e;
    int r = m_Lib[t].KTL_Open(device, session);
    if (r != 0)
        return Converted(nullptr, r);
    Unblock(*session);
    return 0;
}

// NULL stands for no transport chosen yet; callers answer it with SDKErr_UNKNOWNDEVICE.
CKTLPTPLib* CPTPCommand::SessionLib() { return m_iPTPType == PTP_TYPE_UNKNOWN ? nullptr : &m_Lib[m_iPTPType]; }

// The common end of a session for the three methods below, which differ in whether the PTP session
// is closed first and whether a failure may block the handle.
int CPTPCommand::CloseTransport(const void* session, bool closePtpSession, bool blockOnFailure, unsigned int timeout)
{
    if (session == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    // Done first, so the handle leaves the blocked list even if closing fails. With blockOnFailure
    // the conversion below can put it back.
    Unblock(session);
    CKTLPTPLib* lib = SessionLib();
    if (lib == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    // The result is ignored so that the transport handle is closed even when the camera no longer
    // answers.
    if (closePtpSession)
        lib->KTL_PTP_CloseSession(session, timeout);
    int r = lib->KTL_Close(session);
    return r == 0 ? 0 : Converted(blockOnFailure ? session : nullptr, r);
}

int CPTPCommand::CloseSession(const void* session, unsigned int timeout)
{
    return CloseTransport(session, true, true, timeout);
}

// For a handle from Open: no PTP session is closed, and a failure does not block the handle.
int CPTPCommand::Close(const void* session) { return CloseTransport(session, false, false, 0); }

// Like Close, except that a failure may put the handle on the blocked list.
int CPTPCommand::DisposeKtlHandle(const void* session) { return CloseTransport(session, false, true, 0); }

int CPTPCommand::SetPtpEventCallback(const void* session, CKTLPTPLib::PtpEventCallback callback, unsigned int userParam)
{
    // Checked here so that the caller gets SDKErr_NOHANDLE; the wrapper itself would refuse a NULL
    // session as a bad argument.
    if (session == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    if (callback == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    return RunOnSession(session, false,
                        [&](CKTLPTPLib& lib) { return lib.KTL_PTP_SetPtpEventCallback(session, callback, userParam); });
}

int CPTPCommand::ResetPtpEventCallback(const void* session, unsigned int timeout)
{
    if (session == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    return RunOnSession(session, false,
                        [&](CKTLPTPLib& lib) { return lib.KTL_PTP_ResetPtpEventCallback(session, timeout); });
}

// Answers from the blocked list without asking the camera. The result is SDKErr_TRANSPORT_3 even
// if SDKErr_TRANSPORT_FF caused the block.
int CPTPCommand::CheckCommunicationError(const void* session)
{
    return IsBlocked(session) ? NsSDK::SDKErr_TRANSPORT_3 : 0;
}

// ---- session operations

int CPTPCommand::GetPTPDeviceInfo(const void* session, _KTL_PTP_DEVICE_INFO* info, unsigned int timeout)
{
    if (info == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    return RunOnSession(session, true,
                        [&](CKTLPTPLib& lib) { return lib.KTL_PTP_GetDeviceInfo(session, info, timeout); });
}

int CPTPCommand::GetStorageIDs(const void* session, unsigned int* ids, unsigned int* count, unsigned int timeout)
{
    if (count == nullptr || ids == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    return RunOnSession(session, true,
                        [&](CKTLPTPLib& lib) { return lib.KTL_PTP_GetStorageIDs(session, ids, count, timeout); });
}

int CPTPCommand::GetStorageInfo(const void* session, unsigned int storageId, _KTL_PTP_STORAGE_INFO* info,
                                unsigned int timeout)
{
    if (info == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    return RunOnSession(session, false,
                        [&](CKTLPTPLib& lib) { return lib.KTL_PTP_GetStorageInfo(session, storageId, info, timeout); });
}

int CPTPCommand::GetNumObjects(const void* session, unsigned int storageId, unsigned int format, unsigned int* count,
                               unsigned int timeout)
{
    if (count == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    return RunOnSession(session, true, [&](CKTLPTPLib& lib) {
        return lib.KTL_PTP_GetNumObjects(session, storageId, format, count, timeout);
    });
}

int CPTPCommand::GetObjectHandles(const void* session, unsigned int storageId, unsigned int format,
                                  unsigned int* handles, unsigned int* count, unsigned int timeout)
{
    if (count == nullptr || handles == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    return RunOnSession(session, true, [&](CKTLPTPLib& lib) {
        return lib.KTL_PTP_GetObjectHandles(session, storageId, format, handles, count, timeout);
    });
}

// Calls the library directly instead of through RunOnSession, because a refused access is repeated
// before it counts as an error.
int CPTPCommand::GetObjectInfo(const void* session, unsigned int handle, _KTL_PTP_OBJECT_INFO* info,
                               unsigned int timeout)
{
    if (handle == 0 || info == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    if (IsBlocked(session))
        return NsSDK::SDKErr_TRANSPORT_3;
    CKTLPTPLib* lib = SessionLib();
    if (lib == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    int r = lib->KTL_PTP_GetObjectInfo(session, handle, info, timeout);
    if (r == NsKTLPTPLib::KTLPTPErr_PTP_ACCESS_DENIED) {
        // Repeats at once, without a pause, and stops at the first success. Any error keeps the
        // loop going, and only the last one is converted, so errors in between cannot block the
        // session.
        for (int i = 0; i < kAccessDeniedRepeats && r != 0; ++i)
            r = lib->KTL_PTP_GetObjectInfo(session, handle, info, timeout);
    }
    return r == 0 ? 0 : Converted(session, r);
}

// progress is called at most twice, with 0 before the transfer and with the full size after it,
// and its return value is not used.
int CPTPCommand::GetObject(const void* session, unsigned int handle, unsigned int* size, unsigned char* buffer,
                           GetObjectProgress progress, unsigned int timeout)
{
    if (handle == 0 || size == nullptr || buffer == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    // Comes before the blocked check, so a session that is refused below still gets the starting
    // call but no closing one.
    if (progress != nullptr)
        progress(session, 0, *size, handle);
    if (IsBlocked(session))
        return NsSDK::SDKErr_TRANSPORT_3;
    CKTLPTPLib* lib = SessionLib();
    if (lib == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    int r = lib->KTL_PTP_GetObject(session, handle, buffer, size, timeout);
    if (r != 0)
        return Converted(session, r);
    // Reads *size again, so both numbers are the size as it stands after the transfer.
    if (progress != nullptr)
        progress(session, *size, *size, handle);
    return 0;
}

int CPTPCommand::GetThumb(const void* session, unsigned int handle, unsigned int* size, unsigned char* buffer,
                          unsigned int timeout)
{
    if (handle == 0 || size == nullptr || buffer == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    return RunOnSession(session, false,
                        [&](CKTLPTPLib& lib) { return lib.KTL_PTP_GetThumb(session, handle, buffer, size, timeout); });
}

int CPTPCommand::DeleteObject(const void* session, unsigned int handle, unsigned int timeout)
{
    if (handle == 0)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    return RunOnSession(session, true,
                        [&](CKTLPTPLib& lib) { return lib.KTL_PTP_DeleteObject(session, handle, timeout); });
}

int CPTPCommand::InitiateCapture(const void* session, unsigned int storageId, unsigned int format,
                                 unsigned int* objectHandle, unsigned int timeout)
{
    return RunOnSession(session, true, [&](CKTLPTPLib& lib) {
        return lib.KTL_PTP_InitiateCapture(session, storageId, format, objectHandle, timeout);
    });
}

int CPTPCommand::InitiateOpenCapture(const void* session, unsigned int storageId, unsigned int format,
                                     unsigned int timeout)
{
    return RunOnSession(session, true, [&](CKTLPTPLib& lib) {
        return lib.KTL_PTP_InitiateOpenCapture(session, storageId, format, timeout);
    });
}

int CPTPCommand::TerminateOpenCapture(const void* session, unsigned int timeout)
{
    return RunOnSession(session, true,
                        [&](CKTLPTPLib& lib) { return lib.KTL_PTP_TerminateOpenCapture(session, timeout); });
}

// Sorts a data type by how its value is passed: 1 for the integer types 1 to 6, 3 for text, 0 for
// a type that is refused.
int CPTPCommand::CheckDataType(KTL_PTP_DATA_TYPE type)
{
    int t = static_cast<int>(type);
    if (t >= 1 && t <= 6)
        return 1;
    return type == KTL_PTP_DATA_TYPE_STR ? 3 : 0;
}

// Unlike CheckDataType this accepts type 0, which is then handled as an integer. A descriptor
// query reports the real type back, so the caller need not know it beforehand.
int CPTPCommand::CheckDescDataType(KTL_PTP_DATA_TYPE type)
{
    int t = static_cast<int>(type);
    if (t >= 0 && t <= 6)
        return 1;
    return type == KTL_PTP_DATA_TYPE_STR ? 3 : 0;
}

// Here 0 means accepted, the reverse of the two type checks above. 0x300C and 0x3805 pass, 0x300D
// and 0x3806 give SDKErr_DATATYPE, and 0xFFFFFFFF passes as a value of its own.
int CPTPCommand::CheckFormatCode(unsigned int format)
{
    if (format >= 0x3000 && format <= 0x300C)
        return 0;
    if (format >= 0x3800 && format <= 0x3810 && format != 0x3806 && format != 0x380C)
        return 0;
    return format == 0xFFFFFFFF ? 0 : NsSDK::SDKErr_DATATYPE;
}

int CPTPCommand::SetDeviceProperty(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type,
                                   SET_DEVICE_PROP_DATA data, unsigned int timeout)
{
    int k = CheckDataType(type);
    if (k == 0)
        return NsSDK::SDKErr_DATATYPE;
    // Only text is passed by pointer when setting, so only text can be missing.
    if (k == 3 && KTLSetDataTextOf(data) == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    return RunOnSession(session, true, [&](CKTLPTPLib& lib) {
        return lib.KTL_PTP_SetDevicePropValue(session, code, type, data, timeout);
    });
}

int CPTPCommand::GetDeviceProperty(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type,
                                   GET_DEVICE_PROP_DATA data, unsigned int size, unsigned int timeout)
{
    int k = CheckDataType(type);
    if (k == 0)
        return NsSDK::SDKErr_DATATYPE;
    // Covers text; for the integer types a NULL address is refused by the library wrapper instead.
    if (k == 3 && KTLGetDataAddress(data) == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    return RunOnSession(session, true, [&](CKTLPTPLib& lib) {
        return lib.KTL_PTP_GetDevicePropValue(session, code, type, data, size, timeout);
    });
}

void CPTPCommand::PrepareDevicePropDescInt(_KTL_PTP_DEVICE_PROP_DESC_INT& desc, unsigned short code,
                                           KTL_PTP_DATA_TYPE type, unsigned int count, void* values)
{
    // Cleared so that a field the module does not fill reads as 0 instead of stack contents. The
    // platform pointer must be set.
    m_pPlatform->GetToolMemory()->MemClear(&desc, sizeof desc);
    desc.DevicePropertyCode = code;
    desc.DataType = type;
    desc.GetSet = KTL_PTP_PROP_READ_WRITE;
    desc.NumberOfValues = count;
    // Points straight at the caller's area, since GetDevicePropertyDesc makes no copy of listed
    // values afterwards. The cast takes its type from the field.
    desc.pValues = static_cast<std::remove_reference_t<decltype(desc.pValues)>>(values);
}

void CPTPCommand::PrepareDevicePropDescStr(_KTL_PTP_DEVICE_PROP_DESC_STR& desc, unsigned short code, unsigned int count,
                                           void* values)
{
    m_pPlatform->GetToolMemory()->MemClear(&desc, sizeof desc);
    desc.DevicePropertyCode = code;
    desc.DataType = KTL_PTP_DATA_TYPE_STR;
    desc.GetSet = KTL_PTP_PROP_READ_WRITE;
    desc.NumberOfValues = count;
    desc.pValues = static_cast<std::remove_reference_t<decltype(desc.pValues)>>(values);
}

// Asks for a property's type, access and allowed values. type goes in as the expected type and
// comes out as the reported one; *count goes in as the room in values and comes out as the number
// of entries. A range yields two entries, minimum and maximum, with the step stored separately. A
// property the camera does not support is a success with no entries.
int CPTPCommand::GetDevicePropertyDesc(const void* session, unsigned short code, KTL_PTP_DATA_TYPE& type,
                                       KTL_PTP_PROP_GET_SET& getSet, GET_DEVICE_PROP_DATA values, unsigned int* count,
                                       KTL_PTP_PROP_FORM_FLAG* form, void* step, unsigned int timeout)
{
    int k = CheckDescDataType(type);
    if (k == 0)
        return NsSDK::SDKErr_DATATYPE;
    if (form == nullptr || count == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    if (IsBlocked(session))
        return NsSDK::SDKErr_TRANSPORT_3;
    CKTLPTPLib* lib = SessionLib();
    if (lib == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    // Saved because *count is overwritten with the answer further down.
    const unsigned int room = *count;
    void* area = KTLGetDataAddress(values);

    std::uint32_t reportedType, reportedGetSet, formFlag, numberOfValues;
    int r;
    if (k == 1) {
        _KTL_PTP_DEVICE_PROP_DESC_INT desc;
        PrepareDevicePropDescInt(desc, code, type, room, area);
        r = lib->KTL_PTP_GetDevicePropDesc_Int(session, code, &desc, timeout);
        reportedType = desc.DataType;
        reportedGetSet = desc.GetSet;
        formFlag = desc.FormFlag;
        numberOfValues = desc.NumberOfValues;
        if (r == 0 && formFlag == KTL_PTP_PROP_FORM_RANGE) {
            // A range needs two entries. With less room the call ends here, before type, getSet,
            // form and count are written.
            if (room < 2)
                return NsSDK::SDKErr_UNKNOWNDEVICE;
            auto* v = static_cast<std::int32_t*>(area);
            // Each bound takes 32 bits whatever the integer type. A range of 0 to 100 in steps of
            // 5 gives v[0] = 0, v[1] = 100, step 5 and a count of 2.
            v[0] = static_cast<std::int32_t>(desc.MinimumValue);
            v[1] = static_cast<std::int32_t>(desc.MaximumValue);
            if (step != nullptr)
                *static_cast<std::int32_t*>(step) = static_cast<std::int32_t>(desc.StepSize);
        }
    } else {
        // Held on the heap and owned by the pointer, which also frees it on the early return for
        // too little room.
        const std::unique_ptr<_KTL_PTP_DEVICE_PROP_DESC_STR> desc(new _KTL_PTP_DEVICE_PROP_DESC_STR);
        PrepareDevicePropDescStr(*desc, code, room, area);
        r = lib->KTL_PTP_GetDevicePropDesc_Str(session, code, desc.get(), timeout);
        reportedType = desc->DataType;
        reportedGetSet = desc->GetSet;
        formFlag = desc->FormFlag;
        numberOfValues = desc->NumberOfValues;
        if (r == 0 && formFlag == KTL_PTP_PROP_FORM_RANGE) {
            if (room < 2)
                return NsSDK::SDKErr_UNKNOWNDEVICE;
            auto* v = static_cast<char*>(area);
            CToolMemory* mem = m_pPlatform->GetToolMemory();
            // Copies fixed entries of 256 bytes, so values must have room for 512 bytes and step,
            // if given, for 256.
            mem->MemCopy(v, desc->MinimumValue, kTextEntry);
            mem->MemCopy(v + kTextEntry, desc->MaximumValue, kTextEntry);
            if (step != nullptr)
                mem->MemCopy(step, desc->StepSize, kTextEntry);
        }
    }
    // Written before the errors below are sorted out, so after a type mismatch the caller can read
    // the reported type and ask again with it.
    type = static_cast<KTL_PTP_DATA_TYPE>(reportedType);
    getSet = static_cast<KTL_PTP_PROP_GET_SET>(reportedGetSet);
    // An unsupported property is let through here, so it neither becomes an error nor blocks the
    // session.
    if (r != 0 && r != NsKTLPTPLib::KTLPTPErr_PTP_DEVICEPROP_NOT_SUPPORTED)
        return Converted(session, r);
    // Returned without conversion, so a mismatch between expected and reported type does not block
    // the session.
    if ((k == 1 && reportedType == KTL_PTP_DATA_TYPE_STR) || (k == 3 && reportedType != KTL_PTP_DATA_TYPE_STR))
        return NsSDK::SDKErr_TRANSPORT_2;
    *form = static_cast<KTL_PTP_PROP_FORM_FLAG>(formFlag);
    if (r == NsKTLPTPLib::KTLPTPErr_PTP_DEVICEPROP_NOT_SUPPORTED) {
        *count = 0;
        return 0;
    }
    switch (formFlag) {
    // The camera may list more values than there is room for: 40 reported with room for 32 gives
    // 32.
    case KTL_PTP_PROP_FORM_ENUM: *count = numberOfValues < room ? numberOfValues : room; return 0;
    case KTL_PTP_PROP_FORM_RANGE: *count = 2; return 0;
    case KTL_PTP_PROP_FORM_NONE: *count = 0; return 0;
    // An unknown form leaves *count as the caller set it, although *form has already been written.
    default: return NsSDK::SDKErr_NOTFOUND;
    }
}

int CPTPCommand::VendorExtensionOperation(const void* session, unsigned short opcode, KTL_PTP_DATA_DIR dir,
                                          unsigned int* params, int paramCount, unsigned char* data, int* dataSize,
                                          unsigned short* responseCode, unsigned int* responseParams,
                                          int* responseParamCount, unsigned int timeout)
{
    return RunOnSession(session, true, [&](CKTLPTPLib& lib) {
        return lib.KTL_PTP_VendorExtensionOperation(session, opcode, dir, params, paramCount, data, dataSize,
                                                    responseCode, responseParams, responseParamCount, timeout);
    });
}
