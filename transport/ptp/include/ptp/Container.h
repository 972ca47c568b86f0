#pragma once
// PTP over USB containers (also carried by the virtual USB link): u32 length, u16 type, u16 code, u32 transaction
// identifier, payload.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ptp {

enum class ContainerType : std::uint16_t { Command = 1, Data = 2, Response = 3, Event = 4 };

constexpr std::size_t kContainerHeaderSize = 12;

struct ContainerHeader {
    std::uint32_t length = 0;  // of the whole container, header included
    ContainerType type = ContainerType::Command;
    std::uint16_t code = 0;
    std::uint32_t transactionId = 0;

    // Decodes the first 12 bytes; nullopt when short, of an unknown type, or with length < 12.
    static std::optional<ContainerHeader> decode(std::span<const std::uint8_t> bytes);
    void encode(std::uint8_t out[kContainerHeaderSize]) const;
};

// An operation, response or event: a code, a transaction identifier and up to five parameters.
struct Transaction {
    std::uint16_t code = 0;
    std::uint32_t transactionId = 0;
    std::vector<std::uint32_t> params;
};

// Whole command, response and event containers (at most five parameters; trailing partial words are refused).
std::vector<std::uint8_t> encodeParamsContainer(ContainerType type, const Transaction& t);
std::optional<Transaction> decodeParamsContainer(std::span<const std::uint8_t> container, ContainerType expected);

}  // namespace ptp
