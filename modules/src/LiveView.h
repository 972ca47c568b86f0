#pragma once
// Live view: its start (also in the camera's local variant) and stop as the camera's live-view state, and the
// read of one frame with the vendor operation that gives it.
#include "sdk/RSDKTypes.h"

namespace ombrix::module {

// The camera's live-view state, and the operation that gives the current frame while it runs.
constexpr std::uint16_t kLiveViewStateProperty = 0xD23C;
constexpr std::uint16_t kLiveViewFrameOperation = 0x9018;

// 0x3301 starts, 0x3334 starts in the local variant, 0x3302 stops. 0 or -1.
long liveViewAction(long apiCode, RSDK_HANDLE camera);
// One frame into the buffer; sizeInOut (a long*) holds the buffer's room on entry and the frame's size on return.
long readLiveViewFrame(RSDK_HANDLE camera, long sizeInOut, long buffer);

}  // namespace ombrix::module
