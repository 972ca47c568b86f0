#pragma once
// The state of one open camera: the changed-property list with its threads, and the queue of new image objects
// under the image-object lock. The image commands read and empty the queue; the open, the polling passes and the
// refreshes fill it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "Framework/Common/CCommonAPI.h"
#include "Framework/Common/CHandleData.h"
#include "Framework/Common/KTLInterface.h"
#include "camera/Common/CCameraPropertyList.h"
#include "camera/Common/CDeferredUserEvents.h"

class CPTPCommand;
class CPlatformDependent;
class CToolWaitPTPEvent;
class CToolCriticalSection;

class CCameraHandleData : public CHandleData {
public:
    static constexpr unsigned int OBJECT_HANDLES_MAX = 768;
    static constexpr std::uint32_t ALL_STORAGES = 0xFFFFFFFF;
    static constexpr std::uint32_t HIGH_BIT = 0x80000000;
    enum : int { KIND_STILL = 7, KIND_SPECIAL = 4 };

    CCameraHandleData();
    ~CCameraHandleData() override;

    bool Initialize() override;
    void ReceivePTPEvent(unsigned short code, unsigned int* params, unsigned int count) override;
    // Event 7 to the user and the close of the camera on the close thread.
    void OnDeviceLost(CSDKAPI& instance) override;

    static CCameraHandleData* GetCameraHandleData(RSDK_HANDLE hCamera);

    // Creates a PTP event waiter for code into waiter and registers it in the camera's slot (the shooting or the
    // deletion waiter), where the changed-property passes find it. The waiter stays set on a later failure, for
    // the caller's cancel to delete.
    static NsSDK::SDKErr CreateRegisteredWaiter(CPlatformDependent* platform, RSDK_HANDLE hCamera, unsigned short code,
                                                CToolWaitPTPEvent* CHandleData::*slot, CToolWaitPTPEvent*& waiter);
    // Waits on such a waiter, with pass running the camera's changed-property passes on this thread until one
    // passes the event to the waiter, the camera is lost or timeoutMs has passed. The calling command waits
    // anyway, and a pass run from a thread of its own could call back into this camera and wait for the command.
    // Then events takes the callback that receives the passes' events, finish (when given) ends what the passes
    // started, and the waiter is unregistered and deleted.
    static NsSDK::SDKErr WaitRegisteredWaiter(CPlatformDependent* platform, RSDK_HANDLE hCamera,
                                              CToolWaitPTPEvent* CHandleData::*slot, CToolWaitPTPEvent*& waiter,
                                              long timeoutMs,
                                              const std::function<NsSDK::SDKErr(CCameraPropertyList&)>& pass,
                                              CDeferredUserEvents& events,
                                              const std::function<void(CCameraPropertyList&)>& finish = nullptr);
    // Unregisters the waiter when it is the one in the camera's slot, and deletes it.
    static NsSDK::SDKErr CancelRegisteredWaiter(RSDK_HANDLE hCamera, CToolWaitPTPEvent* CHandleData::*slot,
                                                CToolWaitPTPEvent*& waiter);

    NsSDK::SDKErr ImageObjEnterCriticalSection();
    NsSDK::SDKErr ImageObjLeaveCriticalSection();

    void SetUserCallback(RSDK_CALLBACK callback, unsigned long context);
    bool StartSDKCloseThread();
    NsSDK::SDKErr CheckPropList();
    void AddPropData(std::uint16_t code, int value);
    CCameraPropertyList& PropertyList() { return m_PropertyList; }

    // Queues every object already on the camera (no size check); used by the opens.
    NsSDK::SDKErr GetObjectHandles(CPTPCommand& ptp, RSDK_HANDLE hCamera);
    // Appends the camera's new objects to the still queue: *count their number, kinds their kinds in order.
    NsSDK::SDKErr AddImageObj(RSDK_HANDLE hCamera, int* count, std::vector<int>& kinds, bool checkSize);
    // The same without taking the image-object lock, for a pass that runs while a command holds it.
    NsSDK::SDKErr AddImageObjForDelObj(RSDK_HANDLE hCamera, int* count, std::vector<int>& kinds, bool checkSize);
    // The check of one object: false when it is not to be queued.
    static bool CheckImageObj(CPTPCommand& ptp, CCameraHandleData& data, std::uint32_t handle, std::vector<int>& kinds,
                              bool checkSize, _KTL_PTP_OBJECT_INFO& info);

    // The queues; callers hold the image-object lock.
    void ImageObjPushBack(std::uint32_t handle, int kind);
    void ImageObjPopFront();
    // Moves the head of the still queue to its end.
    void ImageObjMoveFrontToBack();
    void ClearImageObj();
    std::uint32_t GetTopImageObj() const;
    std::uint32_t GetTopThumbnailObj() const;
    std::uint32_t QueryImageObj(std::uint32_t index) const;
    std::uint32_t QueryThumbnailObj(std::uint32_t index) const;
    std::size_t GetImageObjQueSize() const { return m_StillObjQue.size(); }
    std::size_t GetThumbnailObjQueSize() const { return m_ThumbnailObjQue.size(); }
    std::size_t GetStillImageObjQueCount() const;
    // Takes the head out of the still queue and leaves its object on the camera: the refreshes of this session
    // do not queue it again (the next session meets it anew). For a picture the caller passes over, and for one
    // whose bytes arrived whole but whose deletion failed.
    void ImageObjLeaveOnCamera();
    bool IsLeftOnCamera(std::uint32_t handle) const;

    // Whether the camera may hold pictures that are not queued: a refresh or an information read failed, or a
    // picture had no size yet. The camera's new-object entry of its changed list is read only once, so while this
    // is set the image commands list the camera's objects again without waiting for it. A clean refresh clears it.
    bool MayHoldUnlistedObjects() const { return m_bUnlistedObjects.load(); }
    void NoteUnlistedObjects() { m_bUnlistedObjects = true; }

    // Transport errors after which the camera cannot be reached: the session is gone, refused or timed out.
    static bool IsLoss(int r);

private:
    NsSDK::SDKErr RefreshImageObj(RSDK_HANDLE hCamera, int* count, std::vector<int>& kinds, bool checkSize,
                                  bool takeLock);
    // CheckImageObj with the result of the information read (0 when there was none).
    static bool CheckImageObj(CPTPCommand& ptp, CCameraHandleData& data, std::uint32_t handle, std::vector<int>& kinds,
                              bool checkSize, _KTL_PTP_OBJECT_INFO& info, int& readResult);
    bool IsQueued(std::uint32_t handle) const;
    // Keeps only the left objects the camera still lists (the complete list of its objects).
    void ForgetObjectsGoneFromCamera(const unsigned int* listed, unsigned int count);

    CCameraPropertyList m_PropertyList;
    CToolCriticalSection* m_pImageObjLock = nullptr;
    std::vector<std::uint32_t> m_StillObjQue;
    std::vector<std::uint32_t> m_ThumbnailObjQue;
    std::vector<std::uint32_t> m_LeftOnCamera;  // under the image-object lock; only objects the camera lists
    std::atomic<bool> m_bUnlistedObjects{false};
};
