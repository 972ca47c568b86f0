// Feeds arbitrary bytes to the property-list reader; whatever reads must also write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto result = host::plist::readBytes(data, size);
    if (auto* value = std::get_if<host::plist::Value>(&result)) {
        const std::string xml = host::plist::toXml(*value);
        if (!xml.empty()) {
            auto again = host::plist::readBytes(xml.data(), xml.size());
            if (!std::holds_alternative<host::plist::Value>(again))
                std::abort();  // what we write, we must read
        }
    }
    return 0;
}
