#include "camera/Common/Command/CCommandShoot.h"

#include "Framework/CPlatformDependent.h"
#include "camera/Common/CCameraHandleData.h"

using NsSDK::SDKErr;

CCommandShoot::~CCommandShoot() { CancelWaitPTPEvent(); }

bool CCommandShoot::IsCommunicationLost(SDKErr e) { return CCameraHandleData::IsLoss(e); }

SDKErr CCommandShoot::PrepareWaitPTPEvent(unsigned short code)
{
    return CCameraHandleData::CreateRegisteredWaiter(m_pPlatformDependent, m_hCamera, code,
                                                     &CHandleData::m_pShootingWaiter, m_pWaitPTPEvent);
}

SDKErr CCommandShoot::WaitPTPEvent(long timeoutMs)
{
    // A pass that finds the camera gone (whatever the transport called it) ends the wait at once, and no pass can
    // outlive the waiter it feeds. The passes' events wait for the end of the command: a callback that closes the
    // camera here would delete the handle object this wait still uses.
    return CCameraHandleData::WaitRegisteredWaiter(
        m_pPlatformDependent, m_hCamera, &CHandleData::m_pShootingWaiter, m_pWaitPTPEvent, timeoutMs,
        [this](CCameraPropertyList& list) { return list.CheckPropListForWait(m_hCamera, m_Events.Events()); },
        m_Events);
}

SDKErr CCommandShoot::CancelWaitPTPEvent()
{
    return CCameraHandleData::CancelRegisteredWaiter(m_hCamera, &CHandleData::m_pShootingWaiter, m_pWaitPTPEvent);
}
