#pragma once
// The handlers of the calls for battery and media cards.
//
// Battery (0x4055), all long* outputs, in the order the SDK's own battery report gives them: two (body level,
// grip level), six (body, grip and second grip levels, then their three ratios) or eight (those six, then the
// second body battery's level and ratio). The levels are the four bytes of the camera's UINT32 battery property
// (body, grip, second grip, second body); the ratios the comma fields of the text property beside it, of which
// the first three must be there and the fourth may be missing (0).
//
// Media capacity (0x4068): four long* of the only card, or (slot 1-3, four long*). The camera gives each card as
// an array of four UINT32. Media status (0x4070): (long*) of the only card, or (slot 1-3, long*), a UINT16 per
// card. The only card is the property's own value, a slot its index.
#include "ModuleCalls.h"

namespace ombrix::module {

long getBattery(long apiCode, RSDK_HANDLE camera, CallArgs args);
long getMediaCapacity(long apiCode, RSDK_HANDLE camera, CallArgs args);
long getMediaStatus(long apiCode, RSDK_HANDLE camera, CallArgs args);

}  // namespace ombrix::module
