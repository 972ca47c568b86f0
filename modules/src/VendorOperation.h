#pragma once
// PTP operations that the SDK has no export for, run on the SDK instance the camera is bound to (the one
// RSDK_InitByRSDK handed over): inside the instance's exclusion, as the SDK's own commands run, so that the
// operation never shares the session with another call on the camera, nor with its close.
#include <cstdint>
#include <initializer_list>

#include "sdk/RSDKTypes.h"

namespace ombrix::module {

// Time the camera has to answer one operation, as the SDK's own commands allow.
constexpr unsigned int kOperationTimeoutMs = 15000;

enum class DataPhase { In, Out };

// One operation with up to five parameters and a data phase: In, at most *size bytes from the camera into data
// (*size then the bytes received); Out, *size bytes of data to the camera. 0, or -1 when the camera is not one
// this module was given or the operation failed (its response was not OK).
long cameraOperation(RSDK_HANDLE camera, std::uint16_t opcode, std::initializer_list<std::uint32_t> params,
                     DataPhase phase, unsigned char* data, int* size);

// An operation without parameters whose data comes from the camera.
inline long vendorOperationIn(RSDK_HANDLE camera, std::uint16_t opcode, unsigned char* data, int* size)
{
    return cameraOperation(camera, opcode, {}, DataPhase::In, data, size);
}

}  // namespace ombrix::module
