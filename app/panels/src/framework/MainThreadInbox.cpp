#include "panels/framework/MainThreadInbox.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "host/Dispatch.h"
#include "host/Thread.h"
#include "platform/DebugLog.h"

struct MainThreadInbox::State {
    struct Waiting {
        Item item;
        std::uint64_t key = 0;
    };
    void* owner = nullptr;
    std::deque<Waiting> waiting;
    std::map<std::uint64_t, int> waitingKeys;  // coalescing key: items of it queued and not yet started
    bool drainPosted = false;
};

namespace {

// Every living inbox by token, under one lock; a token is never used again.
struct Registry {
    std::mutex lock;
    std::map<std::uint64_t, std::unique_ptr<MainThreadInbox::State>> inboxes;
    std::uint64_t next = 1;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// The owner of a living inbox, or null; the caller holds the registry's lock.
void* ownerOf(Registry& r, std::uint64_t token)
{
    const auto it = r.inboxes.find(token);
    return it == r.inboxes.end() ? nullptr : it->second->owner;
}

// Items run one at a time. An item that waits on the main thread (for a lock, turning the main loop meanwhile)
// lets no other item start, so that no owner is entered again while one of its calls is on the stack: what comes
// meanwhile waits for the item to end. Main thread only.
int g_itemsRunning = 0;
// How soon a drain that found an item running looks again.
constexpr double kBusyDrainRetrySeconds = 0.01;

void runItem(const MainThreadInbox::Item& item, void* owner)
{
    ++g_itemsRunning;
    try {
        item(owner);
    } catch (...) {
        debugmsg("MainThreadInbox: a main-thread item failed");
    }
    --g_itemsRunning;
}

}  // namespace

MainThreadInbox::MainThreadInbox(void* owner)
    : m_token([owner] {
          Registry& r = registry();
          std::lock_guard<std::mutex> hold(r.lock);
          const std::uint64_t token = r.next++;
          auto state = std::make_unique<State>();
          state->owner = owner;
          r.inboxes.emplace(token, std::move(state));
          return token;
      }())
{
}

MainThreadInbox::~MainThreadInbox()
{
    std::unique_ptr<State> state;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        const auto it = r.inboxes.find(m_token);
        state = std::move(it->second);
        r.inboxes.erase(it);
    }
    // What still waits is destroyed outside the lock: it may give back references whose owners take locks.
}

void MainThreadInbox::Post(Item item, std::uint64_t coalesceKey) { Queue(m_token, std::move(item), coalesceKey); }

bool MainThreadInbox::Deliver(std::uint64_t token, Item item, std::uint64_t coalesceKey)
{
    if (!host::isMainThread() || g_itemsRunning > 0)
        return Queue(token, std::move(item), coalesceKey);
    void* owner = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        owner = ownerOf(r, token);
    }
    // The inbox and its owner go on this thread only, so the owner found lives while the item runs.
    if (!owner)
        return false;
    runItem(item, owner);
    return true;
}

bool MainThreadInbox::IsOpen(std::uint64_t token)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    return ownerOf(r, token) != nullptr;
}

bool MainThreadInbox::Queue(std::uint64_t token, Item item, std::uint64_t coalesceKey)
{
    bool schedule = false;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        const auto it = r.inboxes.find(token);
        if (it == r.inboxes.end())
            return false;
        State& state = *it->second;
        if (coalesceKey != 0) {
            int& count = state.waitingKeys[coalesceKey];
            if (count > 0)
                return true;
            ++count;
        }
        state.waiting.push_back(State::Waiting{std::move(item), coalesceKey});
        schedule = !std::exchange(state.drainPosted, true);
    }
    if (schedule)
        host::dispatch::async(host::dispatch::mainQueue(), [token] { Drain(token); });
    return true;
}

void MainThreadInbox::Drain(std::uint64_t token)
{
    if (g_itemsRunning > 0) {
        host::dispatch::after(host::dispatch::mainQueue(), kBusyDrainRetrySeconds, [token] { Drain(token); });
        return;
    }
    Registry& r = registry();
    // Only what waits now runs in this pass, so that a thread queueing without pause cannot hold the main thread
    // here; what comes meanwhile runs in the next pass.
    std::deque<State::Waiting> batch;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        const auto it = r.inboxes.find(token);
        if (it == r.inboxes.end())
            return;
        batch.swap(it->second->waiting);
    }
    for (State::Waiting& next : batch) {
        void* owner = nullptr;
        {
            std::lock_guard<std::mutex> hold(r.lock);
            const auto it = r.inboxes.find(token);
            // An item may end the inbox's owner: the rest is destroyed unrun.
            if (it == r.inboxes.end())
                return;
            owner = it->second->owner;
            if (next.key != 0 && --it->second->waitingKeys[next.key] <= 0)
                it->second->waitingKeys.erase(next.key);
        }
        runItem(next.item, owner);
        next.item = nullptr;
    }
    bool again = false;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        const auto it = r.inboxes.find(token);
        if (it == r.inboxes.end())
            return;
        again = !it->second->waiting.empty();
        it->second->drainPosted = again;
    }
    if (again)
        host::dispatch::async(host::dispatch::mainQueue(), [token] { Drain(token); });
}
