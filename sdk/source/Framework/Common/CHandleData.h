#pragma once
// The base of a camera handle's object. RSDK_HANDLE points at it; the open command creates it and the close
// command deletes it.
#include <semaphore.h>

#include <cstdint>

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
    // instead of read.
    CHandleData();
    virtual ~CHandleData();
    CHandleData(const CHandleData&) = delete;
    CHandleData& operator=(const CHandleData&) = delete;
    virtual bool Initialize() { return true; }
    virtual void ReceivePTPEvent(unsigned short code, unsigned int* params, unsigned int count) = 0;
    // Called by the dispatch, inside the call that found the camera lost (SDKErr 31); the camera's handle
    // object tells its user and starts the close of the camera.
    virtual void OnDeviceLost(CSDKAPI& instance) {}

    // The live handle object of h; NULL for NULL or for a handle that is not (or no longer) live.
    static CHandleData* GetHandleData(RSDK_HANDLE h);
    RSDK_HANDLE AsHandle() { return reinterpret_cast<RSDK_HANDLE>(this); }

    void SetErrorNumber(int apiCode, int errorNumber) {
        m_iLastApiCode = apiCode;
        m_iLastErrorNumber = errorNumber;
    }
    void SetSDKErrorCode(int apiCode, NsSDK::SDKErr e) {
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
    std::int32_t m_iLastApiCode = 0;
    std::int32_t m_iLastErrorNumber = 0;
    NsSDK::SDKErr m_eLastSDKErr = NsSDK::SDKErr_OK;
    CModelDependentSDK* m_pModelDependentSDK = nullptr;  // owned; released by the close of the camera
};
