#pragma once
#include "ravel/RavelTypes.h"

// A new interface object of the kind (RAVEL_IF_PROPERTY, RAVEL_IF_MAIN or RAVEL_IF_RSDKAPI) on info, with a
// reference count of 1; NULL for any other kind. info may be NULL: such objects reach only the settings files and
// the option word.
void* CreateInterfaceObject(_RAVEL_INFO* info, long kind);
