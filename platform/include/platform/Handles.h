#pragma once
#include "platform/WinTypes.h"
#include "ravel/RavelExport.h"

extern "C" {

// Closes the object and deletes the handle; 0 for NULL. The result is the object's close: TRUE for a file that
// was open, an event or mutex the first time, a thread whose handle was live; FALSE for a semaphore.
RAVEL_EXPORT int CloseHandle(HANDLE handle);
// 0 (signalled, ended or acquired), WAIT_TIMEOUT (258) or WAIT_FAILED (-1, also for NULL and for handles that
// cannot be waited on). INFINITE in either width waits without limit.
RAVEL_EXPORT long WaitForSingleObject(HANDLE handle, unsigned long milliseconds);
}
