#pragma once
#include <atomic>
#include <thread>

#include "Framework/Tool/CToolThread.h"

class CToolThreadForMac : public CToolThread {
public:
    ~CToolThreadForMac() override;
    bool CreateThread(ThreadProc fn, void* arg) override;
    // Asks the body to stop and joins it; false when no thread was started.
    bool TerminateThread() override;
    bool IsStopRequested() const override { return m_stop.load(); }

private:
    std::thread m_thread;
    void* m_arg = nullptr;
    ThreadProc m_fn = nullptr;
    std::atomic<bool> m_stop{false};
};
