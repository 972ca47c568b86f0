#pragma once
// The text table of model keys and module names that RSDK.DAT is written from.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rsdkdat {

struct ModelModule {
    std::string key;
    std::string module;
};

// A table line that cannot be written: the message names the line.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Longest key or module name: the SDK reads each field into a 256-byte buffer.
constexpr std::size_t kMaxNameLength = 255;

// True for a plain name: 1 to kMaxNameLength letters, digits, '-' or '_'.
bool isPlainName(std::string_view name);

// Reads "KEY MODULE" lines (blanks or tabs between; '#' starts a comment line; blank lines skipped).
// Throws TableError for a line without exactly two names, a name that is not plain, or a key given twice.
std::vector<ModelModule> parseModelModuleTable(std::string_view text);

}  // namespace rsdkdat
