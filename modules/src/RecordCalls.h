#pragma once
// The handlers of the calls for settings carried as records and texts.
#include "ModuleCalls.h"

namespace ombrix::module {

} // namespace ombrix::module
