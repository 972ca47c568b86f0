#pragma once
// The handlers of the calls for battery and media cards.
#include "ModuleCalls.h"

namespace ombrix::module {

} // namespace ombrix::module
