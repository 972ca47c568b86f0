#pragma once
#include <cstddef>
#include <cstdint>

namespace host::plist::detail {

// True when a binary property list holds a string object with a NUL character. libplist aborts the process on
// reading such a string (it asserts that the length equals strlen), so these files are refused before it sees
// them. Only the objects that the offset table lists are looked at, as those are the ones libplist reads; what
// does not fit the bytes held is left to libplist's own checks.
bool binaryHasNulString(const std::uint8_t* bytes, std::size_t size);

} // namespace host::plist::detail
