#pragma once
// The module functions' bodies, one per shape of call: each maps its API code to the PTP property through
// the SDK's API-code table and reaches the camera through the SDK's generic property exports. Arguments arrive
// as long words, pointers included; every caller buffer is written only within its stated size. 0 or -1.
#include <cstdint>
#include <optional>
#include <vector>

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
// An integer property's value at an index (0: its own), of the type the camera describes for it.
std::optional<long> readDescribedInteger(RSDK_HANDLE camera, std::uint16_t property, std::uint32_t index);
bool writeDescribedInteger(RSDK_HANDLE camera, std::uint16_t property, long value, std::uint32_t index);

// What the camera's description of an integer property offers: an enumeration's values, or a range's ends and
// step (at most kMaxValues values are kept).
struct OfferedValues {
    long form = 0;  // 1 range, 2 enumeration, 0 none
    std::vector<long> values;
    long minimum = 0, maximum = 0, step = 0;

    bool allows(long v) const;
    // Every value offered, a range spelled out from its minimum by its step; nullopt for a range that is
    // inverted or longer than kMaxValues.
    std::optional<std::vector<std::int64_t>> list() const;
};
std::optional<OfferedValues> offeredValues(RSDK_HANDLE camera, std::uint16_t property);

// One list of a two-call answer: with no list, *count becomes the total; else at most *count values are
// written and *count becomes the number written. The caller has checked that count is given and, with a
// list, not negative.
void giveList(long* count, long* list, const std::vector<std::int64_t>& values);

long getValue(long apiCode, RSDK_HANDLE camera, long valueOut);
long setValue(long apiCode, RSDK_HANDLE camera, long value);
long capValues(long apiCode, RSDK_HANDLE camera, long countInOut, long listOut);
long getText(long apiCode, RSDK_HANDLE camera, long bufferOut);
long setText(long apiCode, RSDK_HANDLE camera, long text);

}  // namespace ombrix::module
