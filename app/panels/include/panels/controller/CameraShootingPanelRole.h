#pragma once
// What the camera-operation controller asks of the shooting panel registered with it (KVTCtrlCamera::
// SetShootingPanel): the bracketing panel (control id 276) or the interval-shooting panel (259). A registered panel
// without this role counts as none registered.
#include "panels/framework/PanelsExport.h"

class PANELS_API CameraShootingPanelRole {
public:
    // Starts the panel's sequence; the controller has raised 105 for it, and the sequence raises 106 at its end.
    // False, with nothing started, while the panel's last sequence is still active.
    virtual bool StartSequence() = 0;
    // Asks the running sequence to stop and returns at once, without waiting for its worker: the controller calls
    // it on whatever thread delivered the code, a camera-session thread included, which the worker's own camera
    // calls may need.
    virtual void RequestStopSequence() = 0;

protected:
    ~CameraShootingPanelRole() = default;
};
