/*
 * Closes and waits on handles through HandleObj, whatever their kind. CloseHandle also deletes the
 * object, even when close() returns false, so the handle is dead afterwards.
 */
#include "platform/Handles.h"

#include "platform/HandleObj.h"

extern "C" {

int CloseHandle(HANDLE handle)
{
    HandleObj* object = HandleObj::from(handle);
    if (!object)
        return 0;
    int result = object->close() ? TRUE : FALSE;
    delete object;
    return result;
}

long WaitForSingleObject(HANDLE handle, unsigned long milliseconds)
{
    HandleObj* object = HandleObj::from(handle);
    if (!object)
        return WAIT_FAILED;
    return object->wait_object(milliseconds);
}
}
