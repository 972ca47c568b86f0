#pragma once
// What the camera does some time after a request (autofocus, a white-balance measurement, a firmware update, a
// RAW development, powering off): tasks run in deadline order on one thread of their own, started with the first
// task so that a camera nobody drives costs no thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace camsim {

class Scheduler {
public:
    using Clock = std::chrono::steady_clock;

    ~Scheduler();  // stops
    // Runs task once the delay has passed (on the scheduler's thread, never inline).
    void after(std::chrono::milliseconds delay, std::function<void()> task);
    // Drops the tasks not yet run and ends the thread; a task running now completes first. Later tasks are
    // refused.
    void stop();

private:
    void run();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::multimap<Clock::time_point, std::function<void()>> m_tasks;
    bool m_stopped = false;
    std::thread m_thread;
};

}  // namespace camsim
