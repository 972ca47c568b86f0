#pragma once
#include "ravel/IRavel_OBJ.h"
#include "ravel/RavelProperty.h"

// The settings interface (CreateIF kind RAVEL_IF_PROPERTY): slots 0 and 1 from the base, then these two.
class IRavel_Property : public IRavel_OBJ {
public:
    virtual long WriteProperty(_RAVEL_PROPERTY* record) = 0;  // slot 2: the file, then the camera's media record
    virtual long ReadProperty(_RAVEL_PROPERTY* record) = 0;   // slot 3

protected:
    ~IRavel_Property() = default;
};
