/*
 * Builds property descriptions in layers: plain() fills in each field for a value without a form,
 * and the other builders call it and then add a range, an enumeration or another type. The default
 * given also becomes the current value.
 */
#include "PropertyDescriptions.h"

#include "PropertyTable.h"
#include "ptp/Codes.h"

namespace camsim {

using ptp::DevicePropDesc;
using ptp::PropValue;
namespace dt = ptp::dt;

DevicePropDesc plain(std::uint16_t code, std::uint16_t type, bool writable, PropValue def)
{
    DevicePropDesc d;
    d.propertyCode = code;
    d.dataType = type;
    d.getSet = writable ? 1 : 0;
    d.factoryDefault = def;
    d.current = def;
    // Text is tested before the array bit because the PTP code for text, 0xFFFF, has that bit set
    // too. The limits and the step get the same kind of value as the property, since the range
    // check in PropertyStore compares like with like.
    if (type == dt::Str)
        d.minimum = d.maximum = d.step = std::string();
    else if (type & dt::Array)
        d.minimum = d.maximum = d.step = std::vector<std::int64_t>{};
    else
        d.minimum = d.maximum = d.step = typedNumber(type, 0);
    return d;
}

DevicePropDesc plainInt(std::uint16_t code, std::uint16_t type, bool writable, std::int64_t def)
{
    return plain(code, type, writable, typedNumber(type, def));
}

DevicePropDesc text(std::uint16_t code, bool writable, const char* def)
{
    return plain(code, dt::Str, writable, std::string(def));
}

// min, max and step go through typedNumber with the property's own type; a signed limit on an
// unsigned property would make the range check refuse each value.
DevicePropDesc range(std::uint16_t code, std::uint16_t type, std::int64_t def, std::int64_t min, std::int64_t max,
                     std::int64_t step)
{
    DevicePropDesc d = plainInt(code, type, true, def);
    d.form = DevicePropDesc::Range;
    d.minimum = typedNumber(type, min);
    d.maximum = typedNumber(type, max);
    d.step = typedNumber(type, step);
    return d;
}

DevicePropDesc list(std::uint16_t code, std::uint16_t type, std::int64_t def, const std::vector<std::int64_t>& values)
{
    DevicePropDesc d = plainInt(code, type, true, def);
    d.form = DevicePropDesc::Enumeration;
    for (auto v : values)
        d.enumeration.push_back(typedNumber(type, v));
    return d;
}

DevicePropDesc strings(std::uint16_t code, std::string def, std::initializer_list<const char*> values)
{
    DevicePropDesc d = plain(code, dt::Str, true, def);
    d.form = DevicePropDesc::Enumeration;
    for (auto v : values)
        d.enumeration.emplace_back(std::string(v));
    return d;
}

DevicePropDesc array(std::uint16_t code, std::uint16_t element, bool writable, std::vector<std::int64_t> def)
{
    // The array bit joins the element type: 0x0006 (32-bit unsigned) becomes 0x4006.
    return plain(code, static_cast<std::uint16_t>(dt::Array | element), writable, PropValue{std::move(def)});
}

// Works on its own copy, so it can wrap any builder's result.
DevicePropDesc readOnly(DevicePropDesc d)
{
    d.getSet = 0;
    return d;
}

}  // namespace camsim
