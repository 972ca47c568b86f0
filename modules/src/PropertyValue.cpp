/*
 * Moves property values through PTP operations on the camera and converts between their bytes and
 * ptp::PropValue. A read fills a fixed buffer, decodes it as the data type the caller names, and
 * the typed readers then take out the one alternative they expect. Writes run the other way: the
 * typed writers check range or length first, then writeProperty encodes and sends. writeProperty
 * makes no such check itself, so integers, arrays and texts should go through the typed forms.
 * Nothing is cached here.
 */
#include "PropertyValue.h"

#include <cstdint>

#include "VendorOperation.h"
#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"

namespace ombrix::module {

namespace {

// Room for one value or description: the largest the module reads is a text of 255 characters (511 bytes), a
// short array or the description of one.
constexpr int kValueRoom = 4096;

bool isSigned(std::uint16_t type)
{
    return type == ptp::dt::Int8 || type == ptp::dt::Int16 || type == ptp::dt::Int32 || type == ptp::dt::Int64;
}

// Whether v is a value of the integer type: a caller's value the type cannot hold is refused, not cut.
bool fits(std::uint16_t type, std::int64_t v)
{
    // 300 for a UInt8 or -1 for a UInt16 is refused here instead of being stored as 44 or 65535.
    // Types not listed, such as texts and arrays, hold no single integer and are refused too.
    switch (type) {
    case ptp::dt::Int8: return v >= INT8_MIN && v <= INT8_MAX;
    case ptp::dt::UInt8: return v >= 0 && v <= UINT8_MAX;
    case ptp::dt::Int16: return v >= INT16_MIN && v <= INT16_MAX;
    case ptp::dt::UInt16: return v >= 0 && v <= UINT16_MAX;
    case ptp::dt::Int32: return v >= INT32_MIN && v <= INT32_MAX;
    case ptp::dt::UInt32: return v >= 0 && v <= UINT32_MAX;
    case ptp::dt::Int64: return true;
    // An int64 cannot exceed the top of UInt64, so only the sign needs checking.
    case ptp::dt::UInt64: return v >= 0;
    default: return false;
    }
}

// Picks the variant alternative by signedness. The cast to unsigned changes nothing, because
// writeInteger has already had fits refuse negatives for unsigned types.
ptp::PropValue typedNumber(std::uint16_t type, std::int64_t v)
{
    return isSigned(type) ? ptp::PropValue{v} : ptp::PropValue{static_cast<std::uint64_t>(v)};
}

// The second parameter only where an index is named, so that a plain property is read as any host reads it.
long propertyOperation(RSDK_HANDLE camera, std::uint16_t opcode, std::uint16_t code, std::uint32_t index,
                       DataPhase phase, std::uint8_t* data, int* size)
{
    return index == 0 ? cameraOperation(camera, opcode, {code}, phase, data, size)
                      : cameraOperation(camera, opcode, {code, index}, phase, data, size);
}

}  // namespace

std::optional<ptp::PropValue> readProperty(RSDK_HANDLE camera, std::uint16_t code, std::uint16_t dataType,
                                           std::uint32_t index)
{
    std::vector<std::uint8_t> data(kValueRoom);
    // Room on entry, received length on return; the length is checked before a span is built on
    // it.
    int size = kValueRoom;
    const long r = propertyOperation(camera, ptp::op::GetDevicePropValue, code, index, DataPhase::In, data.data(),
                                     &size);
    if (r != 0 || size < 0 || size > kValueRoom)
        return std::nullopt;
    ptp::ByteReader reader(std::span<const std::uint8_t>(data.data(), static_cast<std::size_t>(size)));
    auto value = ptp::readValue(reader, dataType);
    // Leftover bytes mean the data type is wrong: a four-byte answer read as UInt16 would leave
    // two bytes and otherwise pass as a plausible number.
    if (!value || reader.remaining() != 0)
        return std::nullopt;
    return value;
}

bool writeProperty(RSDK_HANDLE camera, std::uint16_t code, std::uint16_t dataType, const ptp::PropValue& value,
                   std::uint32_t index)
{
    ptp::ByteWriter writer;
    // A value that cannot be encoded as the data type ends the call before anything is sent.
    if (!ptp::writeValue(writer, dataType, value))
        return false;
    std::vector<std::uint8_t> data = writer.take();
    int size = static_cast<int>(data.size());
    return propertyOperation(camera, ptp::op::SetDevicePropValue, code, index, DataPhase::Out, data.data(), &size) == 0;
}

std::optional<ptp::DevicePropDesc> readDescription(RSDK_HANDLE camera, std::uint16_t code)
{
    std::vector<std::uint8_t> data(kValueRoom);
    int size = kValueRoom;
    if (cameraOperation(camera, ptp::op::GetDevicePropDesc, {code}, DataPhase::In, data.data(), &size) != 0 ||
        size < 0 || size > kValueRoom)
        return std::nullopt;
    auto description = ptp::DevicePropDesc::decode(
        std::span<const std::uint8_t>(data.data(), static_cast<std::size_t>(size)));
    // A description that names another property is refused, so its form is not taken for this
    // one's.
    if (!description || description->propertyCode != code)
        return std::nullopt;
    return description;
}

std::optional<std::int64_t> integerOf(const ptp::PropValue& value)
{
    if (const auto* s = std::get_if<std::int64_t>(&value))
        return *s;
    if (const auto* u = std::get_if<std::uint64_t>(&value))
        return static_cast<std::int64_t>(*u);
    return std::nullopt;
}

std::optional<std::int64_t> readInteger(RSDK_HANDLE camera, std::uint16_t code, std::uint16_t dataType,
                                        std::uint32_t index)
{
    const auto value = readProperty(camera, code, dataType, index);
    return value ? integerOf(*value) : std::nullopt;
}

bool writeInteger(RSDK_HANDLE camera, std::uint16_t code, std::uint16_t dataType, std::int64_t value,
                  std::uint32_t index)
{
    if (!fits(dataType, value))
        return false;
    return writeProperty(camera, code, dataType, typedNumber(dataType, value), index);
}

std::optional<std::vector<std::int64_t>> readArray(RSDK_HANDLE camera, std::uint16_t code, std::uint16_t dataType,
                                                   std::uint32_t index)
{
    auto value = readProperty(camera, code, dataType, index);
    if (!value)
        return std::nullopt;
    if (auto* elements = std::get_if<std::vector<std::int64_t>>(&*value))
        return *elements;
    return std::nullopt;
}

bool writeArray(RSDK_HANDLE camera, std::uint16_t code, std::uint16_t dataType, const std::vector<std::int64_t>& values,
                std::uint32_t index)
{
    // Dropping the array flag leaves the element type, AUINT8 becoming UInt8, so that each element
    // is range-checked by itself. One misfit refuses the whole array before anything is sent; an
    // empty array passes.
    const auto element = static_cast<std::uint16_t>(dataType & ~ptp::dt::Array);
    for (std::int64_t v : values)
        if (!fits(element, v))
            return false;
    return writeProperty(camera, code, dataType, ptp::PropValue{values}, index);
}

std::optional<std::string> readText(RSDK_HANDLE camera, std::uint16_t code, std::uint32_t index)
{
    auto value = readProperty(camera, code, ptp::dt::Str, index);
    if (!value)
        return std::nullopt;
    // The variant is tested even though Str was asked for, so any other alternative gives nullopt
    // and not an exception.
    if (auto* text = std::get_if<std::string>(&*value))
        return *text;
    return std::nullopt;
}

bool carriedWhole(const std::string& text)
{
    // A PTP text counts its units in one byte, terminator included, so 254 + 1 = 255 is the most
    // it can hold. The limit is in UTF-16 units, not bytes or characters: a character outside the
    // basic plane takes two.
    constexpr std::size_t kMaxTextUnits = 254;
    return ptp::utf8ToUtf16(text).size() <= kMaxTextUnits;
}

bool writeText(RSDK_HANDLE camera, std::uint16_t code, const std::string& text, std::uint32_t index)
{
    if (!carriedWhole(text))
        return false;
    return writeProperty(camera, code, ptp::dt::Str, ptp::PropValue{text}, index);
}

}  // namespace ombrix::module
