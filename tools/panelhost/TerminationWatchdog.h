#pragma once
// SIGTERM and SIGINT answered also when the main thread does not answer them. The application's termination
// handling only passes a signal on to the main loop, which then takes the orderly way out; a main thread held
// elsewhere would leave the signal unanswered for good. The watchdog's handler goes in front of that handling
// (and passes every signal on to it) and wakes a thread of its own: when the main thread has not answered within
// the grace time, that thread says so on standard error and ends the process with status 1.
//
// One per process, made and destroyed on the main thread.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class TerminationWatchdog {
public:
    explicit TerminationWatchdog(std::chrono::milliseconds grace);
    ~TerminationWatchdog();  // Uninstall
    TerminationWatchdog(const TerminationWatchdog&) = delete;
    TerminationWatchdog& operator=(const TerminationWatchdog&) = delete;

    // After the application's termination handler is set: false when the watchdog's pipe or thread cannot be
    // made (the signals then keep the application's handling alone).
    bool Install();
    // Before the application's termination handling is removed: the signals get that handling back alone.
    void Uninstall();
    // Main thread: the orderly way out has been taken (or the main loop has ended), so a signal is answered.
    void Answered();

private:
    void Run();

    const std::chrono::milliseconds m_grace;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_answered = false;
    bool m_stopping = false;
    int m_pipe[2] = {-1, -1};
    std::thread m_thread;
};
