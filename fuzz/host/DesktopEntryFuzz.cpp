// Feeds arbitrary bytes to the desktop entry reader. An entry it takes must give a command with a program, in which
// the file stands in exactly one argument, however hostile the entry: two different files give commands that
// differ in that one argument only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/DesktopEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entry = host::DesktopEntry::parse(text, "/fuzz/entry.desktop");
    if (!entry)
        return 0;
    const std::vector<std::string> one = entry->command({"-o", "/p/a \"b\" %f;$(c).JPG"});
    const std::vector<std::string> other = entry->command({"-o", "/q/%F %i `d`.RQX"});
    if (one.empty() || one.front().empty() || one.size() != other.size())
        std::abort();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < one.size(); ++i)
        differing += one[i] != other[i];
    if (differing != 1)
        std::abort();
    return 0;
}
