// USB PTP containers: the header and the parameter containers of every type.
#include <cstddef>
#include <cstdint>

#include "ptp/Container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> bytes(data, size);
    ptp::ContainerHeader::decode(bytes);
    for (auto type : {ptp::ContainerType::Command, ptp::ContainerType::Response, ptp::ContainerType::Event})
        if (auto t = ptp::decodeParamsContainer(bytes, type))
            if (t->params.size() > 5)
                __builtin_trap();
    return 0;
}
