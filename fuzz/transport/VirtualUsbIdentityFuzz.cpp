// The virtual USB link's hello, identity record and fault record from a simulated camera.
#include <cstddef>
#include <cstdint>

#include "ptp/VirtualUsbLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> bytes(data, size);
    ptp::vusb::decodeHello(bytes);
    ptp::vusb::decodeIdentity(bytes);
    ptp::vusb::decodeFault(bytes);
    return 0;
}
