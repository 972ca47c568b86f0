#pragma once
// The handlers of the calls for capability calls. A list call answers in two calls: with a NULL list it gives the
// count; with a list, *count holds the list's room on entry and the number of values written on return.
#include "ModuleCalls.h"

namespace ombrix::module {

// (index, long* count, long* list): the AF modes an AF-setting slot offers (index 0: the current setting).
long capAFModesOfSlot(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (index, long* least, long* most): the smallest and the largest focus area of an AF-setting slot, each as three
// longs {x, y, size}.
long capFocusAreaRange(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (long* size, block): the focus position's range as a block of eight longs; *size holds the block's room in
// bytes (at least 64). The caller's two leading values stay; the range fills the other six.
long capFocusPosRange(long apiCode, RSDK_HANDLE camera, CallArgs args);
// (long* count1, long* list1, long* count2, long* list2): the lens zoom operations and the directions a drive
// takes, two lists in the two-call form.
long capLensZoomOperations(long apiCode, RSDK_HANDLE camera, CallArgs args);

}  // namespace ombrix::module
