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
// A USB device stand-in (a libusb look-alike that presents the simulated camera as a USB device) opens with this
// version: the responder then also sends fault records (below) at container boundaries.
constexpr std::uint32_t kDeviceVersion = 2;
constexpr std::size_t kHelloSize = 8;  // u32 magic, u32 version

struct Identity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string manufacturer;
    std::string product;
    std::string serial;
};

std::vector<std::uint8_t> encodeHello(std::uint32_t version = kVersion);
// The version of a well-formed hello (kVersion or kDeviceVersion); nullopt for anything else.
std::optional<std::uint32_t> decodeHello(std::span<const std::uint8_t> bytes);

// Identity record: u32 length of the whole record, u32 magic, u16 vendor, u16 product, then manufacturer,
// product and serial as PTP strings. At most kMaxIdentity bytes.
constexpr std::uint32_t kMaxIdentity = 4096;
std::vector<std::uint8_t> encodeIdentity(const Identity& id);
std::optional<Identity> decodeIdentity(std::span<const std::uint8_t> record);

// Fault record, sent only to a device stand-in and always just before the data container it concerns: u32 length
// (24), u16 kFaultRecordType (no container has that type), u16 fault, u32 0, u64 bytes, u32 milliseconds. It tells
// the stand-in how that data phase to the host goes wrong on the bulk-in pipe; nothing of it reaches the host.
constexpr std::uint16_t kFaultRecordType = 0x8000;
constexpr std::size_t kFaultRecordSize = 24;
enum class Fault : std::uint16_t {
    Stall = 1,  // the pipe halts after the bytes (the device gives up the transaction) until the host clears it
    Pause = 2,  // the device sends nothing after the bytes for the milliseconds (0: until the host cancels)
};
struct FaultRecord {
    Fault fault = Fault::Stall;
    std::uint64_t afterBytes = 0;  // of the data phase's payload
    std::uint32_t milliseconds = 0;
};
std::vector<std::uint8_t> encodeFault(const FaultRecord& record);
std::optional<FaultRecord> decodeFault(std::span<const std::uint8_t> bytes);

}  // namespace ptp::vusb
