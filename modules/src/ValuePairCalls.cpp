#include "ValuePairCalls.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "PropertyCalls.h"
#include "PropertyValue.h"
#include "ptp/Codes.h"

namespace ombrix::module {

namespace {

constexpr std::uint16_t kWhiteBalanceMode = 0x5005;
constexpr std::uint32_t kCardSlots = 3;

// The array properties and their exact lengths: the camera does not describe arrays to the SDK, so the module
// states their types itself.
struct ArrayProperty {
    std::uint16_t code;
    std::uint16_t type;
    long words;
};
constexpr ArrayProperty kArrays[] = {
    {0xD033, ptp::dt::Array | ptp::dt::UInt16, 4},  // command-dial status
    {0xD36F, ptp::dt::Array | ptp::dt::UInt32, 2},  // function-category locks
    {0xD225, ptp::dt::Array | ptp::dt::UInt16, 2},  // focus-limiter position
    {0xD1C2, ptp::dt::Array | ptp::dt::UInt16, 2},  // custom focus-area size
    {0xD181, ptp::dt::Array | ptp::dt::UInt32, 4},  // file numbering
};

const ArrayProperty* arrayProperty(std::uint16_t code)
{
    for (const ArrayProperty& a : kArrays)
        if (a.code == code)
            return &a;
    return nullptr;
}

// One value of the camera: a property at an index.
struct Place {
    std::uint16_t property;
    std::uint32_t index;
};

// Both values into the call's outputs `out` and `out + 1`; neither is written unless both read.
long readBoth(RSDK_HANDLE camera, Place a, Place b, CallArgs args, long out)
{
    const auto first = readDescribedInteger(camera, a.property, a.index);
    const auto second = readDescribedInteger(camera, b.property, b.index);
    if (!first || !second)
        return -1;
    *args.pointer<long>(out) = *first;
    *args.pointer<long>(out + 1) = *second;
    return 0;
}

bool writeBoth(RSDK_HANDLE camera, Place a, long first, Place b, long second)
{
    return writeDescribedInteger(camera, a.property, first, a.index) &&
           writeDescribedInteger(camera, b.property, second, b.index);
}

bool allOutputs(CallArgs args, long first, long count)
{
    for (long i = first; i < first + count; ++i)
        if (args.pointer<long>(i) == nullptr)
            return false;
    return true;
}

// The white-balance tune's two properties: the red shift is the call's property, the blue shift the next one.
struct TuneProperties {
    std::uint16_t red, blue;
};

std::optional<TuneProperties> tuneProperties(long apiCode, RSDK_HANDLE camera)
{
    const auto red = propertyOfCall(apiCode, camera);
    if (!red)
        return std::nullopt;
    return TuneProperties{*red, static_cast<std::uint16_t>(*red + 1)};
}

// A white-balance mode's place (from 1) in the camera's list of modes, where the camera keeps its tune;
// nullopt for a mode the camera does not list.
std::optional<std::uint32_t> placeOfMode(RSDK_HANDLE camera, long mode)
{
    const auto modes = offeredValues(camera, kWhiteBalanceMode);
    if (!modes || modes->form != 2)
        return std::nullopt;
    const auto at = std::find(modes->values.begin(), modes->values.end(), mode);
    if (at == modes->values.end())
        return std::nullopt;
    return static_cast<std::uint32_t>(at - modes->values.begin() + 1);
}

bool isModeInEffect(RSDK_HANDLE camera, long mode)
{
    const auto current = readDescribedInteger(camera, kWhiteBalanceMode, 0);
    return current && *current == mode;
}

}  // namespace

long getWhiteBalanceTune(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto tune = tuneProperties(apiCode, camera);
    if (!tune || !allOutputs(args, 1, 2))
        return -1;
    // The mode in effect shows the shift the camera applies now; the others what they keep.
    const long mode = args.value(0);
    const auto place = placeOfMode(camera, mode);
    if (!place)
        return -1;
    const std::uint32_t index = isModeInEffect(camera, mode) ? 0 : *place;
    return readBoth(camera, {tune->red, index}, {tune->blue, index}, args, 1);
}

long setWhiteBalanceTune(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto tune = tuneProperties(apiCode, camera);
    if (!tune)
        return -1;
    const long mode = args.value(0), red = args.value(1), blue = args.value(2);
    const auto place = placeOfMode(camera, mode);
    const auto redRange = offeredValues(camera, tune->red);
    const auto blueRange = offeredValues(camera, tune->blue);
    if (!place || !redRange || !blueRange || !redRange->allows(red) || !blueRange->allows(blue))
        return -1;
    if (!writeBoth(camera, {tune->red, *place}, red, {tune->blue, *place}, blue))
        return -1;
    // The mode in effect: the camera applies the new shift at once.
    if (isModeInEffect(camera, mode) && !writeBoth(camera, {tune->red, 0}, red, {tune->blue, 0}, blue))
        return -1;
    return 0;
}

long capWhiteBalanceTune(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto tune = tuneProperties(apiCode, camera);
    if (!tune || !allOutputs(args, 1, 4) || !placeOfMode(camera, args.value(0)))
        return -1;
    const auto red = offeredValues(camera, tune->red);
    const auto blue = offeredValues(camera, tune->blue);
    if (!red || !blue || red->form != 1 || blue->form != 1)
        return -1;
    *args.pointer<long>(1) = red->minimum;
    *args.pointer<long>(2) = blue->minimum;
    *args.pointer<long>(3) = red->maximum;
    *args.pointer<long>(4) = blue->maximum;
    return 0;
}

long getValuePair(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto property = propertyOfCall(apiCode, camera);
    if (!property || !allOutputs(args, 0, 2))
        return -1;
    return readBoth(camera, {*property, 0}, {*property, 1}, args, 0);
}

long setValuePair(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto property = propertyOfCall(apiCode, camera);
    if (!property)
        return -1;
    const auto values = offeredValues(camera, *property);
    if (!values || !values->allows(args.value(0)) || !values->allows(args.value(1)))
        return -1;
    return writeBoth(camera, {*property, 0}, args.value(0), {*property, 1}, args.value(1)) ? 0 : -1;
}

long capValuePair(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    // Both values take what the camera describes for the property.
    if (capValues(apiCode, camera, args.value(0), args.value(1)) != 0)
        return -1;
    return capValues(apiCode, camera, args.value(2), args.value(3));
}

long getWords(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto property = propertyOfCall(apiCode, camera);
    const ArrayProperty* array = property ? arrayProperty(*property) : nullptr;
    if (array == nullptr || args.count != array->words || !allOutputs(args, 0, args.count))
        return -1;
    const auto words = readArray(camera, array->code, array->type);
    if (!words || static_cast<long>(words->size()) != array->words)
        return -1;
    for (long i = 0; i < array->words; ++i)
        *args.pointer<long>(i) = static_cast<long>((*words)[static_cast<std::size_t>(i)]);
    return 0;
}

long setWords(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto property = propertyOfCall(apiCode, camera);
    const ArrayProperty* array = property ? arrayProperty(*property) : nullptr;
    if (array == nullptr || args.count != array->words)
        return -1;
    std::vector<std::int64_t> words(args.words, args.words + args.count);
    return writeArray(camera, array->code, array->type, words) ? 0 : -1;
}

long formatCard(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto property = propertyOfCall(apiCode, camera);
    const long slot = args.value(0);
    if (!property || slot < 1 || slot > static_cast<long>(kCardSlots))
        return -1;
    return writeDescribedInteger(camera, *property, 1, static_cast<std::uint32_t>(slot)) ? 0 : -1;
}

long formatOnlyCard(long apiCode, RSDK_HANDLE camera, CallArgs /*args*/)
{
    const long slot = 1;
    return formatCard(apiCode, camera, CallArgs{&slot, 1});
}

}  // namespace ombrix::module
