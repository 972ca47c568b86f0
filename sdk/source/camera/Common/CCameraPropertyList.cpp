/*
 * Reads a camera's changed-property list over PTP, keeps the result in a locked list and turns
 * what a read shows into user events. One pass runs from Check through GetPropList and
 * RecordChange to AddPropData; PollingLoop repeats passes on a separate thread, while
 * WaitWithPasses runs them on the thread of the command that waits. A pass that loses the camera
 * reports it and sets the stop flag, which ends the polling. Closing such a camera is the work of
 * another thread, started by StartSDKClose and kept in a process-wide list until it is joined.
 */
#include "camera/Common/CCameraPropertyList.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "Framework/CPlatformDependent.h"
#include "Framework/CSDKAPI.h"
#include "Framework/Common/CPTPCommand.h"
#include "Framework/ModelDependent/CModelDependentSDK.h"
#include "Framework/ModelDependent/CModelModuleUse.h"
#include "Framework/Param/CParamForGetInt.h"
#include "camera/Common/CCameraHandleData.h"
#include "camera/Common/Command/CCameraCommandOpenClose.h"
#include "ptp/ByteReader.h"

using NsSDK::SDKErr;

namespace {

// Null means there is no instance yet or it has no platform layer; CreateCriticalSection then
// leaves the lock uncreated for a later try.
CPlatformDependent* firstPlatform()
{
    CSDKAPI* first = CSDKAPI::GetInstanceOfIndex(0);
    return first == nullptr ? nullptr : first->m_pPlatformDependent;
}

// A pass that meets these has lost the camera. Besides the transport's failure and time-out, its own number for a
// device that is gone: that one does not block the session, so the passes would otherwise meet it for ever.
bool isLoss(SDKErr e) { return CCameraHandleData::IsLoss(e); }

// The close threads of lost cameras, process-wide: each is joined once it has ended, and all of them by
// RSDK_Exit, so none outlives the SDK.
struct CloseThread {
    // Owned by hand: the unique_ptr in the list frees only the entry, so whoever removes an entry
    // deletes its thread first.
    CToolThread* thread = nullptr;
    RSDK_HANDLE hCamera = nullptr;
    std::atomic<bool> done{false};
};
// Guards g_closeThreads, both for the search for a running close and for the insertion of a new
// one.
std::mutex g_closeLock;
// Entries are held by pointer because each thread keeps the address of its own entry, which must
// not move when the vector grows or erases.
std::vector<std::unique_ptr<CloseThread>> g_closeThreads;

}  // namespace

CCameraPropertyList::CCameraPropertyList()
{
    m_PropDataList.reserve(RESERVED_ENTRIES);
    // This may leave m_pLock null when no platform exists yet; EnterCriticalSection tries again on
    // each call.
    CreateCriticalSection();
}

CCameraPropertyList::~CCameraPropertyList()
{
    // The polling thread works on this object and its lock, so it has to end before either is
    // destroyed.
    if (m_pThread != nullptr)
        StopCheckPropList();
    delete m_pLock;
}

void CCameraPropertyList::SetUserEventCallback(RSDK_CALLBACK callback, unsigned long context)
{
    m_pUserCallback = callback;
    m_dwUserParam = context;
}

void CCameraPropertyList::UserCallback(RSDK_HANDLE hCamera, long code)
{
    // The pointer is loaded once into a local: a stop that clears the registration between the
    // test and the call cannot turn it into a call through null.
    if (RSDK_CALLBACK callback = m_pUserCallback)
        callback(hCamera, code, m_dwUserParam);
}

void CCameraPropertyList::CreateCriticalSection()
{
    if (m_pLock != nullptr)
        return;
    if (CPlatformDependent* platform = firstPlatform())
        m_pLock = platform->CreateToolCriticalSection();
}

// Only SDKErr_OK means that the lock is held and must be left again. Without a platform to create
// the lock from, the caller gets SDKErr_UNKNOWNDEVICE and must not touch the list.
SDKErr CCameraPropertyList::EnterCriticalSection()
{
    CreateCriticalSection();
    if (m_pLock == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    m_pLock->EnterCriticalSection();
    return NsSDK::SDKErr_OK;
}

void CCameraPropertyList::LeaveCriticalSection()
{
    if (m_pLock != nullptr)
        m_pLock->LeaveCriticalSection();
}

// Erasing and appending, rather than overwriting in place, keeps one entry per code and puts the
// latest change last: codes A=1, B=2 followed by a change A=5 become B=2, A=5. The argument must
// not refer to an element of the list, since the erase comes before the copy.
void CCameraPropertyList::AddPropData(const PropData& data)
{
    auto same = std::find_if(m_PropDataList.begin(), m_PropDataList.end(),
                             [&](const PropData& p) { return p.wPropCode == data.wPropCode; });
    if (same != m_PropDataList.end())
        m_PropDataList.erase(same);
    m_PropDataList.push_back(data);
}

// Takes the lock itself, unlike AddPropData. Only a code that is already listed is updated, and it
// moves to the end; an unlisted code is not added.
void CCameraPropertyList::ModifyPropData(std::uint16_t code, int value, int)
{
    if (EnterCriticalSection() != NsSDK::SDKErr_OK)
        return;
    if (std::any_of(m_PropDataList.begin(), m_PropDataList.end(),
                    [&](const PropData& p) { return p.wPropCode == code; }))
        AddPropData(PropData{code, value, 0});
    LeaveCriticalSection();
}

// An index past the end is ignored. After an erase the later entries move down by one, so a caller
// looping by index must not advance.
void CCameraPropertyList::DeletePropData(std::vector<PropData>& list, std::uint32_t index)
{
    if (index < list.size())
        list.erase(list.begin() + index);
}

// Expects the list lock to be held. A nonzero status from the module makes GetPropList stop
// reading further entries.
long CCameraPropertyList::RecordChange(RSDK_HANDLE hCamera, PropData change)
{
    const CModelModuleUse module(hCamera);
    if (!module) {
        AddPropData(change);
        return 0;
    }
    PropData* replaced = nullptr;
    const long status = module->PropChangedNotify(hCamera, &change, &replaced);
    // A null list means that the module has nothing to substitute, so the change is recorded as
    // the camera sent it.
    if (replaced == nullptr) {
        AddPropData(change);
        return status;
    }
    // The module's list ends at its first entry of code 0; it may replace or suppress the change.
    for (const PropData* p = replaced; p->wPropCode != 0; ++p)
        AddPropData(*p);
    // The same pointer goes back to the module with neither handle nor change, so the entries must
    // all have been copied before this call.
    module->PropChangedNotify(nullptr, nullptr, &replaced);
    return status;
}

// Both flags are reset before anything can fail, so Check may read them whatever the result. The
// lock is held across the whole exchange with the camera, and anyone draining the list waits that
// long.
SDKErr CCameraPropertyList::GetPropList(RSDK_HANDLE hCamera, bool& newObject, bool& changed)
{
    m_hCamera = hCamera;
    newObject = false;
    changed = false;
    if (SDKErr e = EnterCriticalSection())
        return e;
    SDKErr result = NsSDK::SDKErr_OK;
    CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(hCamera);
    CSDKAPI* instance = CSDKAPI::GetInstance(hCamera, true);
    if (data == nullptr) {
        result = NsSDK::SDKErr_NOHANDLE;
    } else if (instance == nullptr) {
        result = NsSDK::SDKErr_NOTFOUND;
    } else if (instance->m_pPlatformDependent == nullptr) {
        result = NsSDK::SDKErr_SEQUENCE;
    } else {
        // The answer is a 2-byte count and then 6 bytes per entry (2 for the code, 4 for the
        // value), so 1202 bytes hold 200 entries.
        std::uint8_t buffer[PROP_LIST_BYTE_MAX_SIZE] = {};
        unsigned int params[1] = {PROP_CHANGED_LIST};
        int size = PROP_LIST_BYTE_MAX_SIZE;
        unsigned short response = 0;
        unsigned int responseParams[3] = {};
        int responseCount = 0;
        int r = instance->m_PTPCmd.VendorExtensionOperation(data->m_hSession, 0x1015, KTL_PTP_DATA_DIR_IN, params, 1,
                                                            buffer, &size, &response, responseParams, &responseCount,
                                                            CCommonAPI::DEFAULT_COMMAND_TIMEOUT);
        if (r != 0) {
            result = static_cast<SDKErr>(r);
        } else if (size <= 0) {
            result = NsSDK::SDKErr_UNKNOWNDEVICE;
        } else {
            // The size comes back from the transfer; limiting it to the buffer keeps the reader
            // inside the array.
            ptp::ByteReader reader(buffer, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof buffer));
            const std::uint16_t count = reader.u16();
            changed = count >= 1;
            for (std::uint16_t i = 0; i < count; ++i) {
                PropData change{};
                change.wPropCode = reader.u16();
                // The 32 bits are taken as signed: 0xFFFFFFFF is recorded as -1.
                change.lValue = static_cast<std::int32_t>(reader.u32());
                if (!reader.ok())
                    break;  // the camera listed more entries than it sent
                // Noted before the module sees the change, so a module that suppresses this entry
                // does not hide the new image from Check.
                if (change.wPropCode == PROP_OBJECT_COUNTER)
                    newObject = true;
                // Entries recorded before the failing one stay in the list, and the loop is left
                // by break so that the lock is still released below.
                if (long status = RecordChange(hCamera, change)) {
                    result = static_cast<SDKErr>(status);
                    break;
                }
            }
        }
    }
    LeaveCriticalSection();
    return result;
}

// The list lock is free again before any event is reported, so a callback may use the list. With
// events given, the codes are collected for the caller; with null they go straight to the user
// callback on this thread.
SDKErr CCameraPropertyList::Check(RSDK_HANDLE hCamera, bool forDeletion, std::vector<long>* events)
{
    auto report = [&](RSDK_HANDLE h, long code) {
        if (events != nullptr)
            events->push_back(code);
        else
            UserCallback(h, code);
    };
    CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(hCamera);
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    CToolWaitPTPEvent* waiter = forDeletion ? data->m_pDeletionWaiter : data->m_pShootingWaiter;
    bool newObject = false, changed = false;
    SDKErr result = GetPropList(hCamera, newObject, changed);
    int count = 0;
    std::vector<int> kinds;
    // Images are fetched only when the object counter was among the changes, and the result of
    // that fetch replaces the result of the read.
    if (!isLoss(result) && newObject) {
        result = forDeletion ? data->AddImageObjForDelObj(hCamera, &count, kinds, true)
                             : data->AddImageObj(hCamera, &count, kinds, true);
        // Signalled after the fetch, so that a command woken by it does not run ahead of the new
        // image objects.
        if (waiter != nullptr)
            waiter->ReceivePTPEvent(EVENT_OBJECT_ADDED);
    }
    // Tested after the fetch as well, since the camera can be lost there too. The waiter is
    // released so that a blocked command need not sit out its time-out, and the stop flag ends
    // PollingLoop.
    if (isLoss(result)) {
        if (waiter != nullptr)
            waiter->ReleasePTPEventWait();
        report(m_hCamera, EVENT_LOST);
        m_bStop = true;
        return result;
    }
    // A deletion pass without a new object reports no event; the changes it read are in the list
    // all the same.
    if (forDeletion && !newObject)
        return result;
    if (changed)
        report(hCamera, EVENT_CHANGED);
    // Bounded by both the count and the kinds delivered: 3 kinds with a count of 2 give 2 events,
    // and a negative count gives none.
    const std::size_t reported = std::min(kinds.size(), static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t i = 0; i < reported; ++i)
        report(hCamera, kinds[i] == CCameraHandleData::KIND_SPECIAL ? EVENT_NEW_SPECIAL : EVENT_NEW_STILL);
    return result;
}

// Has the signature of Pass, so that PollingLoop can call it through a member pointer.
SDKErr CCameraPropertyList::CheckPropList(RSDK_HANDLE hCamera) { return Check(hCamera, false, nullptr); }

SDKErr CCameraPropertyList::CheckPropListForDelObj(RSDK_HANDLE hCamera) { return Check(hCamera, true, nullptr); }

SDKErr CCameraPropertyList::CheckPropListForWait(RSDK_HANDLE hCamera, std::vector<long>& events)
{
    return Check(hCamera, false, &events);
}

SDKErr CCameraPropertyList::CheckPropListForDelObj(RSDK_HANDLE hCamera, std::vector<long>& events)
{
    return Check(hCamera, true, &events);
}

// A pass comes before each wait, so even a time-out of 0 gets one. With 1500 ms, the 600 ms
// interval and passes that take no time, the pauses are 600, 600 and 300, and a fourth pass runs
// at the deadline before the time-out is returned. SDKErr_OK also stands for a lost camera, so it
// alone does not prove that the event came.
SDKErr CCameraPropertyList::WaitWithPasses(CToolWaitPTPEvent& waiter, long timeoutMs,
                                           const std::function<SDKErr()>& pass)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0L));
    for (;;) {
        if (isLoss(pass()))
            return NsSDK::SDKErr_OK;
        // Rounded up, so that a remaining fraction of a millisecond still counts as 1 and the wait
        // does not end before its deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return NsSDK::SDKErr_TRANSPORT_4;
        const long pause = std::min<long>(static_cast<long>(m_dwInterval), static_cast<long>(left));
        const int waited = waiter.WaitPTPEvent(pause);
        if (waited == CToolWaitPTPEvent::WAIT_SIGNALLED)
            return NsSDK::SDKErr_OK;
        // Neither signalled nor timed out: the wait itself failed, and repeating it could spin
        // without pausing.
        if (waited != CToolWaitPTPEvent::WAIT_TIMEOUT)
            return NsSDK::SDKErr_NOTFOUND;
    }
}

unsigned int CCameraPropertyList::PollingLoop(Pass pass)
{
    CSDKAPI* instance = CSDKAPI::GetInstance(m_hCamera, true);
    if (CCameraHandleData::GetCameraHandleData(m_hCamera) == nullptr || instance == nullptr ||
        instance->m_pPlatformDependent == nullptr)
        return 0;
    CToolUtility* utility = instance->m_pPlatformDependent->GetToolUtility();
    constexpr unsigned int kStep = 10;
    // The flag is set by StopPolling from outside and by Check when the camera is lost.
    while (!m_bStop) {
        if (isLoss((this->*pass)(m_hCamera)))
            break;
        // The pause between passes, in short steps so that a stop ends it at once.
        for (unsigned int waited = 0; waited < m_dwInterval && !m_bStop; waited += kStep)
            utility->WaitSub(kStep);
    }
    return 0;
}

unsigned int CCameraPropertyList::ThreadCheckPropList(void* arg)
{
    auto* list = static_cast<CCameraPropertyList*>(arg);
    return list->PollingLoop(&CCameraPropertyList::CheckPropList);
}

unsigned int CCameraPropertyList::ThreadCheckPropListForDelObj(void* arg)
{
    auto* list = static_cast<CCameraPropertyList*>(arg);
    return list->PollingLoop(&CCameraPropertyList::CheckPropListForDelObj);
}

bool CCameraPropertyList::StartPolling(RSDK_HANDLE hCamera, Pass pass)
{
    if (m_pThread != nullptr)
        return false;  // one polling thread at a time; the running one is left as it is
    // Cleared before the thread exists: an earlier stop or loss left it true, and PollingLoop
    // would end without a single pass. The handle is stored first for the same reason, as the loop
    // reads it at once.
    m_bStop = false;
    m_hCamera = hCamera;
    CSDKAPI* instance = CSDKAPI::GetInstance(hCamera, true);
    if (instance == nullptr || instance->m_pPlatformDependent == nullptr)
        return false;
    m_pThread = instance->m_pPlatformDependent->CreateToolThread();
    if (m_pThread == nullptr)
        return false;
    // The thread needs a plain function, so the member pointer selects one of two static entries.
    // Anything other than CheckPropList runs the deletion pass; a further kind of pass would need
    // its own entry here.
    const auto body = pass == &CCameraPropertyList::CheckPropList ? &ThreadCheckPropList
                                                                  : &ThreadCheckPropListForDelObj;
    if (!m_pThread->CreateThread(body, this)) {
        delete m_pThread;
        // Back to null, so that IsPolling is false and a later start can try again.
        m_pThread = nullptr;
        return false;
    }
    return true;
}

bool CCameraPropertyList::StartCheckPropList(RSDK_HANDLE hCamera)
{
    return StartPolling(hCamera, &CCameraPropertyList::CheckPropList);
}

bool CCameraPropertyList::StartCheckPropListForDelObj(RSDK_HANDLE hCamera)
{
    return StartPolling(hCamera, &CCameraPropertyList::CheckPropListForDelObj);
}

bool CCameraPropertyList::StopPolling()
{
    // The thread is told to stop and waited for, so that no pass outlives the stop (and the waiter it feeds).
    m_bStop = true;
    if (m_pThread != nullptr) {
        m_pThread->TerminateThread();
        delete m_pThread;
        m_pThread = nullptr;
    }
    // Cleared after the thread has ended, so its last pass can still deliver. Later passes report
    // nothing through the callback until SetUserEventCallback is called again.
    m_pUserCallback = nullptr;
    m_dwUserParam = 0;
    return true;
}

// Both kinds share m_pThread, so either stop ends whichever polling runs.
bool CCameraPropertyList::StopCheckPropList() { return StopPolling(); }

bool CCameraPropertyList::StopCheckPropListForDelObj() { return StopPolling(); }

// Works from its own entry and not from a CCameraPropertyList, so the close does not depend on
// such an object staying alive. The handle is detached from the instance only when the close
// command returned 0.
unsigned int CCameraPropertyList::ThreadSDKClose(void* arg)
{
    auto* entry = static_cast<CloseThread*>(arg);
    RSDK_HANDLE hCamera = entry->hCamera;
    CSDKAPI* instance = CSDKAPI::GetBoundInstance(hCamera);
    if (instance != nullptr) {
        CCommandOpenClose::QuiesceModelModule(hCamera);
        CCameraCommandOpenClose close(CCameraCommandOpenClose::API_CLOSE, hCamera);
        if (instance->API_CommandExec(close) == 0)
            CSDKAPI::DetachHandle(instance);
    }
    // The last use of the entry: once this is true, StartSDKClose may delete the thread and the
    // entry.
    entry->done = true;
    return 0;
}

// True means that a close is under way, whether started by this call or an earlier one.
bool CCameraPropertyList::StartSDKClose()
{
    if (m_hCamera == nullptr)
        return false;
    CSDKAPI* instance = CSDKAPI::GetInstance(m_hCamera, true);
    if (instance == nullptr || instance->m_pPlatformDependent == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(g_closeLock);
    // Threads that have ended are joined now; a close already on its way for this camera is not repeated (a
    // second caller that met the loss meanwhile would otherwise wait here for the close that waits for it).
    for (auto it = g_closeThreads.begin(); it != g_closeThreads.end();) {
        if ((*it)->done) {
            delete (*it)->thread;
            it = g_closeThreads.erase(it);
        } else if ((*it)->hCamera == m_hCamera) {
            return true;
        } else {
            ++it;
        }
    }
    auto entry = std::make_unique<CloseThread>();
    entry->hCamera = m_hCamera;
    entry->thread = instance->m_pPlatformDependent->CreateToolThread();
    if (entry->thread == nullptr)
        return false;
    // The thread starts before its entry is in the list; moving the unique_ptr later leaves the
    // entry's address unchanged. If the start fails, the entry frees itself but the thread object
    // does not.
    if (!entry->thread->CreateThread(&ThreadSDKClose, entry.get())) {
        delete entry->thread;
        return false;
    }
    g_closeThreads.push_back(std::move(entry));
    return true;
}

void CCameraPropertyList::JoinSDKCloseThreads()
{
    // The list is swapped out under the lock and joined without it, because joining can last as
    // long as the closes do and would block StartSDKClose meanwhile. The entries are freed at the
    // end of the function, after all the joins.
    std::vector<std::unique_ptr<CloseThread>> threads;
    {
        std::lock_guard<std::mutex> lock(g_closeLock);
        threads.swap(g_closeThreads);
    }
    for (auto& entry : threads)
        delete entry->thread;  // joins
}

SDKErr CCameraPropertyList::GetDevicePropInt(RSDK_HANDLE hCamera, std::uint16_t code, KTL_PTP_DATA_TYPE type,
                                             long* value)
{
    CParamForGetInt param(0, hCamera, code, type);
    param.GetApiParam(value);
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    return param.GetParamFunc();
}

// Reads each listed property and puts it into out or, when out is null, into the changed-property
// list. A failure other than the two skipped codes ends the loop, and what was stored before it
// remains.
SDKErr CCameraPropertyList::ResetCamera(RSDK_HANDLE hCamera, const PropList* list, int count, PropData* out)
{
    SDKErr status = NsSDK::SDKErr_OK;
    int written = 0;
    for (int i = 0; list != nullptr && i < count; ++i) {
        long value = 0;
        // String properties are not read; they are stored with the value 0.
        if (list[i].dwDataType != KTL_PTP_DATA_TYPE_STR) {
            status = GetDevicePropInt(hCamera, list[i].wPropCode, static_cast<KTL_PTP_DATA_TYPE>(list[i].dwDataType),
                                      &value);
            if (status == NsSDK::SDKErr_PTP_BUSY || status == NsSDK::SDKErr_PTP_DEVICEPROP_NOTSUPPORTED)
                continue;
            if (status != NsSDK::SDKErr_OK)
                return status;
        }
        const PropData entry{list[i].wPropCode, static_cast<std::int32_t>(value), 0};
        if (out != nullptr) {
            // Has its own index, so skipped properties leave no gap: if the second of three is
            // busy, out[0] and out[1] are filled and out[2] is not touched.
            out[written++] = entry;
        } else if (EnterCriticalSection() == NsSDK::SDKErr_OK) {
            AddPropData(entry);
            LeaveCriticalSection();
        }
    }
    return status;
}

// Keeps to the convention RecordChange relies on: a null list and status 0 mean that the change is
// recorded unaltered.
long CCameraPropertyList::PropChangedNotify(RSDK_HANDLE, PropData*, PropData** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

// Copies the bytes in their stored order and leaves the rest of a wider destination as it was, so
// the caller has to clear that first.
void CCameraPropertyList::GetIntFrom2byte(CToolMemory* memory, const void* source, void* destination)
{
    memory->MemCopy(destination, source, 2);
}

void CCameraPropertyList::GetIntFrom4byte(CToolMemory* memory, const void* source, void* destination)
{
    memory->MemCopy(destination, source, 4);
}
