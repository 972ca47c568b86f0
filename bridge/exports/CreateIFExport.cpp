/*
 * Stores what CreateInterfaceObject returns in out and answers RAVEL_OK whatever that is.
 */
#include "objects/CreateInterface.h"
#include "ravel/RavelAPI.h"

extern "C" int CreateIF(_RAVEL_INFO* info, long kind, void** out)
{
    if (!out)
        return RAVEL_OK;
    *out = nullptr;
    *out = CreateInterfaceObject(info, kind);
    return RAVEL_OK;
}
