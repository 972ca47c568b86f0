#pragma once

// Waits for one PTP event code, fed by whoever learns of the event.
class CToolWaitPTPEvent {
public:
    static constexpr long WAIT_INFINITE = 0xFFFFFFFF;
    static constexpr int WAIT_SIGNALLED = 0;
    static constexpr int WAIT_TIMEOUT = 2;

    virtual ~CToolWaitPTPEvent() = default;
    virtual bool PrepareWaitPTPEvent(unsigned short code) = 0;
    virtual int WaitPTPEvent(long timeoutMs) = 0;
    virtual bool ReceivePTPEvent(unsigned short code) = 0;
    virtual bool ReleasePTPEventWait() = 0;
};
