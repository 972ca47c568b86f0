/*
 * Runs delayed tasks on one thread, which sleeps until the earliest deadline and is woken by each
 * new task and by stop; the mutex guards all shared state.
 */
#include "Scheduler.h"

namespace camsim {

Scheduler::~Scheduler() { stop(); }

void Scheduler::after(std::chrono::milliseconds delay, std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    if (m_stopped)
        return;
    m_tasks.emplace(Clock::now() + delay, std::move(task));
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_all();
}

void Scheduler::stop()
{
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_tasks.clear();
        // Joined outside the lock, because run needs the mutex to see m_stopped and finish.
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void Scheduler::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopped) {
        if (m_tasks.empty()) {
            m_wake.wait(lock);
            continue;
        }
        auto first = m_tasks.begin();
        const Clock::time_point due = first->first;  // a copy: the task may go while the thread waits
        if (Clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue;
        }
        // Taken out of the map and run unlocked, so that a task can itself call after.
        std::function<void()> task = std::move(first->second);
        m_tasks.erase(first);
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace camsim
