#include <algorithm>
#include <cmath>

#include "RunLoopCore.h"
#include "host/RunLoop.h"

namespace host {

using detail::Clock;
using detail::LoopCore;
using detail::TimerSlot;

struct Timer::State {
    std::shared_ptr<TimerSlot> slot = std::make_shared<TimerSlot>();
};

std::shared_ptr<Timer> Timer::schedule(RunLoop& loop, double intervalSeconds, bool repeats, std::function<void()> block)
{
    // As with the platform's timers, a repeating timer fires at most every 0.1 ms.
    if (!(intervalSeconds >= 0))
        intervalSeconds = 0;
    intervalSeconds = std::min(intervalSeconds, 1e7);
    if (repeats)
        intervalSeconds = std::max(intervalSeconds, 0.0001);

    std::shared_ptr<Timer> timer(new Timer());
    timer->m_state = std::make_shared<State>();
    TimerSlot& slot = *timer->m_state->slot;
    slot.block = std::make_shared<const std::function<void()>>(std::move(block));
    slot.interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(intervalSeconds));
    slot.repeats = repeats;

    std::shared_ptr<LoopCore> core = loop.m_impl->core;
    slot.loop = core;
    std::lock_guard lock(core->mutex);
    slot.due = Clock::now() + slot.interval;
    slot.order = core->nextOrder++;
    core->timers.push_back(timer->m_state->slot);
    core->wakeLocked();
    return timer;
}

void Timer::invalidate()
{
    if (!m_state)
        return;
    TimerSlot& slot = *m_state->slot;
    std::shared_ptr<const std::function<void()>> block;
    if (std::shared_ptr<LoopCore> core = slot.loop.lock()) {
        std::lock_guard lock(core->mutex);
        slot.valid = false;
        block = std::move(slot.block);
        core->removeLocked(&slot);
    } else {
        slot.valid = false;
    }
    // The block (and what it holds) goes outside the loop's lock.
}

bool Timer::isValid() const { return m_state && m_state->slot->valid; }

// The loop keeps a scheduled timer: dropping the last pointer to it does not stop it; invalidate() does.
Timer::~Timer() = default;

}  // namespace host
