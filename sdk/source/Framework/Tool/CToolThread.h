#pragma once

// One worker thread. Threads stop cooperatively: TerminateThread asks the body to stop (IsStopRequested) and
// joins it; destroying the tool does the same, so no thread outlives its tool.
class CToolThread {
public:
    using ThreadProc = unsigned int (*)(void* arg);

    virtual ~CToolThread() = default;
    virtual bool CreateThread(ThreadProc fn, void* arg) = 0;
    virtual bool TerminateThread() = 0;
    virtual void Idle() {}
    virtual void Yield() {}
    // True once TerminateThread was called; long-running bodies check it between steps.
    virtual bool IsStopRequested() const = 0;
};
