#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace host::plist::detail {

// libplist aborts or overflows the stack on some input, so such input is refused before it sees it: a binary
// string object holding NUL (libplist asserts that the length equals strlen), containers nested deeper than
// maxDepth in either form (its parser and its free recurse per level) and binary files whose shared references
// would build an enormous tree (libplist copies an object for every reference to it). Returns why the input is refused,
// or nullopt. What does not fit the bytes held is left to libplist's own checks.
std::optional<std::string> precheckRefusal(const std::uint8_t* bytes, std::size_t size, int maxDepth);

}  // namespace host::plist::detail
