#pragma once
// The handlers of the calls for the camera clock and the lens zoom operation.
#include "ModuleCalls.h"

namespace ombrix::module {

} // namespace ombrix::module
