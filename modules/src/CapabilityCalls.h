#pragma once
// The handlers of the calls for capability calls.
#include "ModuleCalls.h"

namespace ombrix::module {

} // namespace ombrix::module
