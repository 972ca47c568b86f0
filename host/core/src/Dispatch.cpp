#include "host/Dispatch.h"

#include <future>

#include "DispatchQueue.h"

namespace host::dispatch {

void async(Queue& queue, std::function<void()> block) { queue.async(std::move(block)); }

void sync(Queue& queue, std::function<void()> block)
{
    if (queue.isCurrent()) {
        if (block)
            block();
        return;
    }
    // Waits for the block; an exception it throws comes back to the caller.
    std::packaged_task<void()> task([&block] {
        if (block)
            block();
    });
    std::future<void> done = task.get_future();
    queue.async([&task] { task(); });
    done.get();
}

void after(Queue& queue, double delaySeconds, std::function<void()> block)
{
    queue.after(delaySeconds, std::move(block));
}

void shutdownGlobalQueue() { shutdownGlobalPool(); }

}  // namespace host::dispatch
