#pragma once
// Vendor PTP operations that the SDK has no export for, run on the SDK instance the camera is bound to (the one
// RSDK_InitByRSDK handed over): inside the instance's exclusion, as the SDK's own commands run, so that the
// operation never shares the session with another call on the camera, nor with its close.
#include <cstdint>

#include "sdk/RSDKTypes.h"

namespace ombrix::module {

// Time the camera has to answer one operation, as the SDK's own commands allow.
constexpr unsigned int kOperationTimeoutMs = 15000;

// An operation without parameters whose data comes from the camera: at most *size bytes into data, *size then
// the bytes received. 0, or -1 when the camera is not one this module was given or the operation failed.
long vendorOperationIn(RSDK_HANDLE camera, std::uint16_t opcode, unsigned char* data, int* size);

} // namespace ombrix::module
