#pragma once
#include <condition_variable>
#include <mutex>

#include "Framework/Tool/CToolWaitPTPEvent.h"

// Waits measure monotonic time and end only when the expected code arrived, the wait was released or the
// time-out passed. On the main thread the wait keeps the main run loop turning in 5 ms slices.
class CToolWaitPTPEventForMac : public CToolWaitPTPEvent {
public:
    bool PrepareWaitPTPEvent(unsigned short code) override;
    int WaitPTPEvent(long timeoutMs) override;
    bool ReceivePTPEvent(unsigned short code) override;
    bool ReleasePTPEventWait() override;

private:
    unsigned short m_expected = 0;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    unsigned short m_received = 0;
    bool m_armed = false;
    bool m_arrived = false;
};
