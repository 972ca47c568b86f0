#pragma once
// A stoppable worker thread: a body started on a thread of its own, asked to stop through its std::stop_token, and
// joined. The body may wait a bounded time that a stop request ends at once (WaitForStop).
//
// The body may itself start the next run or destroy its owner (a listener of a run's end does either): a thread
// never joins itself. A run that starts the next one is kept and joined by a later call from another thread; a
// worker destroyed by its own run lets that thread go on alone (detached). What a thread does after its body
// returns needs only state it shares, never the Worker, so the Worker may be gone by then.
//
// Header-only: it is compiled into each binary that uses it and so needs no exported symbol. No thread_local: the
// bridge, which links this layer, is loaded with dlopen.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

class Worker {
public:
    using Body = std::function<void(std::stop_token)>;

    Worker() = default;
    // Asks the run to stop and joins every thread but the caller's own, which goes on alone.
    ~Worker()
    {
        Stop();
        std::lock_guard<std::mutex> hold(m_shared->lock);
        if (m_current.joinable())
            m_current.detach();
        for (std::jthread& thread : m_retired)
            thread.detach();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs body on a new thread with a stop token of its own, once the last run's thread is joined. That join
    // holds no lock of the Worker, but the caller must hold none that the last run still needs to end. Started by
    // the last run itself, that thread is kept for a later call from another thread to join.
    void Start(Body body)
    {
        Join();
        std::lock_guard<std::mutex> hold(m_shared->lock);
        // The caller's own thread, or one that a concurrent Start made meanwhile: joined later.
        if (m_current.joinable())
            m_retired.push_back(std::move(m_current));
        // Counted once it exists; its end waits for the lock held here, so it cannot be counted off first.
        m_current = std::jthread([shared = m_shared, body = std::move(body)](std::stop_token stop) {
            body(std::move(stop));
            std::lock_guard<std::mutex> ended(shared->lock);
            --shared->running;
            shared->changed.notify_all();
        });
        ++m_shared->running;
    }

    // The current run's stop request; nothing without one.
    void RequestStop()
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        m_current.request_stop();
    }
    // Whether the current run was asked to stop.
    bool StopRequested() const
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        return m_current.get_stop_token().stop_requested();
    }

    // Waits at most timeout for every started body to return, then joins their threads; true when none runs any
    // more. Not from a run's own thread, whose body has not returned.
    bool WaitForEnd(std::chrono::milliseconds timeout)
    {
        {
            std::unique_lock<std::mutex> hold(m_shared->lock);
            if (!m_shared->changed.wait_for(hold, std::max(timeout, std::chrono::milliseconds(0)),
                                            [this] { return m_shared->running == 0; }))
                return false;
        }
        Join();
        return true;
    }
    // Joins every thread but the caller's own.
    void Join()
    {
        std::vector<std::jthread> joinable;
        {
            std::lock_guard<std::mutex> hold(m_shared->lock);
            Take(joinable);
        }
        for (std::jthread& thread : joinable)
            thread.join();
    }
    void Stop()
    {
        RequestStop();
        Join();
    }

    // For a body: waits at most timeout; true when a stop was requested, before or during the wait.
    static bool WaitForStop(const std::stop_token& stop, std::chrono::milliseconds timeout)
    {
        std::mutex lock;
        std::condition_variable_any woken;
        std::unique_lock<std::mutex> hold(lock);
        woken.wait_for(hold, stop, timeout, [] { return false; });
        return stop.stop_requested();
    }

private:
    // What the threads share with the Worker and keep after it went.
    struct Shared {
        std::mutex lock;  // also the Worker's own, over m_current and m_retired
        std::condition_variable changed;
        int running = 0;  // bodies started and not returned
    };

    // The lock held: every thread but the caller's own, moved out to be joined without the lock.
    void Take(std::vector<std::jthread>& out)
    {
        const std::thread::id self = std::this_thread::get_id();
        if (m_current.joinable() && m_current.get_id() != self)
            out.push_back(std::move(m_current));
        for (auto it = m_retired.begin(); it != m_retired.end();) {
            if (it->get_id() != self) {
                out.push_back(std::move(*it));
                it = m_retired.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::jthread m_current;
    std::vector<std::jthread> m_retired;  // earlier runs that started the next one from their own thread
};

}  // namespace platform
