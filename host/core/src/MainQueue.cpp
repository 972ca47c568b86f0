#include "DispatchQueue.h"
#include "host/Dispatch.h"
#include "host/RunLoop.h"
#include "host/Thread.h"

namespace host::dispatch {
namespace {

// The main queue is serviced by the main run loop.
class MainQueue final : public Queue {
public:
    void async(Block block) override { RunLoop::main().post(std::move(block)); }
    void after(double delaySeconds, Block block) override
    {
        Timer::schedule(RunLoop::main(), delaySeconds, false, std::move(block));
    }
    bool isCurrent() const override { return isMainThread(); }
};

}  // namespace

Queue& mainQueue()
{
    static MainQueue* queue = new MainQueue();  // never destroyed: blocks may arrive while the process exits
    return *queue;
}

}  // namespace host::dispatch
