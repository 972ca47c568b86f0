#pragma once
// The handlers of the calls for the copyright texts.
#include "ModuleCalls.h"

namespace ombrix::module {

} // namespace ombrix::module
