#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "DispatchQueue.h"
#include "host/Dispatch.h"
#include "host/Log.h"

namespace host::dispatch {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kThreads = 4;

thread_local bool t_onPool = false;

// A small pool of threads started on first use. Delayed blocks wait in the same ordered queue as the others,
// keyed by the time they become due.
class GlobalQueue final : public Queue {
public:
    void async(Block block) override { submit(Clock::now(), std::move(block)); }

    void after(double delaySeconds, Block block) override
    {
        if (!(delaySeconds > 0))
            delaySeconds = 0;
        delaySeconds = std::min(delaySeconds, 1e7);
        submit(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delaySeconds)),
               std::move(block));
    }

    bool isCurrent() const override { return t_onPool; }

    void shutdown()
    {
        if (t_onPool) {
            host::log("dispatch: the global queue cannot be shut down from one of its own blocks");
            return;
        }
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            threads.swap(m_threads);
            m_changed.notify_all();
        }
        for (auto& t : threads)
            t.join();
        std::map<Key, Block> dropped;
        {
            std::lock_guard lock(m_mutex);
            m_stopping = false;
            // Delayed blocks that were not due yet are given up; blocks submitted during the shutdown start a
            // new pool.
            const Clock::time_point now = Clock::now();
            for (auto it = m_tasks.begin(); it != m_tasks.end();) {
                if (it->first.first > now) {
                    dropped.insert(m_tasks.extract(it++));
                } else {
                    ++it;
                }
            }
            if (!m_tasks.empty())
                startLocked();
        }
    }

private:
    using Key = std::pair<Clock::time_point, std::uint64_t>;

    void submit(Clock::time_point due, Block block)
    {
        std::lock_guard lock(m_mutex);
        m_tasks.emplace(Key{due, m_next++}, std::move(block));
        if (m_threads.empty() && !m_stopping)
            startLocked();
        m_changed.notify_one();
    }

    void startLocked()
    {
        for (int i = 0; i < kThreads; ++i)
            m_threads.emplace_back([this] { work(); });
    }

    void work()
    {
        t_onPool = true;
        std::unique_lock lock(m_mutex);
        for (;;) {
            const Clock::time_point now = Clock::now();
            const bool due = !m_tasks.empty() && m_tasks.begin()->first.first <= now;
            if (due) {
                Block block = std::move(m_tasks.begin()->second);
                m_tasks.erase(m_tasks.begin());
                // Another block may be waiting behind this one.
                if (!m_tasks.empty())
                    m_changed.notify_one();
                lock.unlock();
                if (block)
                    block();
                block = nullptr;
                lock.lock();
                continue;
            }
            if (m_stopping)
                return;
            if (m_tasks.empty()) {
                m_changed.wait(lock);
            } else {
                // A copy: the task may be taken by another thread while this one waits.
                const Clock::time_point next = m_tasks.begin()->first.first;
                m_changed.wait_until(lock, next);
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<Key, Block> m_tasks;
    std::uint64_t m_next = 0;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

GlobalQueue& pool()
{
    // Never destroyed: its threads may still run blocks while the process exits.
    static GlobalQueue* queue = new GlobalQueue();
    return *queue;
}

}  // namespace

Queue& globalQueue() { return pool(); }

void shutdownGlobalPool() { pool().shutdown(); }

}  // namespace host::dispatch
