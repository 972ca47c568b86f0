/*
 * Encodes and decodes the records of the virtual USB link: a hello, an identity that carries its
 * own length, and a fault order. The decoders read the fixed fields first, check them together,
 * and answer an empty optional when something does not match.
 */
#include "ptp/VirtualUsbLink.h"

#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"

namespace ptp::vusb {

std::vector<std::uint8_t> encodeHello(std::uint32_t version)
{
    ByteWriter w;
    w.u32(kMagic).u32(version);
    return w.take();
}

std::optional<std::uint32_t> decodeHello(std::span<const std::uint8_t> bytes)
{
    ByteReader r(bytes);
    std::uint32_t magic = r.u32();
    std::uint32_t version = r.u32();
    // Either version is accepted, and the caller is told which one it was.
    if (!r.ok() || magic != kMagic || (version != kVersion && version != kDeviceVersion))
        return std::nullopt;
    return version;
}

std::vector<std::uint8_t> encodeIdentity(const Identity& id)
{
    ByteWriter w;
    // The leading 0 holds the place of the length, which is known once the strings are written and
    // counts itself.
    w.u32(0).u32(kMagic).u16(id.vendorId).u16(id.productId).str(id.manufacturer).str(id.product).str(id.serial);
    w.patchU32(0, static_cast<std::uint32_t>(w.size()));
    return w.take();
}

std::optional<Identity> decodeIdentity(std::span<const std::uint8_t> record)
{
    ByteReader r(record);
    std::uint32_t length = r.u32();
    std::uint32_t magic = r.u32();
    // 12 is length, magic and the two 16-bit ids. The lower bound keeps length - 8 from wrapping,
    // the upper one keeps the subspan inside the record.
    if (!r.ok() || magic != kMagic || length > kMaxIdentity || length > record.size() || length < 12)
        return std::nullopt;
    // Bounded by the stated length, so strings cannot run into bytes that follow the record.
    ByteReader body(record.subspan(8, length - 8));
    Identity id;
    id.vendorId = body.u16();
    id.productId = body.u16();
    id.manufacturer = body.str();
    id.product = body.str();
    id.serial = body.str();
    if (!body.ok())
        return std::nullopt;
    return id;
}

std::vector<std::uint8_t> encodeFault(const FaultRecord& record)
{
    ByteWriter w;
    w.u32(kFaultRecordSize).u16(kFaultRecordType).u16(static_cast<std::uint16_t>(record.fault)).u32(0);
    w.u64(record.afterBytes).u32(record.milliseconds);
    return w.take();
}

std::optional<FaultRecord> decodeFault(std::span<const std::uint8_t> bytes)
{
    ByteReader r(bytes);
    const std::uint32_t length = r.u32();
    const std::uint16_t type = r.u16();
    const std::uint16_t fault = r.u16();
    r.u32();
    FaultRecord record;
    record.afterBytes = r.u64();
    record.milliseconds = r.u32();
    // The fault number is compared before the cast below, so no other value becomes a Fault.
    if (!r.ok() || length != kFaultRecordSize || type != kFaultRecordType ||
        (fault != static_cast<std::uint16_t>(Fault::Stall) && fault != static_cast<std::uint16_t>(Fault::Pause)))
        return std::nullopt;
    record.fault = static_cast<Fault>(fault);
    return record;
}

}  // namespace ptp::vusb
