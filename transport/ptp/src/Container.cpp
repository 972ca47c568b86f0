/*
 * Converts container headers, and whole containers that hold just a header and parameters, to and
 * from bytes. Both whole-container functions go through the header codec, and the byte order is
 * left to ByteReader and ByteWriter.
 */
#include "ptp/Container.h"

#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"

namespace ptp {

namespace {
constexpr std::size_t kMaxParams = 5;
}

std::optional<ContainerHeader> ContainerHeader::decode(std::span<const std::uint8_t> bytes)
{
    ByteReader r(bytes);
    ContainerHeader h;
    h.length = r.u32();
    std::uint16_t type = r.u16();
    h.code = r.u16();
    h.transactionId = r.u32();
    // The length is not compared with the bytes given, so a header can be decoded before its
    // payload is there; decodeParamsContainer() makes that comparison itself.
    if (!r.ok() || h.length < kContainerHeaderSize || type < 1 || type > 4)
        return std::nullopt;
    h.type = static_cast<ContainerType>(type);
    return h;
}

void ContainerHeader::encode(std::uint8_t out[kContainerHeaderSize]) const
{
    ByteWriter w;
    w.u32(length).u16(static_cast<std::uint16_t>(type)).u16(code).u32(transactionId);
    // The fields add up to 4 + 2 + 2 + 4 = 12 bytes, exactly the size of out.
    for (std::size_t i = 0; i < kContainerHeaderSize; ++i)
        out[i] = w.buffer()[i];
}

std::vector<std::uint8_t> encodeParamsContainer(ContainerType type, const Transaction& t)
{
    // Parameters after the fifth are dropped without an error. Two parameters give a length of 12
    // + 8 = 20.
    std::size_t n = t.params.size() < kMaxParams ? t.params.size() : kMaxParams;
    ContainerHeader h;
    h.length = static_cast<std::uint32_t>(kContainerHeaderSize + 4 * n);
    h.type = type;
    h.code = t.code;
    h.transactionId = t.transactionId;
    std::vector<std::uint8_t> out(kContainerHeaderSize);
    h.encode(out.data());
    ByteWriter w;
    for (std::size_t i = 0; i < n; ++i)
        w.u32(t.params[i]);
    out.insert(out.end(), w.buffer().begin(), w.buffer().end());
    return out;
}

std::optional<Transaction> decodeParamsContainer(std::span<const std::uint8_t> container, ContainerType expected)
{
    auto h = ContainerHeader::decode(container);
    if (!h || h->type != expected || h->length > container.size())
        return std::nullopt;
    // This cannot wrap, because decode() refuses lengths below 12. Length 20 leaves 8 bytes, two
    // parameters; length 22 leaves 10 and is refused. Bytes beyond the stated length are ignored.
    std::size_t payload = h->length - kContainerHeaderSize;
    if (payload % 4 != 0 || payload / 4 > kMaxParams)
        return std::nullopt;
    ByteReader r(container.subspan(kContainerHeaderSize, payload));
    Transaction t;
    t.code = h->code;
    t.transactionId = h->transactionId;
    for (std::size_t i = 0; i < payload / 4; ++i)
        t.params.push_back(r.u32());
    return t;
}

}  // namespace ptp
