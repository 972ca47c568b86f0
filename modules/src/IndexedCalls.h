#pragma once
// Integer properties that hold a value per index (an AF-setting slot, a media slot, a vendor value the priority
// change adjusts): the index is the call's first argument, the value or a long* for it the second.
#include "ModuleCalls.h"

namespace ombrix::module {

// (index, long* value)
long getIndexedValue(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (index, value)
long setIndexedValue(long apiCode, RSDK_HANDLE camera, CallArgs args);

}  // namespace ombrix::module
