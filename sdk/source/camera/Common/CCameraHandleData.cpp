/*
 * Keeps the queue of image objects found on one camera and registers the event waiters of commands
 * that wait on it. A refresh lists the camera's objects, skips those already queued or left
 * behind, checks the others and appends what passes; the head can then be read, popped, moved to
 * the end or left on the camera. A mark remembers that something could not be taken, so that it is
 * looked for again. A waiter is created, waited on and cancelled in that order, and its slot is
 * emptied before it is deleted.
 */
#include "camera/Common/CCameraHandleData.h"

#include <algorithm>
#include <exception>

#include "Framework/CPlatformDependent.h"
#include "Framework/CSDKAPI.h"
#include "Framework/Common/CCommonAPI.h"
#include "Framework/Common/CPTPCommand.h"

using NsSDK::SDKErr;

CCameraHandleData::CCameraHandleData()
{
    // The close of a lost camera needs the handle even when no polling thread ever ran.
    m_PropertyList.SetCameraHandle(AsHandle());
}

CCameraHandleData::~CCameraHandleData()
{
    // The property list (a member) stops its polling thread before the lock goes: a late pass may still take it.
    m_PropertyList.StopCheckPropList();
    m_StillObjQue.clear();
    delete m_pImageObjLock;
    m_pImageObjLock = nullptr;
}

bool CCameraHandleData::Initialize()
{
    // The lock is made once: a second call returns false and keeps the first. Pool entry 0 must
    // exist by now, because its platform object creates the lock.
    if (m_pImageObjLock != nullptr)
        return false;
    CSDKAPI* first = CSDKAPI::GetInstanceOfIndex(0);
    if (first == nullptr || first->m_pPlatformDependent == nullptr)
        return false;
    m_pImageObjLock = first->m_pPlatformDependent->CreateToolCriticalSection();
    return m_pImageObjLock != nullptr;
}

void CCameraHandleData::ReceivePTPEvent(unsigned short, unsigned int*, unsigned int) {}

void CCameraHandleData::OnDeviceLost(CSDKAPI&)
{
    // The natural answer to the event is RSDK_Close, which deletes this object: after the callback only the
    // handle is used, and the SDK closes the camera itself only when the user did not.
    const RSDK_HANDLE hCamera = AsHandle();
    m_PropertyList.UserCallback(hCamera, CCameraPropertyList::EVENT_LOST);
    if (CCameraHandleData* data = GetCameraHandleData(hCamera))
        data->StartSDKCloseThread();
}

CCameraHandleData* CCameraHandleData::GetCameraHandleData(RSDK_HANDLE hCamera)
{
    // The cast reads the object: it runs while the handle is held live.
    CCameraHandleData* data = nullptr;
    CHandleData::WithHandleData(hCamera, [&](CHandleData& live) { data = dynamic_cast<CCameraHandleData*>(&live); });
    // Stays null when the handle's data is of another class.
    return data;
}

SDKErr CCameraHandleData::ImageObjEnterCriticalSection()
{
    // Before a successful Initialize there is no lock: entering fails, and leaving does nothing.
    if (m_pImageObjLock == nullptr)
        return NsSDK::SDKErr_UNKNOWNDEVICE;
    m_pImageObjLock->EnterCriticalSection();
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraHandleData::ImageObjLeaveCriticalSection()
{
    if (m_pImageObjLock != nullptr)
        m_pImageObjLock->LeaveCriticalSection();
    return NsSDK::SDKErr_OK;
}

void CCameraHandleData::SetUserCallback(RSDK_CALLBACK callback, unsigned long context)
{
    m_PropertyList.SetUserEventCallback(callback, context);
}

bool CCameraHandleData::StartSDKCloseThread() { return m_PropertyList.StartSDKClose(); }

SDKErr CCameraHandleData::CheckPropList() { return m_PropertyList.CheckPropList(AsHandle()); }

void CCameraHandleData::AddPropData(std::uint16_t code, int value)
{
    // The entry is added under the property list's own lock, not the image-object lock. When that
    // lock cannot be taken the value is dropped without a report.
    if (m_PropertyList.EnterCriticalSection() != NsSDK::SDKErr_OK)
        return;
    m_PropertyList.AddPropData(PropData{code, value, 0});
    m_PropertyList.LeaveCriticalSection();
}

SDKErr CCameraHandleData::GetObjectHandles(CPTPCommand&, RSDK_HANDLE hCamera)
{
    int count = 0;
    std::vector<int> kinds;
    // The refresh insists on a count, though it is not used here. With the size check off, an
    // object of size 0 is queued too.
    return AddImageObj(hCamera, &count, kinds, false);
}

SDKErr CCameraHandleData::AddImageObj(RSDK_HANDLE hCamera, int* count, std::vector<int>& kinds, bool checkSize)
{
    return RefreshImageObj(hCamera, count, kinds, checkSize, true);
}

SDKErr CCameraHandleData::AddImageObjForDelObj(RSDK_HANDLE hCamera, int* count, std::vector<int>& kinds, bool checkSize)
{
    return RefreshImageObj(hCamera, count, kinds, checkSize, false);
}

SDKErr CCameraHandleData::RefreshImageObj(RSDK_HANDLE hCamera, int* count, std::vector<int>& kinds, bool checkSize,
                                          bool takeLock)
{
    if (count != nullptr)
        *count = 0;
    // All the work is done on the object that hCamera leads to, which need not be this one.
    CCameraHandleData* data = GetCameraHandleData(hCamera);
    if (data == nullptr || count == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    CSDKAPI* instance = CSDKAPI::GetInstance(hCamera, true);
    if (instance == nullptr)
        return NsSDK::SDKErr_NOTFOUND;
    // The queue is changed below in either case, so with takeLock false the caller must hold the
    // lock already.
    if (takeLock)
        if (SDKErr e = data->ImageObjEnterCriticalSection())
            return e;
    SDKErr result = NsSDK::SDKErr_OK;
    try {
        std::vector<unsigned int> handles(OBJECT_HANDLES_MAX);
        unsigned int n = OBJECT_HANDLES_MAX;
        int r = instance->m_PTPCmd.GetObjectHandles(data->m_hSession, ALL_STORAGES, 0, handles.data(), &n,
                                                    CCommonAPI::DEFAULT_COMMAND_TIMEOUT);
        if (r != 0) {
            // The new-object entry that led here is read already: the objects must be looked for again.
            data->NoteUnlistedObjects();
            result = static_cast<SDKErr>(r);
        } else {
            // A pass over the whole list: what it cannot take sets the mark again.
            data->m_bUnlistedObjects = n > OBJECT_HANDLES_MAX;
            // With 800 objects on the camera the mark is set and 768 are looked at here; the other
            // 32 are left to a later refresh.
            n = std::min(n, OBJECT_HANDLES_MAX);
            // Only a list shorter than the buffer is sure to be complete. From a full one a left
            // object may merely be missing, and forgetting it would let a later refresh queue it
            // again.
            if (n < OBJECT_HANDLES_MAX)
                data->ForgetObjectsGoneFromCamera(handles.data(), n);
            _KTL_PTP_OBJECT_INFO info{};
            for (unsigned int i = 0; i < n; ++i) {
                const std::uint32_t handle = handles[i];
                // Handle 0 is the queue's "empty": queued, it would hide every object behind it.
                if (handle == 0 || data->IsQueued(handle) || data->IsLeftOnCamera(handle))
                    continue;
                int read = 0;
                // A failed information read returns true without adding a kind, so such an object
                // is queued only when the list already holds a kind.
                if (CheckImageObj(instance->m_PTPCmd, *data, handle, kinds, checkSize, info, read) && !kinds.empty()) {
                    data->ImageObjPushBack(handle, kinds.back());
                    ++*count;
                }
                // A camera that no longer answers would take the full time-out for every object that follows.
                if (IsLoss(read)) {
                    // Objects appended before the loss stay queued and counted, so *count can be
                    // above 0 beside an error.
                    result = static_cast<SDKErr>(read);
                    break;
                }
            }
        }
    } catch (SDKErr e) {
        // Both handlers turn the exception into a result, so that control still reaches the
        // unlocking below.
        result = e;
    } catch (const std::exception&) {
        result = NsSDK::SDKErr_NOTFOUND;
    }
    if (takeLock)
        data->ImageObjLeaveCriticalSection();
    return result;
}

bool CCameraHandleData::IsLoss(int r)
{
    return r == NsSDK::SDKErr_TRANSPORT_3 || r == NsSDK::SDKErr_TRANSPORT_4 || r == NsSDK::SDKErr_DEVICELOST ||
           r == NsSDK::SDKErr_TRANSPORT_FF;
}

bool CCameraHandleData::CheckImageObj(CPTPCommand& ptp, CCameraHandleData& data, std::uint32_t handle,
                                      std::vector<int>& kinds, bool checkSize, _KTL_PTP_OBJECT_INFO& info)
{
    // For callers that do not need to tell a lost camera from other failures; the refresh uses the
    // longer form.
    int read = 0;
    return CheckImageObj(ptp, data, handle, kinds, checkSize, info, read);
}

bool CCameraHandleData::CheckImageObj(CPTPCommand& ptp, CCameraHandleData& data, std::uint32_t handle,
                                      std::vector<int>& kinds, bool checkSize, _KTL_PTP_OBJECT_INFO& info,
                                      int& readResult)
{
    readResult = 0;
    if (handle == 0) {
        data.SetSDKErrorCode(data.m_iLastApiCode, NsSDK::SDKErr_UNKNOWNDEVICE);
        return true;
    }
    const int r = ptp.GetObjectInfo(data.m_hSession, handle, &info, CCommonAPI::DEFAULT_COMMAND_TIMEOUT);
    readResult = r;
    // A size of 0 is a picture the camera has not finished writing: it is left on the camera, unqueued, and
    // looked at again by the next refresh. Deleting it would lose the picture.
    if (r == 0 && checkSize && info.dwObjectCompressedSize == 0) {
        data.SetSDKErrorCode(data.m_iLastApiCode, NsSDK::SDKErr_UNKNOWNDEVICE);
        data.NoteUnlistedObjects();
        return false;
    }
    // A busy camera counts as success, because the kind comes from the handle and not from the
    // information: 0x80000001 gives KIND_SPECIAL, 0x00000001 KIND_STILL.
    if (r == 0 || r == NsSDK::SDKErr_PTP_BUSY) {
        kinds.push_back((handle & HIGH_BIT) != 0 ? KIND_SPECIAL : KIND_STILL);
        return true;
    }
    data.SetSDKErrorCode(data.m_iLastApiCode, static_cast<SDKErr>(r));
    // Queued or not (that depends on the objects before it), the object must be looked at again.
    data.NoteUnlistedObjects();
    return true;
}

bool CCameraHandleData::IsQueued(std::uint32_t handle) const
{
    return std::find(m_ThumbnailObjQue.begin(), m_ThumbnailObjQue.end(), handle) != m_ThumbnailObjQue.end() ||
           std::find(m_StillObjQue.begin(), m_StillObjQue.end(), handle) != m_StillObjQue.end();
}

// Objects of either kind go into the still queue and the kind is not stored; the handle's high bit
// tells them apart later.
void CCameraHandleData::ImageObjPushBack(std::uint32_t handle, int) { m_StillObjQue.push_back(handle); }

void CCameraHandleData::ImageObjPopFront()
{
    // One call drops the head of both queues. The checks matter because erasing from an empty
    // vector is undefined.
    if (!m_StillObjQue.empty())
        m_StillObjQue.erase(m_StillObjQue.begin());
    if (!m_ThumbnailObjQue.empty())
        m_ThumbnailObjQue.erase(m_ThumbnailObjQue.begin());
}

void CCameraHandleData::ImageObjLeaveOnCamera()
{
    const std::uint32_t head = GetTopImageObj();
    if (head == 0)
        return;
    // Popping alone would not do: the next refresh would find the handle neither queued nor left,
    // and queue it again.
    if (!IsLeftOnCamera(head))
        m_LeftOnCamera.push_back(head);
    ImageObjPopFront();
}

bool CCameraHandleData::IsLeftOnCamera(std::uint32_t handle) const
{
    return std::find(m_LeftOnCamera.begin(), m_LeftOnCamera.end(), handle) != m_LeftOnCamera.end();
}

void CCameraHandleData::ForgetObjectsGoneFromCamera(const unsigned int* listed, unsigned int count)
{
    // A handle that stayed here after its object was gone would hide a new object to which the
    // camera gave the same handle.
    std::erase_if(m_LeftOnCamera,
                  [&](std::uint32_t handle) { return std::find(listed, listed + count, handle) == listed + count; });
}

void CCameraHandleData::ImageObjMoveFrontToBack()
{
    // Turns A, B, C into B, C, A. An empty queue has no second position to rotate from, and a
    // single entry has nowhere to go.
    if (m_StillObjQue.size() > 1)
        std::rotate(m_StillObjQue.begin(), m_StillObjQue.begin() + 1, m_StillObjQue.end());
}

void CCameraHandleData::ClearImageObj()
{
    // The marks of left objects go as well, so a later refresh queues those the camera still
    // lists.
    m_StillObjQue.clear();
    m_ThumbnailObjQue.clear();
    m_LeftOnCamera.clear();
}

std::uint32_t CCameraHandleData::GetTopImageObj() const { return QueryImageObj(0); }
std::uint32_t CCameraHandleData::GetTopThumbnailObj() const { return QueryThumbnailObj(0); }

std::uint32_t CCameraHandleData::QueryImageObj(std::uint32_t index) const
{
    // An index past the end gives 0, so a caller can count up from 0 until 0 comes back.
    return index < m_StillObjQue.size() ? m_StillObjQue[index] : 0;
}

std::uint32_t CCameraHandleData::QueryThumbnailObj(std::uint32_t index) const
{
    return index < m_ThumbnailObjQue.size() ? m_ThumbnailObjQue[index] : 0;
}

std::size_t CCameraHandleData::GetStillImageObjQueCount() const
{
    // Can be less than GetImageObjQueSize: with 0x00000001, 0x00000002 and 0x80000003 queued it
    // gives 2, not 3.
    return static_cast<std::size_t>(
        std::count_if(m_StillObjQue.begin(), m_StillObjQue.end(), [](std::uint32_t h) { return (h & HIGH_BIT) == 0; }));
}

SDKErr CCameraHandleData::CreateRegisteredWaiter(CPlatformDependent* platform, RSDK_HANDLE hCamera, unsigned short code,
                                                 CToolWaitPTPEvent* CHandleData::*slot, CToolWaitPTPEvent*& waiter)
{
    // The waiter must come in null: one that is still set has not been cancelled, and overwriting
    // it would leak it.
    if (platform == nullptr || waiter != nullptr)
        return NsSDK::SDKErr_SEQUENCE;
    waiter = platform->CreateToolWaitPTPEvent();
    if (waiter == nullptr)
        return NsSDK::SDKErr_CREATEFAILED;
    // Armed before it goes into the slot, so that a pass finding it there does not offer the event
    // to a waiter that expects nothing yet.
    if (!waiter->PrepareWaitPTPEvent(code))
        return NsSDK::SDKErr_NOTFOUND;
    CCameraHandleData* data = GetCameraHandleData(hCamera);
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    data->*slot = waiter;
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraHandleData::WaitRegisteredWaiter(CPlatformDependent* platform, RSDK_HANDLE hCamera,
                                               CToolWaitPTPEvent* CHandleData::*slot, CToolWaitPTPEvent*& waiter,
                                               long timeoutMs, const std::function<SDKErr(CCameraPropertyList&)>& pass,
                                               CDeferredUserEvents& events,
                                               const std::function<void(CCameraPropertyList&)>& finish)
{
    // This return and the next one leave the waiter as it was, so the caller still has to cancel
    // it.
    if (platform == nullptr || waiter == nullptr)
        return NsSDK::SDKErr_SEQUENCE;
    CCameraHandleData* data = GetCameraHandleData(hCamera);
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    CCameraPropertyList& list = data->PropertyList();
    const SDKErr result = list.WaitWithPasses(*waiter, timeoutMs, [&] { return pass(list); });
    events.TakeCallback(list);
    if (finish)
        finish(list);
    // Done after a time-out or a loss too. The waiter is null afterwards, so a second wait gives
    // SDKErr_SEQUENCE; the cancel's own result is dropped in favour of the wait's.
    CancelRegisteredWaiter(hCamera, slot, waiter);
    return result;
}

SDKErr CCameraHandleData::CancelRegisteredWaiter(RSDK_HANDLE hCamera, CToolWaitPTPEvent* CHandleData::*slot,
                                                 CToolWaitPTPEvent*& waiter)
{
    CCameraHandleData* data = GetCameraHandleData(hCamera);
    // Emptied before the delete, so the slot never keeps a pointer to a deleted waiter. A
    // different waiter in the slot is left there.
    if (data != nullptr && waiter != nullptr && data->*slot == waiter)
        data->*slot = nullptr;
    // Deleted even when the camera is gone, since the caller owns it. With the pointer set to
    // null, a repeated cancel deletes nothing.
    delete waiter;
    waiter = nullptr;
    return data == nullptr ? NsSDK::SDKErr_NOHANDLE : NsSDK::SDKErr_OK;
}
