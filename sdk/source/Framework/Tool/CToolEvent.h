/*
 * Interface for events that callers address only through the handle CreateEventHandle gave them.
 */
#pragma once

class CToolEvent {
public:
    virtual ~CToolEvent() = default;
    virtual char** CreateEventHandle() = 0;
    virtual void SetEvent(char** event) = 0;
    virtual int WaitForEventObject(char** event, unsigned int ms) = 0;
    virtual void DeleteEventHandle(char** event) = 0;
};
