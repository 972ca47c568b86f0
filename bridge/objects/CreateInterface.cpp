#include "objects/CreateInterface.h"

#include <new>

#include "objects/Obj_Ravel.h"
#include "objects/Obj_Ravel_Property.h"
#include "objects/Obj_Ravel_RSDKAPI.h"

// The interface kinds are dispatched here, one case per kind. The host receives each object as a pointer to its
// interface, so the object is converted to that interface before it leaves as a void*.
void* CreateInterfaceObject(_RAVEL_INFO* info, long kind)
{
    switch (kind) {
    case RAVEL_IF_PROPERTY: return static_cast<IRavel_Property*>(new (std::nothrow) Obj_Ravel_Property(info));
    case RAVEL_IF_MAIN: return static_cast<IRavel*>(new (std::nothrow) Obj_Ravel(info));
    case RAVEL_IF_RSDKAPI: return static_cast<IRavel_RSDKAPI*>(new (std::nothrow) Obj_Ravel_RSDKAPI(info));
    default: return nullptr;
    }
}
