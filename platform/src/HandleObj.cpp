/*
 * Turns a handle into its object; null and INVALID_HANDLE_VALUE give nullptr.
 */
#include "platform/HandleObj.h"

HandleObj* HandleObj::from(HANDLE handle)
{
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return static_cast<HandleObj*>(handle);
}
