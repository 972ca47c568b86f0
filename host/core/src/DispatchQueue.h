#pragma once
// The queues behind host::dispatch: each kind decides where its blocks run.
#include <functional>

namespace host::dispatch {

class Queue {
public:
    using Block = std::function<void()>;
    virtual ~Queue() = default;
    virtual void async(Block block) = 0;
    virtual void after(double delaySeconds, Block block) = 0;
    // True on the thread (or one of the threads) that runs this queue's blocks.
    virtual bool isCurrent() const = 0;
};

// The global concurrent queue's pool; joins its threads.
void shutdownGlobalPool();

}  // namespace host::dispatch
