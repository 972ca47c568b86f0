#include "api/CreateInterface.h"

// The interface kinds are dispatched here, one case per kind. Kinds whose objects are not built yet answer NULL,
// which the host reads as "not available".
void* CreateInterfaceObject(_RAVEL_INFO* info, long kind)
{
    switch (kind) {
    case RAVEL_IF_PROPERTY:
    case RAVEL_IF_MAIN:
    case RAVEL_IF_RSDKAPI:
    default:
        return nullptr;
    }
}
