#pragma once
// The user events that a command's own changed-property passes met while the command held the camera. They reach
// the user callback only once the command has left the camera: a callback may call back into the SDK, or close
// the camera, which deletes the handle object the waiting command still uses.
#include <vector>

#include "sdk/RSDKTypes.h"

class CCameraPropertyList;

class CDeferredUserEvents {
public:
    // Where the passes put the events.
    std::vector<long>& Events() { return m_Events; }
    // The callback registered at the end of the wait is the one that receives its events (the end of a deletion
    // polling clears the registration).
    void TakeCallback(const CCameraPropertyList& list);
    // Calls the callback with each event in order, for as long as the camera's handle is live.
    void Deliver(RSDK_HANDLE hCamera);

private:
    std::vector<long> m_Events;
    RSDK_CALLBACK m_Callback = nullptr;
    unsigned long m_Context = 0;
};
