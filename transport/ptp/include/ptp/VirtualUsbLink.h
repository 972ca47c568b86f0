#pragma once
// The virtual USB link: a Unix-domain stream socket that carries the same containers as the USB bulk pipes.
// Instead of reading USB descriptors, the initiator opens each connection with a hello and the responder answers
// with its identity. After that, the initiator sends command and data containers and the responder sends data,
// response and event containers, each container written whole.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ptp::vusb {

constexpr std::uint32_t kMagic = 0x4C55564B;  // "KVUL"
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHelloSize = 8;         // u32 magic, u32 version

struct Identity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string manufacturer;
    std::string product;
    std::string serial;
};

std::vector<std::uint8_t> encodeHello();
bool decodeHello(std::span<const std::uint8_t> bytes);

// Identity record: u32 length of the whole record, u32 magic, u16 vendor, u16 product, then manufacturer,
// product and serial as PTP strings. At most kMaxIdentity bytes.
constexpr std::uint32_t kMaxIdentity = 4096;
std::vector<std::uint8_t> encodeIdentity(const Identity& id);
std::optional<Identity> decodeIdentity(std::span<const std::uint8_t> record);

} // namespace ptp::vusb
