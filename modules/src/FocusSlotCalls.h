#pragma once
// The handlers of the calls for AF mode and focus area per AF-setting slot. The AF mode's forms with a slot are
// the indexed calls (IndexedCalls.h); the focus area is (slot, pointer to a record of three int64: x, y and the
// focus-size code), which the camera holds per slot as an array of three INT32.
#include "ModuleCalls.h"

namespace ombrix::module {

// (index, record*)
long getFocusArea(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (index, const record*)
long setFocusArea(long apiCode, RSDK_HANDLE camera, CallArgs args);

}  // namespace ombrix::module
