#pragma once
// The settings interface: the settings record read from and written to the settings file, the camera's
// media-record setting updated from it, and events 103 and 104 to the host. Objects made before Init (no
// session) reach the file only.
#include "objects/InterfaceObject.h"
#include "ravel/IRavel_Property.h"

class Obj_Ravel_Property final : public InterfaceObject<IRavel_Property> {
public:
    using InterfaceObject::InterfaceObject;

    long WriteProperty(_RAVEL_PROPERTY* record) override;
    long ReadProperty(_RAVEL_PROPERTY* record) override;

private:
    void notify(long event) const;
};
