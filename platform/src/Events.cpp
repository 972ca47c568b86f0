/*
 * Creates event objects and sets or resets them through opaque handles. Both operations go through
 * eventOf, so a handle that does not resolve to an event gives FALSE with errno set to EINVAL.
 */
#include "platform/Events.h"

#include <errno.h>

#include "platform/EventHandle.h"

namespace {

EventHandle* eventOf(HANDLE handle)
{
    EventHandle* event = HandleObj::as<EventHandle>(handle, HANDLE_TYPE_EVENT);
    if (!event)
        errno = EINVAL;
    return event;
}

}  // namespace

extern "C" {

HANDLE CreateEvent(void* attributes, BOOL manualReset, BOOL initialState, const char* name)
{
    return new EventHandle(manualReset != FALSE);
}

BOOL SetEvent(HANDLE handle)
{
    EventHandle* event = eventOf(handle);
    return event && event->set() ? TRUE : FALSE;
}

BOOL ResetEvent(HANDLE handle)
{
    EventHandle* event = eventOf(handle);
    return event && event->reset() ? TRUE : FALSE;
}
}
