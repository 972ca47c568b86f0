#pragma once
// The base of a camera handle's object. RSDK_HANDLE points at it; the open command creates it and the close
// command deletes it.
#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Framework/Common/SDKErr.h"
#include "sdk/RSDKTypes.h"

class CToolWaitPTPEvent;
class CPlatformDependent;
class CModelDependentSDK;
class CSDKAPI;

class CHandleData {
public:
    // Every handle object is entered in a process-wide list of live handles for as long as it exists, so that a
    // handle the caller keeps after its camera was closed (by the caller or by the SDK after a loss) is refused
    // instead of read. The base destructor takes it out under the list's lock, before its memory goes: a
    // WithHandleData use in progress is waited for.
    CHandleData();
    virtual ~CHandleData();
    CHandleData(const CHandleData&) = delete;
    CHandleData& operator=(const CHandleData&) = delete;
    virtual bool Initialize() { return true; }
    virtual void ReceivePTPEvent(unsigned short code, unsigned int* params, unsigned int count) = 0;
    // Called by the dispatch, inside the call that found the camera lost (SDKErr 31); the camera's handle
    // object tells its user and starts the close of the camera.
    virtual void OnDeviceLost(CSDKAPI& instance) {}

    // The live handle object of h; NULL for NULL or for a handle that is not (or no longer) live. The object may
    // be deleted by a close once the list is left, so only code that the camera's close cannot overtake may keep
    // it: code inside the exclusion of the camera's instance (the close takes the same one) and the threads that
    // code starts and stops. Every other use goes through WithHandleData.
    static CHandleData* GetHandleData(RSDK_HANDLE h);
    // Runs use(object) for the live handle object of h while the list of live handles is held, so that a close on
    // another thread (the close thread of a lost camera) cannot delete the object meanwhile; false, with use not
    // run, for a handle that is not live. The use must be short and must not call into the SDK.
    template <class Use>
    static bool WithHandleData(RSDK_HANDLE h, Use&& use)
    {
        if (h == nullptr)
            return false;
        std::lock_guard<std::mutex> lock(LiveLock());
        CHandleData* data = FindLive(h);
        if (data == nullptr)
            return false;
        use(*data);
        return true;
    }
    RSDK_HANDLE AsHandle() { return reinterpret_cast<RSDK_HANDLE>(this); }

    // The recorded pair is read by RSDK_GetErrorNumber on any thread: it is written and read through
    // WithHandleData, so that the two halves go together.
    void SetErrorNumber(int apiCode, int errorNumber)
    {
        m_iLastApiCode = apiCode;
        m_iLastErrorNumber = errorNumber;
        ++m_nErrorsRecorded;
    }
    void SetSDKErrorCode(int apiCode, NsSDK::SDKErr e)
    {
        m_iLastApiCode = apiCode;
        m_eLastSDKErr = e;
    }
    void DisposeMutexHandle(CPlatformDependent* platform);

    static int PTP_EVENT_CallbackFunc(const void* session, unsigned short code, unsigned int* params,
                                      unsigned int count, unsigned int userParam);

    CToolWaitPTPEvent* m_pShootingWaiter = nullptr;
    CToolWaitPTPEvent* m_pSecondWaiter = nullptr;
    CToolWaitPTPEvent* m_pDeletionWaiter = nullptr;
    const void* m_hDevice = nullptr;
    sem_t* m_hSemaphore = nullptr;
    const void* m_hSession = nullptr;
    std::atomic<std::int32_t> m_iLastApiCode{0};
    std::atomic<std::int32_t> m_iLastErrorNumber{0};
    // Counts the recorded pairs, so that a call can tell whether it recorded one itself.
    std::atomic<std::uint32_t> m_nErrorsRecorded{0};
    std::atomic<NsSDK::SDKErr> m_eLastSDKErr{NsSDK::SDKErr_OK};
    // Shared with the calls in flight (CModelModuleUse); set and taken through the two members below, read only
    // within WithHandleData or by code the close cannot overtake.
    std::shared_ptr<CModelDependentSDK> m_pModelDependentSDK;
    void SetModelModule(std::shared_ptr<CModelDependentSDK> module);
    // Takes the module off the handle for the close: no call finds it afterwards, and a call that finds the handle
    // without it is told that the camera is closing.
    std::shared_ptr<CModelDependentSDK> TakeModelModule();
    // Whether the close took the module off; read within WithHandleData.
    bool IsModelModuleRetired() const { return m_bModelModuleRetired; }

private:
    bool m_bModelModuleRetired = false;
    static std::mutex& LiveLock();
    // The live object of h; the caller holds LiveLock.
    static CHandleData* FindLive(RSDK_HANDLE h);
};
