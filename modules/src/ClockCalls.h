#pragma once
// The handlers of the calls for the camera clock and the lens zoom operation.
#include "ModuleCalls.h"

namespace ombrix::module {

// (year, month 1-12, day, hour, minute, second): sets the camera clock. A date or time that does not exist is
// refused before anything reaches the camera.
long setDateTime(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (operation, direction, speed): one lens zoom operation, passed on as given (operation 1 drives, 2 stops).
long setLensZoomOperation(long apiCode, RSDK_HANDLE camera, CallArgs args);

}  // namespace ombrix::module
