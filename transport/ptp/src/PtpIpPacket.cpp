/*
 * Turns PTP/IP packets into bytes and back. encode() reserves eight header bytes, lets the Encoder
 * visitor append the payload and answer the packet type, then patches the length and type in
 * front. decode() checks the header, hands the rest to one ByteReader, and picks a reader by type.
 * The field reads go unchecked one by one: each accepted packet has to pass whole(), which asks at
 * the end whether the reads held and nothing is left over. Malformed input comes back as an empty
 * optional.
 */
#include "ptp/PtpIpPacket.h"

#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Datasets.h"

namespace ptp::ip {

namespace {

constexpr std::size_t kMaxOperationParams = 5;
constexpr std::size_t kMaxEventParams = 3;

// Friendly names are UTF-16LE up to and including a 0 unit.
void writeName(ByteWriter& w, const std::string& name)
{
    for (char16_t c : utf8ToUtf16(name))
        w.u16(static_cast<std::uint16_t>(c));
    w.u16(0);
}

// A payload that ends before a 0 unit gives no name, so a cut-off name is not taken for a shorter
// one.
std::optional<std::string> readName(ByteReader& r)
{
    std::u16string units;
    while (r.ok()) {
        char16_t c = static_cast<char16_t>(r.u16());
        // Checked before the value is looked at, so whatever a failed read hands back cannot pass
        // for the terminator.
        if (!r.ok())
            return std::nullopt;
        if (c == 0)
            return utf16ToUtf8(units);
        units.push_back(c);
    }
    return std::nullopt;
}

// Parameters past max are left out without a sign, while readParams() refuses them: six on an
// operation request are written as the first five.
void writeParams(ByteWriter& w, const std::vector<std::uint32_t>& params, std::size_t max)
{
    for (std::size_t i = 0; i < params.size() && i < max; ++i)
        w.u32(params[i]);
}

// The rest of the payload as whole parameters: a trailing partial word or too many words is refused.
std::optional<std::vector<std::uint32_t>> readParams(ByteReader& r, std::size_t max)
{
    std::size_t left = r.remaining();
    // With max 5, 20 bytes left give five parameters; 22 fail the whole-word test and 24 the
    // count.
    if (left % 4 != 0 || left / 4 > max)
        return std::nullopt;
    // The count comes from the bytes really present and is at most max, so the reads below cannot
    // run out and the allocation stays small.
    std::vector<std::uint32_t> params(left / 4);
    for (auto& p : params)
        p = r.u32();
    return params;
}

// Writes the payload alone and returns the type, because the header can be completed no earlier
// than the payload. A new alternative in Packet needs an overload here, or std::visit does not
// compile.
struct Encoder {
    ByteWriter& w;
    PacketType operator()(const InitCommandRequest& p)
    {
        w.bytes(p.guid.data(), p.guid.size());
        writeName(w, p.friendlyName);
        w.u32(p.version);
        return PacketType::InitCommandRequest;
    }
    PacketType operator()(const InitCommandAck& p)
    {
        // The connection number stands before the fields shared with InitCommandRequest, so
        // decode() takes it off before it calls initPacket().
        w.u32(p.connectionNumber).bytes(p.guid.data(), p.guid.size());
        writeName(w, p.friendlyName);
        w.u32(p.version);
        return PacketType::InitCommandAck;
    }
    PacketType operator()(const InitEventRequest& p)
    {
        w.u32(p.connectionNumber);
        return PacketType::InitEventRequest;
    }
    PacketType operator()(const InitEventAck&) { return PacketType::InitEventAck; }
    PacketType operator()(const InitFail& p)
    {
        w.u32(p.reason);
        return PacketType::InitFail;
    }
    PacketType operator()(const OperationRequest& p)
    {
        // dataPhase precedes the code in requests alone; decode() reads it first and leaves the
        // rest to transactionPacket().
        w.u32(p.dataPhase).u16(p.code).u32(p.transactionId);
        writeParams(w, p.params, kMaxOperationParams);
        return PacketType::OperationRequest;
    }
    PacketType operator()(const OperationResponse& p)
    {
        w.u16(p.code).u32(p.transactionId);
        writeParams(w, p.params, kMaxOperationParams);
        return PacketType::OperationResponse;
    }
    PacketType operator()(const EventPacket& p)
    {
        w.u16(p.code).u32(p.transactionId);
        writeParams(w, p.params, kMaxEventParams);
        return PacketType::Event;
    }
    PacketType operator()(const StartData& p)
    {
        w.u32(p.transactionId).u64(p.totalLength);
        return PacketType::StartData;
    }
    PacketType operator()(const DataPacket& p)
    {
        // The data has no count of its own; its end is the packet's end, known from the header's
        // length.
        w.u32(p.transactionId).bytes(p.bytes);
        return PacketType::Data;
    }
    PacketType operator()(const Cancel& p)
    {
        w.u32(p.transactionId);
        return PacketType::Cancel;
    }
    PacketType operator()(const EndData& p)
    {
        w.u32(p.transactionId).bytes(p.bytes);
        return PacketType::EndData;
    }
    PacketType operator()(const ProbeRequest&) { return PacketType::ProbeRequest; }
    PacketType operator()(const ProbeResponse&) { return PacketType::ProbeResponse; }
};

// The last gate of each decoding path: a payload shorter than its fields leaves the reader failed,
// a longer one leaves bytes over, and both are refused.
template <class T>
std::optional<Packet> whole(ByteReader& r, T packet)
{
    if (!r.ok() || r.remaining() != 0)
        return std::nullopt;
    return Packet{std::move(packet)};
}

// The init packets' common tail: GUID, friendly name, protocol version.
template <class T>
std::optional<Packet> initPacket(ByteReader& r, T p)
{
    // A short GUID needs no check here: readName() gives nothing once the reader has failed.
    r.bytes(p.guid.data(), p.guid.size());
    auto name = readName(r);
    if (!name)
        return std::nullopt;
    p.friendlyName = std::move(*name);
    p.version = r.u32();
    return whole(r, std::move(p));
}

// Operation requests and responses and events: code, transaction identifier, parameters.
template <class T>
std::optional<Packet> transactionPacket(ByteReader& r, T p, std::size_t maxParams)
{
    p.code = r.u16();
    p.transactionId = r.u32();
    // readParams() sizes its result from what remains, so the reads before it must have held. Six
    // bytes of payload, code and transaction identifier, leave an empty parameter list.
    auto params = r.ok() ? readParams(r, maxParams) : std::nullopt;
    if (!params)
        return std::nullopt;
    p.params = std::move(*params);
    return whole(r, std::move(p));
}

// Whatever follows the transaction identifier is the data, copied so that the packet does not
// depend on the caller's buffer.
template <class T>
std::optional<Packet> dataPacket(ByteReader& r, T p)
{
    p.transactionId = r.u32();
    auto rest = r.take(r.remaining());
    p.bytes.assign(rest.begin(), rest.end());
    return whole(r, std::move(p));
}

}  // namespace

// Looks at the first two words and nothing more, so a bare header will do. Whether the length
// agrees with the bytes at hand is left to decode().
std::optional<Header> decodeHeader(std::span<const std::uint8_t> bytes)
{
    ByteReader r(bytes);
    Header h;
    h.length = r.u32();
    std::uint32_t type = r.u32();
    // The type is checked before the cast, and a length below the header size is refused, which
    // decode() relies on when it cuts the header off.
    if (!r.ok() || h.length < kHeaderSize || type < 1 || type > 14)
        return std::nullopt;
    h.type = static_cast<PacketType>(type);
    return h;
}

std::vector<std::uint8_t> encode(const Packet& p)
{
    ByteWriter w;
    // Placeholders for length and type. The length counts these eight bytes too, so a
    // ProbeRequest, which has no payload, is 8 long.
    w.u32(0).u32(0);
    PacketType type = std::visit(Encoder{w}, p);
    w.patchU32(0, static_cast<std::uint32_t>(w.size()));
    w.patchU32(4, static_cast<std::uint32_t>(type));
    return w.take();
}

std::optional<Packet> decode(std::span<const std::uint8_t> packet)
{
    auto h = decodeHeader(packet);
    // The span must hold exactly one packet: trailing bytes are refused just as missing ones are,
    // so a caller has to cut a stream by the header's length first.
    if (!h || h->length != packet.size())
        return std::nullopt;
    // Data and EndData carry bulk bytes and may be longer; the limit holds for the other types.
    if (h->length > kMaxControlPacket && h->type != PacketType::Data && h->type != PacketType::EndData)
        return std::nullopt;
    ByteReader r(packet.subspan(kHeaderSize));
    switch (h->type) {
    case PacketType::InitCommandRequest: return initPacket(r, InitCommandRequest{});
    case PacketType::InitCommandAck: {
        InitCommandAck p;
        p.connectionNumber = r.u32();
        return initPacket(r, std::move(p));
    }
    case PacketType::InitEventRequest: {
        InitEventRequest p;
        p.connectionNumber = r.u32();
        return whole(r, p);
    }
    case PacketType::InitEventAck: return whole(r, InitEventAck{});
    case PacketType::InitFail: {
        InitFail p;
        p.reason = r.u32();
        return whole(r, p);
    }
    case PacketType::OperationRequest: {
        OperationRequest p;
        p.dataPhase = r.u32();
        return transactionPacket(r, std::move(p), kMaxOperationParams);
    }
    case PacketType::OperationResponse: return transactionPacket(r, OperationResponse{}, kMaxOperationParams);
    case PacketType::Event: return transactionPacket(r, EventPacket{}, kMaxEventParams);
    case PacketType::StartData: {
        StartData p;
        p.transactionId = r.u32();
        p.totalLength = r.u64();
        return whole(r, p);
    }
    case PacketType::Data: return dataPacket(r, DataPacket{});
    case PacketType::Cancel: {
        Cancel p;
        p.transactionId = r.u32();
        return whole(r, p);
    }
    case PacketType::EndData: return dataPacket(r, EndData{});
    case PacketType::ProbeRequest: return whole(r, ProbeRequest{});
    case PacketType::ProbeResponse: return whole(r, ProbeResponse{});
    }
    // Reached for a type number that decodeHeader() lets through but no case names.
    return std::nullopt;
}

}  // namespace ptp::ip
