#include "host/Photos.h"

#include "host/Dispatch.h"

namespace host::photos {

Authorization authorizationStatus() { return Authorization::Authorized; }

void requestAuthorization(std::function<void(Authorization)> done)
{
    if (!done)
        return;
    // The answer comes later on the main queue, as a real authorization prompt's would.
    dispatch::async(dispatch::mainQueue(), [done = std::move(done)] { done(Authorization::Authorized); });
}

}  // namespace host::photos
