#include "host/Thread.h"

#include <unistd.h>

namespace host {

bool isMainThread()
{
    // The initial thread's id equals the process id. Not cached: a cached value would be wrong in a forked child.
    return gettid() == getpid();
}

}  // namespace host
