/*
 * Runs one callback at a steady pace on its own thread, which sleeps on a condition variable so
 * that a stop or a rate of 0 reaches it in mid-wait. start() takes effect once: a second call, or
 * one after stop(), does nothing. The callback must not call stop(), since the thread would then
 * join itself.
 */
#include "LiveViewStream.h"

#include <chrono>

namespace camsim {

LiveViewStream::~LiveViewStream() { stop(); }

void LiveViewStream::start(double framesPerSecond, std::function<void()> frame)
{
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable() || m_stopped)
        return;
    m_fps = framesPerSecond;
    m_frame = std::move(frame);
    m_thread = std::thread([this] { run(); });
}

void LiveViewStream::setFramesPerSecond(double framesPerSecond)
{
    {
        std::lock_guard lock(m_mutex);
        m_fps = framesPerSecond;
    }
    m_wake.notify_all();
}

double LiveViewStream::framesPerSecond() const
{
    std::lock_guard lock(m_mutex);
    return m_fps;
}

void LiveViewStream::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LiveViewStream::run()
{
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    std::unique_lock lock(m_mutex);
    while (!m_stopped) {
        if (m_fps <= 0) {
            m_wake.wait(lock, [this] { return m_stopped || m_fps > 0; });
            next = Clock::now();
            continue;
        }
        // Frames keep their pace from one to the next; one made late does not make the next ones come early.
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m_fps));
        // At 10 frames per second, a frame due at 0 ms that ends at 350 ms gives max(100, 250) =
        // 250: the next frame runs at once, and the backlog stays within one period.
        next = std::max(next + period, Clock::now() - period);
        if (m_wake.wait_until(lock, next, [this] { return m_stopped || m_fps <= 0; }))
            continue;
        // Unlocked so that the callback can itself read or change the rate without a deadlock.
        lock.unlock();
        m_frame();
        lock.lock();
    }
}

}  // namespace camsim
