#pragma once
// Work handed to the main thread from any thread and run there in the order it came, for as long as the inbox
// lives: once the inbox is gone nothing of it runs, and what still waits is destroyed unrun (with whatever it
// holds). The inbox belongs to an owner, whose pointer each item receives when it runs. A caller that knows only
// the inbox's token, such as a listener whose context may outlive the inbox, reaches it through Deliver, which finds
// the inbox or nothing. Items run one at a time: one that waits on the main thread (turning the main loop) lets
// no other item start before it ends.
//
// An item may carry a coalescing key: while an item of the same key waits, a new one is dropped, so that a busy
// main thread skips repeated work (live-view frames) instead of falling behind.
#include <cstdint>
#include <functional>

#include "panels/framework/PanelsExport.h"

class PANELS_API MainThreadInbox {
public:
    using Item = std::function<void(void* owner)>;

    explicit MainThreadInbox(void* owner);
    // On the main thread, where the items run.
    ~MainThreadInbox();
    MainThreadInbox(const MainThreadInbox&) = delete;
    MainThreadInbox& operator=(const MainThreadInbox&) = delete;

    std::uint64_t Token() const { return m_token; }
    // Any thread: queued for the main thread.
    void Post(Item item, std::uint64_t coalesceKey = 0);
    // On the main thread the item runs at once unless another item is running; otherwise, and from any other
    // thread, it is queued. False, with the item destroyed unrun, when the inbox of that token is gone.
    static bool Deliver(std::uint64_t token, Item item, std::uint64_t coalesceKey = 0);
    // Whether the inbox of that token still lives: on the main thread, an owner whose call may have run other
    // main-thread work (a nested turn of the main loop) asks this before it touches itself again.
    static bool IsOpen(std::uint64_t token);

    struct State;

private:
    static bool Queue(std::uint64_t token, Item item, std::uint64_t coalesceKey);
    static void Drain(std::uint64_t token);

    const std::uint64_t m_token;
};
