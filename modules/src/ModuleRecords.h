#pragma once
// The records that the SDK's change reporting hands to a model-dependent module: the SDK's own types.
#include <cstddef>

#include "sdk/RSDKTypes.h"

namespace ombrix::module {

using PropData = ::PropData;
using ChangedPropertyEntry = RSDK_PROPERTY;
using ChangedPropertyRecord = RSDK_CHANGEDPROPERTY;
constexpr std::size_t kChangedPropertyRoom = RSDK_CHANGEDPROPERTY_MAX;

}  // namespace ombrix::module
