#pragma once
// Dispatch queues: the main queue (serviced by the main run loop) and a global concurrent queue (a small pool).
#include <functional>

#include "host/Export.h"

namespace host::dispatch {

class Queue;

HOST_API Queue& mainQueue();
HOST_API Queue& globalQueue();

HOST_API void async(Queue& queue, std::function<void()> block);
// Runs the block on the queue and waits for it; runs it inline when already on the queue's thread.
HOST_API void sync(Queue& queue, std::function<void()> block);
HOST_API void after(Queue& queue, double delaySeconds, std::function<void()> block);

// Finishes the global pool's threads (at process exit; tests use it to check that nothing is left running): blocks
// that are due run first, delayed blocks not yet due are dropped. A later submission starts a new pool.
HOST_API void shutdownGlobalQueue();

}  // namespace host::dispatch
