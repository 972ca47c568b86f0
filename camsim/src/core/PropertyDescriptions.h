#pragma once
// Builders of the camera's property descriptions: a value without a form, a range, an enumeration, a text, an
// integer array; writable unless made read-only.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ptp/Datasets.h"

namespace camsim {

ptp::DevicePropDesc plain(std::uint16_t code, std::uint16_t type, bool writable, ptp::PropValue def);
ptp::DevicePropDesc plainInt(std::uint16_t code, std::uint16_t type, bool writable, std::int64_t def);
ptp::DevicePropDesc text(std::uint16_t code, bool writable, const char* def);
ptp::DevicePropDesc range(std::uint16_t code, std::uint16_t type, std::int64_t def, std::int64_t min, std::int64_t max,
                          std::int64_t step);
ptp::DevicePropDesc list(std::uint16_t code, std::uint16_t type, std::int64_t def,
                         const std::vector<std::int64_t>& values);
ptp::DevicePropDesc strings(std::uint16_t code, std::string def, std::initializer_list<const char*> values);
// An array of elements of the integer type, without a form.
ptp::DevicePropDesc array(std::uint16_t code, std::uint16_t element, bool writable, std::vector<std::int64_t> def);
ptp::DevicePropDesc readOnly(ptp::DevicePropDesc d);

}  // namespace camsim
