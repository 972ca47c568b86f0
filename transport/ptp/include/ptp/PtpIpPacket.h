#pragma once
// PTP/IP packets (CIPA DC-X005): u32 length of the whole packet, u32 type, payload.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace ptp::ip {

constexpr std::uint16_t kPort = 15740;
constexpr std::uint32_t kProtocolVersion = 0x00010000;
constexpr std::size_t kHeaderSize = 8;
// No packet but Data / End Data carries more than this; a peer that announces more is refused.
constexpr std::uint32_t kMaxControlPacket = 64 * 1024;

enum class PacketType : std::uint32_t {
    InitCommandRequest = 1,
    InitCommandAck = 2,
    InitEventRequest = 3,
    InitEventAck = 4,
    InitFail = 5,
    OperationRequest = 6,
    OperationResponse = 7,
    Event = 8,
    StartData = 9,
    Data = 10,
    Cancel = 11,
    EndData = 12,
    ProbeRequest = 13,
    ProbeResponse = 14
};

using Guid = std::array<std::uint8_t, 16>;

struct InitCommandRequest {
    Guid guid{};
    std::string friendlyName;
    std::uint32_t version = kProtocolVersion;
};
struct InitCommandAck {
    std::uint32_t connectionNumber = 0;
    Guid guid{};
    std::string friendlyName;
    std::uint32_t version = kProtocolVersion;
};
struct InitEventRequest {
    std::uint32_t connectionNumber = 0;
};
struct InitEventAck {};
struct InitFail {
    std::uint32_t reason = 0;
};
struct OperationRequest {
    std::uint32_t dataPhase = 1;
    std::uint16_t code = 0;
    std::uint32_t transactionId = 0;
    std::vector<std::uint32_t> params;
};
struct OperationResponse {
    std::uint16_t code = 0;
    std::uint32_t transactionId = 0;
    std::vector<std::uint32_t> params;
};
struct EventPacket {
    std::uint16_t code = 0;
    std::uint32_t transactionId = 0;
    std::vector<std::uint32_t> params;
};
struct StartData {
    std::uint32_t transactionId = 0;
    std::uint64_t totalLength = 0;
};
struct DataPacket {
    std::uint32_t transactionId = 0;
    std::vector<std::uint8_t> bytes;
};
struct Cancel {
    std::uint32_t transactionId = 0;
};
struct EndData {
    std::uint32_t transactionId = 0;
    std::vector<std::uint8_t> bytes;
};
struct ProbeRequest {};
struct ProbeResponse {};

using Packet =
    std::variant<InitCommandRequest, InitCommandAck, InitEventRequest, InitEventAck, InitFail, OperationRequest,
                 OperationResponse, EventPacket, StartData, DataPacket, Cancel, EndData, ProbeRequest, ProbeResponse>;

// The 8-byte header: nullopt when short, of an unknown type or with a length below 8.
struct Header {
    std::uint32_t length = 0;
    PacketType type{};
};
std::optional<Header> decodeHeader(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> encode(const Packet& p);
// Decodes one whole packet (header included); nullopt when malformed.
std::optional<Packet> decode(std::span<const std::uint8_t> packet);

}  // namespace ptp::ip
