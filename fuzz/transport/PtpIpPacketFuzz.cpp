// PTP/IP packets from a responder: header and whole-packet decoding, and re-encoding what decoded.
#include <cstddef>
#include <cstdint>

#include "ptp/PtpIpPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> bytes(data, size);
    ptp::ip::decodeHeader(bytes);
    if (auto packet = ptp::ip::decode(bytes)) {
        auto again = ptp::ip::encode(*packet);
        if (!ptp::ip::decode(again))
            __builtin_trap();  // what was decoded must encode to a valid packet
    }
    return 0;
}
