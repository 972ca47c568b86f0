#pragma once
// The handlers of the calls for AF mode and focus area per AF-setting slot.
#include "ModuleCalls.h"

namespace ombrix::module {

} // namespace ombrix::module
