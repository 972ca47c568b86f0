#pragma once
// The base of the shooting commands: a PTP event waiter that the camera's changed-property passes feed while a
// command waits for the camera to finish.
#include "Framework/Command/CCommand.h"
#include "camera/Common/CDeferredUserEvents.h"

class CToolWaitPTPEvent;

class CCommandShoot : public CCommand {
public:
    CCommandShoot(int apiCode, RSDK_HANDLE hCamera) : CCommand(apiCode, hCamera) {}
    ~CCommandShoot() override;

    // Errors after which the camera cannot be reached any more: no wait on it goes on.
    static bool IsCommunicationLost(NsSDK::SDKErr e);
    // Gives the user callback the events of the command's waits; called by the export once the command has run
    // and left the camera's exclusion.
    void DeliverEvents() { m_Events.Deliver(m_hCamera); }

protected:
    // Creates the waiter for one event code and registers it as the shooting waiter of the handle data.
    NsSDK::SDKErr PrepareWaitPTPEvent(unsigned short code);
    // Runs the camera's changed-property passes at the polling interval until a pass passes the event to the
    // waiter, the camera is lost (the wait then ends with 0), or timeoutMs has passed (SDKErr 26). The waiter is
    // deleted and unregistered in every case. The passes' user events are kept for DeliverEvents.
    NsSDK::SDKErr WaitPTPEvent(long timeoutMs);
    NsSDK::SDKErr CancelWaitPTPEvent();

    CToolWaitPTPEvent* m_pWaitPTPEvent = nullptr;
    CDeferredUserEvents m_Events;
};
