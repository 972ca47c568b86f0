#pragma once
// Calls onto the main queue that belong to one owner, such as a window controller: each runs only while its owner
// lives. The owner holds a Lifetime and ends it when it goes (its destructor does so first, before the members
// the calls use are destroyed; the Lifetime's own destructor ends it too). A call that comes due after that is
// dropped. The owner is destroyed on the main thread, where the calls run, so no call runs while it goes.
//
// Work on another thread takes a copy of mainCalls() to hand its results back, never the owner itself.
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "host/ui/Export.h"

namespace host::ui {

class HOST_UI_API MainCalls {
public:
    // Whether the owner still lives. Off the main thread only a hint: the owner may go right after.
    bool alive() const;
    // Runs block on the main queue, later, if the owner still lives then.
    void async(std::function<void()> block) const;
    // Runs block on the main queue and waits for it (at once on the main thread); nothing once the owner went.
    void sync(std::function<void()> block) const;
    // Runs block on the main queue after delaySeconds, if the owner still lives then.
    void after(double delaySeconds, std::function<void()> block) const;

    // block, wrapped so that it runs only while the owner lives, wherever and with whatever it is called.
    template <typename Block>
    auto guarded(Block block) const
    {
        return [life = m_life, block = std::move(block)](auto&&... arguments) {
            if (auto alive = life.lock(); alive && alive->load())
                block(std::forward<decltype(arguments)>(arguments)...);
        };
    }

private:
    friend class Lifetime;
    explicit MainCalls(std::weak_ptr<const std::atomic<bool>> life) : m_life(std::move(life)) {}
    std::function<void()> checked(std::function<void()> block) const;

    std::weak_ptr<const std::atomic<bool>> m_life;
};

class HOST_UI_API Lifetime {
public:
    Lifetime();
    ~Lifetime();  // ends the calls
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // From now on no call of this owner runs.
    void end();
    MainCalls mainCalls() const;

private:
    std::shared_ptr<std::atomic<bool>> m_alive;
};

}  // namespace host::ui
