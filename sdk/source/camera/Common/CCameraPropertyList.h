#pragma once
// The changed-property list of one open camera: the camera's own list of changed properties (vendor property
// 0xD212) is read by polling passes, recorded here (one entry per property code, the latest change last) and
// drained by RSDK_GetChangedProperty. Also the user event callback, the polling thread that runs while a command
// waits for the camera, and the close thread of a camera that was lost.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "Framework/Common/KTLInterface.h"
#include "Framework/Common/SDKErr.h"
#include "sdk/RSDKTypes.h"

class CToolThread;
class CToolMemory;
class CToolCriticalSection;
class CToolWaitPTPEvent;

// One property of ResetCamera's list; type 0xFFFF means do not read.
struct PropList {
    std::uint16_t wPropCode;
    std::uint32_t dwDataType;
};

class CCameraPropertyList {
public:
    static constexpr std::uint16_t PROP_CHANGED_LIST = 0xD212;
    static constexpr std::uint16_t PROP_OBJECT_COUNTER = 0xD20E;
    static constexpr unsigned int PROP_LIST_BYTE_MAX_SIZE = 1202;
    static constexpr unsigned int POLLING_INTERVAL_MS = 600;
    static constexpr unsigned int DELETE_POLLING_INTERVAL_MS = 100;
    static constexpr unsigned int RESERVED_ENTRIES = 512;
    static constexpr std::uint16_t EVENT_OBJECT_ADDED = 0xC006;
    enum : long { EVENT_NEW_STILL = 1, EVENT_CHANGED = 2, EVENT_NEW_SPECIAL = 3, EVENT_LOST = 7 };

    CCameraPropertyList();
    virtual ~CCameraPropertyList();
    CCameraPropertyList(const CCameraPropertyList&) = delete;
    CCameraPropertyList& operator=(const CCameraPropertyList&) = delete;

    void SetUserEventCallback(RSDK_CALLBACK callback, unsigned long context);
    void UserCallback(RSDK_HANDLE hCamera, long code);
    RSDK_CALLBACK GetUserEventCallback() const { return m_pUserCallback.load(); }
    unsigned long GetUserEventContext() const { return m_dwUserParam.load(); }

    void CreateCriticalSection();
    NsSDK::SDKErr EnterCriticalSection();
    void LeaveCriticalSection();

    // The list itself; callers hold the list lock.
    void AddPropData(const PropData& data);
    void ModifyPropData(std::uint16_t code, int value, int ignored);
    static void DeletePropData(std::vector<PropData>& list, std::uint32_t index);
    std::vector<PropData>& GetPropDataList() { return m_PropDataList; }

    // One read of the camera's changed-property list.
    NsSDK::SDKErr GetPropList(RSDK_HANDLE hCamera, bool& newObject, bool& changed);
    // One polling pass for a shooting wait, and one for a deletion wait (which runs while the waiting command
    // holds the image-object lock).
    NsSDK::SDKErr CheckPropList(RSDK_HANDLE hCamera);
    NsSDK::SDKErr CheckPropListForDelObj(RSDK_HANDLE hCamera);
    // The deletion pass run by the waiting command itself: the user events are collected into events instead,
    // for the command to deliver once it has left the camera (a callback may call back into the SDK, or close
    // the camera).
    NsSDK::SDKErr CheckPropListForDelObj(RSDK_HANDLE hCamera, std::vector<long>& events);
    // The same for a shooting pass run by the waiting command itself.
    NsSDK::SDKErr CheckPropListForWait(RSDK_HANDLE hCamera, std::vector<long>& events);

    // Runs pass on the calling thread at the polling interval until a pass gives waiter its event (0), a pass
    // meets a lost camera (0: the wait is over), or timeoutMs has passed (SDKErr 26).
    NsSDK::SDKErr WaitWithPasses(CToolWaitPTPEvent& waiter, long timeoutMs, const std::function<NsSDK::SDKErr()>& pass);

    // The polling thread, one at a time for both kinds. A stop ends the thread and waits for it.
    bool StartCheckPropList(RSDK_HANDLE hCamera);
    bool StartCheckPropListForDelObj(RSDK_HANDLE hCamera);
    bool StopCheckPropList();
    bool StopCheckPropListForDelObj();
    bool IsPolling() const { return m_pThread != nullptr; }
    void SetPollingInterval(std::uint32_t ms) { m_dwInterval = ms; }
    std::uint32_t GetPollingInterval() const { return m_dwInterval; }

    // Starts the thread that closes the camera with the close command on its instance.
    bool StartSDKClose();
    // Waits for every close thread started so far (RSDK_Exit: no thread outlives the SDK).
    static void JoinSDKCloseThreads();

    NsSDK::SDKErr GetDevicePropInt(RSDK_HANDLE hCamera, std::uint16_t code, KTL_PTP_DATA_TYPE type, long* value);
    NsSDK::SDKErr ResetCamera(RSDK_HANDLE hCamera, const PropList* list, int count, PropData* out);
    long PropChangedNotify(RSDK_HANDLE hCamera, PropData* change, PropData** out);
    static void GetIntFrom2byte(CToolMemory* memory, const void* source, void* destination);
    static void GetIntFrom4byte(CToolMemory* memory, const void* source, void* destination);

    void SetCameraHandle(RSDK_HANDLE hCamera) { m_hCamera = hCamera; }
    RSDK_HANDLE GetCameraHandle() const { return m_hCamera; }
    bool IsStopped() const { return m_bStop.load(); }

private:
    using Pass = NsSDK::SDKErr (CCameraPropertyList::*)(RSDK_HANDLE);
    bool StartPolling(RSDK_HANDLE hCamera, Pass pass);
    bool StopPolling();
    NsSDK::SDKErr Check(RSDK_HANDLE hCamera, bool forDeletion, std::vector<long>* events);
    static unsigned int ThreadCheckPropList(void* arg);
    static unsigned int ThreadCheckPropListForDelObj(void* arg);
    unsigned int PollingLoop(Pass pass);
    static unsigned int ThreadSDKClose(void* arg);
    // Records one change, through the model module when the camera has one; its status.
    long RecordChange(RSDK_HANDLE hCamera, PropData change);

    // Written by the passes and the starts, read by the thread that meets a lost camera.
    std::atomic<RSDK_HANDLE> m_hCamera{nullptr};
    CToolThread* m_pThread = nullptr;
    std::uint32_t m_dwInterval = POLLING_INTERVAL_MS;
    std::atomic<RSDK_CALLBACK> m_pUserCallback{nullptr};
    std::atomic<unsigned long> m_dwUserParam{0};
    CToolCriticalSection* m_pLock = nullptr;
    std::vector<PropData> m_PropDataList;
    std::atomic<bool> m_bStop{false};
};
