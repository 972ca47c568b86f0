/*
 * Sends blocks to the main queue on behalf of an owner that may go first. Lifetime holds a shared
 * flag and MainCalls a weak reference to it, and each block is wrapped by checked before it is
 * queued. After end, or once the Lifetime is destroyed, alive returns false.
 */
#include "host/ui/MainCalls.h"

#include "host/Dispatch.h"

namespace host::ui {

bool MainCalls::alive() const
{
    // The locked pointer keeps the flag in existence while it is read.
    const auto life = m_life.lock();
    return life && life->load();
}

std::function<void()> MainCalls::checked(std::function<void()> block) const { return guarded(std::move(block)); }

void MainCalls::async(std::function<void()> block) const
{
    host::dispatch::async(host::dispatch::mainQueue(), checked(std::move(block)));
}

void MainCalls::sync(std::function<void()> block) const
{
    if (!alive())
        return;  // no wait for the main thread on behalf of an owner that went
    host::dispatch::sync(host::dispatch::mainQueue(), checked(std::move(block)));
}

void MainCalls::after(double delaySeconds, std::function<void()> block) const
{
    host::dispatch::after(host::dispatch::mainQueue(), delaySeconds, checked(std::move(block)));
}

Lifetime::Lifetime() : m_alive(std::make_shared<std::atomic<bool>>(true)) {}

Lifetime::~Lifetime() { end(); }

void Lifetime::end() { m_alive->store(false); }

MainCalls Lifetime::mainCalls() const { return MainCalls(m_alive); }

}  // namespace host::ui
