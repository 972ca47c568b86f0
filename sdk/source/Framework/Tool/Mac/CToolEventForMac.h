#pragma once
#include "Framework/Tool/CToolEvent.h"

// Events are not used on this platform: no handle is made and a wait returns at once.
class CToolEventForMac : public CToolEvent {
public:
    char** CreateEventHandle() override { return nullptr; }
    void SetEvent(char**) override {}
    int WaitForEventObject(char**, unsigned int) override { return 0; }
    void DeleteEventHandle(char**) override {}
};
