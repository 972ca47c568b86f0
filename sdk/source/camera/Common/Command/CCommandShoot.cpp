#include "camera/Common/Command/CCommandShoot.h"

#include "Framework/CPlatformDependent.h"
#include "camera/Common/CCameraHandleData.h"

using NsSDK::SDKErr;

CCommandShoot::~CCommandShoot() { CancelWaitPTPEvent(); }

bool CCommandShoot::IsCommunicationLost(SDKErr e) { return CCameraHandleData::IsLoss(e); }

SDKErr CCommandShoot::PrepareWaitPTPEvent(unsigned short code) {
    return CCameraHandleData::CreateRegisteredWaiter(m_pPlatformDependent, m_hCamera, code,
                                                     &CHandleData::m_pShootingWaiter, m_pWaitPTPEvent);
}

SDKErr CCommandShoot::WaitPTPEvent(long timeoutMs) {
    if (m_pPlatformDependent == nullptr || m_pWaitPTPEvent == nullptr)
        return NsSDK::SDKErr_SEQUENCE;
    CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(m_hCamera);
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    // The passes run on this thread, which waits anyway: a pass that finds the camera gone (whatever the
    // transport called it) ends the wait at once, and no pass can outlive the waiter it feeds.
    CCameraPropertyList& list = data->PropertyList();
    // The passes' events wait for the end of the command: a callback that closes the camera here would delete
    // the handle object this wait still uses.
    const SDKErr result = list.WaitWithPasses(*m_pWaitPTPEvent, timeoutMs,
                                              [&] { return list.CheckPropListForWait(m_hCamera, m_Events.Events()); });
    m_Events.TakeCallback(list);
    CancelWaitPTPEvent();
    return result;
}

SDKErr CCommandShoot::CancelWaitPTPEvent() {
    CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(m_hCamera);
    if (data != nullptr && m_pWaitPTPEvent != nullptr && data->m_pShootingWaiter == m_pWaitPTPEvent)
        data->m_pShootingWaiter = nullptr;
    delete m_pWaitPTPEvent;
    m_pWaitPTPEvent = nullptr;
    return data == nullptr ? NsSDK::SDKErr_NOHANDLE : NsSDK::SDKErr_OK;
}
