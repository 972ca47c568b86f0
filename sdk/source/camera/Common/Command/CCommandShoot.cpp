#include "camera/Common/Command/CCommandShoot.h"

#include <algorithm>
#include <chrono>

#include "Framework/CPlatformDependent.h"
#include "camera/Common/CCameraHandleData.h"

using NsSDK::SDKErr;

CCommandShoot::~CCommandShoot() { CancelWaitPTPEvent(); }

bool CCommandShoot::IsCommunicationLost(SDKErr e) {
    return e == NsSDK::SDKErr_TRANSPORT_3 || e == NsSDK::SDKErr_TRANSPORT_4 || e == NsSDK::SDKErr_DEVICELOST ||
           e == NsSDK::SDKErr_TRANSPORT_FF;
}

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
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0L));
    CCameraPropertyList& list = data->PropertyList();
    SDKErr result = NsSDK::SDKErr_OK;
    for (;;) {
        if (IsCommunicationLost(list.CheckPropList(m_hCamera)))
            break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            result = NsSDK::SDKErr_TRANSPORT_4;
            break;
        }
        const long pause = std::min<long>(static_cast<long>(list.GetPollingInterval()), static_cast<long>(left));
        const int waited = m_pWaitPTPEvent->WaitPTPEvent(pause);
        if (waited == CToolWaitPTPEvent::WAIT_SIGNALLED)
            break;
        if (waited != CToolWaitPTPEvent::WAIT_TIMEOUT) {
            result = NsSDK::SDKErr_NOTFOUND;
            break;
        }
    }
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
