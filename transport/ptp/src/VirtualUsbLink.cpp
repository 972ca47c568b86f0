#include "ptp/VirtualUsbLink.h"

#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"

namespace ptp::vusb {

std::vector<std::uint8_t> encodeHello() {
    ByteWriter w;
    w.u32(kMagic).u32(kVersion);
    return w.take();
}

bool decodeHello(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    std::uint32_t magic = r.u32();
    std::uint32_t version = r.u32();
    return r.ok() && magic == kMagic && version == kVersion;
}

std::vector<std::uint8_t> encodeIdentity(const Identity& id) {
    ByteWriter w;
    w.u32(0).u32(kMagic).u16(id.vendorId).u16(id.productId).str(id.manufacturer).str(id.product).str(id.serial);
    w.patchU32(0, static_cast<std::uint32_t>(w.size()));
    return w.take();
}

std::optional<Identity> decodeIdentity(std::span<const std::uint8_t> record) {
    ByteReader r(record);
    std::uint32_t length = r.u32();
    std::uint32_t magic = r.u32();
    if (!r.ok() || magic != kMagic || length > kMaxIdentity || length > record.size() || length < 12)
        return std::nullopt;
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

} // namespace ptp::vusb
