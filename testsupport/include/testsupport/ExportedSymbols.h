#pragma once
#include <optional>
#include <set>
#include <string>

namespace testsupport {

// The names a shared object defines in its dynamic symbol table, as `nm -D --defined-only` lists them (run
// without a shell). nullopt when nm cannot be run or fails.
std::optional<std::set<std::string>> exportedSymbols(const std::string& path);

}  // namespace testsupport
