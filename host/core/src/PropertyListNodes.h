#pragma once
// Conversion between our values and libplist's nodes, shared by the reader and the writer.
#include <plist/plist.h>

#include <chrono>
#include <optional>
#include <string>

#include "host/PropertyList.h"

namespace host::plist::nodes {

// Property-list dates count from 2001-01-01T00:00:00Z; libplist keeps them as seconds and microseconds from there.
inline constexpr std::int64_t kReferenceEpochSeconds = 978307200;

// Deeper nesting than this is refused on reading: no real property list comes near it, and it bounds recursion.
inline constexpr int kMaxDepth = 256;

// nullopt when the node (or one inside it) has no value of ours or nests too deeply; *error says why.
std::optional<Value> toValue(plist_t node, std::string* error);
// nullptr when the value cannot be written (a date outside the representable range, a string holding NUL).
plist_t fromValue(const Value& value);

}  // namespace host::plist::nodes
