#pragma once
// The module functions' bodies, one per shape of call: each maps its API code to the PTP property through
// the SDK's API-code table and reaches the camera through the SDK's generic property exports. Arguments arrive
// as long words, pointers included; every caller buffer is written only within its stated size. 0 or -1.
#include <cstdint>
#include <optional>

#include "sdk/RSDKTypes.h"

namespace ombrix::module {

// PTP data type of a text property in the SDK's generic calls.
constexpr long kTextDataType = 0xFFFF;
// Room of a text buffer on either side of a text call.
constexpr std::size_t kTextSize = 256;
// Most values a description lists: the SDK's own description area.
constexpr long kMaxValues = 760;

// The property an API code maps to, for a camera this module was given; nullopt refuses the call.
std::optional<std::uint16_t> propertyOfCall(long apiCode, RSDK_HANDLE camera);
// The camera's integer data type for the property, from its description (asked once per camera and property);
// nullopt for a text or a property the camera does not describe.
std::optional<long> describedIntegerType(RSDK_HANDLE camera, std::uint16_t property);

long getValue(long apiCode, RSDK_HANDLE camera, long valueOut);
long setValue(long apiCode, RSDK_HANDLE camera, long value);
long capValues(long apiCode, RSDK_HANDLE camera, long countInOut, long listOut);
long getText(long apiCode, RSDK_HANDLE camera, long bufferOut);
long setText(long apiCode, RSDK_HANDLE camera, long text);

} // namespace ombrix::module
