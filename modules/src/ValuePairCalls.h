#pragma once
// The handlers of the calls for settings read and written as several values.
#include "ModuleCalls.h"

namespace ombrix::module {

} // namespace ombrix::module
