// The raw properties (the RAW conversion block and the property list) and the settings blob.
#include <algorithm>

#include "PropertyStore.h"
#include "PropertyTable.h"
#include "camsim/VendorCodes.h"
#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

using ptp::DevicePropDesc;
using ptp::PropValue;

constexpr std::uint16_t kBlobVersion = 2;
constexpr std::size_t kRawBlockValues = 28;
// The most property codes one write of the property list may select: every property the camera has, with room.
constexpr std::size_t kMaxListed = 1024;

// Writable properties that trigger camera actions, and the clock, rather than hold settings: the blob leaves them
// out, and so does a restore.
bool isAction(std::uint16_t code)
{
    switch (code) {
    case prop::ReleaseMode:
    case prop::ReleaseModeEx:
    case prop::PowerOff:
    case prop::DateTime:
    case prop::LensZoomOperation:
    case prop::LiveViewState:
    case prop::RawConvert:
    case prop::SdkCount:
    case prop::Status: return true;
    default: return false;
    }
}
bool isSetting(const DevicePropDesc& d)
{
    return d.getSet && !isAction(d.propertyCode) && !CustomSlots::isSlotProperty(d.propertyCode);
}

void writeEntry(ptp::ByteWriter& w, std::uint16_t code, std::uint16_t type, const PropValue& v)
{
    w.u16(code).u16(type);
    ptp::writeValue(w, type, v);
}

}  // namespace

std::vector<std::uint8_t> PropertyStore::defaultRawBlock()
{
    // Count of values, the image-processor code as a PTP string in its 511-byte field, then 28 u32 values
    // (all 0: as shot).
    ptp::ByteWriter w;
    w.u16(kRawBlockValues).str("IOP0001");
    std::vector<std::uint8_t> block = w.take();
    block.resize(kRawBlockSize, 0);
    return block;
}

std::uint16_t PropertyStore::setRawFromHost(std::uint16_t code, std::span<const std::uint8_t> data)
{
    if (code == prop::RawBlock) {
        if (data.size() != kRawBlockSize)
            return ptp::rc::InvalidDevicePropFormat;
        m_rawBlock.assign(data.begin(), data.end());
        noteChanged(code, 0);
        return ptp::rc::OK;
    }
    if (code == prop::PropertyList) {
        ptp::ByteReader r(data);
        const std::uint16_t n = r.u16();
        if (!r.ok() || r.remaining() != 2 * std::size_t{n})
            return ptp::rc::InvalidDevicePropFormat;
        if (n > kMaxListed)
            return ptp::rc::InvalidDevicePropValue;
        std::vector<std::uint16_t> listed(n);
        for (auto& c : listed)
            c = r.u16();
        m_listed = std::move(listed);
        return ptp::rc::OK;
    }
    return ptp::rc::AccessDenied;  // the changed list is read only
}

std::vector<std::uint8_t> PropertyStore::propertyListValue() const
{
    // u16 count, then {u32 length, u16 code, value bytes} for each selected code the camera has; codes it does
    // not know are left out.
    ptp::ByteWriter body;
    std::uint16_t n = 0;
    for (std::uint16_t code : m_listed) {
        std::optional<std::vector<std::uint8_t>> v;
        if (code == prop::RawBlock || find(code))
            v = encodedValue(code);
        if (!v)
            continue;
        body.u32(static_cast<std::uint32_t>(v->size())).u16(code).bytes(v->data(), v->size());
        ++n;
    }
    ptp::ByteWriter w;
    w.u16(n);
    std::vector<std::uint8_t> out = w.take();
    const auto& b = body.buffer();
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

std::vector<std::uint8_t> PropertyStore::settingsBlob() const
{
    ptp::ByteWriter w;
    w.bytes("KVSB", 4).u16(kBlobVersion);
    std::uint16_t count = 0;
    for (const auto& [code, d] : m_props)
        count += isSetting(d) ? 1 : 0;
    w.u16(count);
    for (const auto& [code, d] : m_props)
        if (isSetting(d))
            writeEntry(w, code, d.dataType, d.current);
    w.u16(static_cast<std::uint16_t>(m_rawBlock.size())).bytes(m_rawBlock.data(), m_rawBlock.size());
    w.u16(static_cast<std::uint16_t>(m_listed.size()));
    for (std::uint16_t c : m_listed)
        w.u16(c);
    w.u8(static_cast<std::uint8_t>(kCustomSlots));
    for (const auto& slot : m_slots.all()) {
        w.u16(static_cast<std::uint16_t>(slot.size()));
        for (const auto& [code, v] : slot)
            writeEntry(w, code, m_props.at(code).dataType, v);
    }
    return w.take();
}

bool PropertyStore::restoreSettings(std::span<const std::uint8_t> blob)
{
    ptp::ByteReader r(blob);
    char magic[4] = {};
    r.bytes(magic, 4);
    const std::uint16_t version = r.u16();
    if (!r.ok() || std::string(magic, 4) != "KVSB" || version != kBlobVersion)
        return false;
    // Everything is checked before anything changes, so a bad blob leaves the camera as it was.
    auto readEntries = [&](bool slotEntries, std::vector<std::pair<std::uint16_t, PropValue>>& out) {
        const std::uint16_t count = r.u16();
        for (std::uint16_t i = 0; r.ok() && i < count; ++i) {
            const std::uint16_t code = r.u16(), type = r.u16();
            if (!r.ok())
                return false;
            auto v = ptp::readValue(r, type);
            const DevicePropDesc* d = find(code);
            if (!v || !d || d->dataType != type || !allowed(*d, *v))
                return false;
            if (slotEntries ? !CustomSlots::isSlotProperty(code) : !isSetting(*d))
                return false;
            out.emplace_back(code, std::move(*v));
        }
        return r.ok();
    };
    std::vector<std::pair<std::uint16_t, PropValue>> values;
    if (!readEntries(false, values))
        return false;
    const std::uint16_t blockSize = r.u16();
    auto block = r.take(blockSize);
    if (!r.ok() || blockSize != kRawBlockSize)
        return false;
    const std::uint16_t listed = r.u16();
    if (!r.ok() || listed > kMaxListed)
        return false;
    std::vector<std::uint16_t> codes(listed);
    for (auto& c : codes)
        c = r.u16();
    if (r.u8() != kCustomSlots || !r.ok())
        return false;
    std::array<CustomSlots::Values, kCustomSlots> slots;
    for (auto& slot : slots) {
        std::vector<std::pair<std::uint16_t, PropValue>> entries;
        if (!readEntries(true, entries))
            return false;
        for (auto& [code, v] : entries)
            slot[code] = std::move(v);
        if (slot.size() != m_slots.slot(1).size())
            return false;  // every slot whole, each setting once
    }
    if (r.remaining() != 0)
        return false;

    m_slots.replace(std::move(slots));
    for (auto& [code, v] : values)
        assign(m_props[code], v);
    loadSlot(std::get<std::uint64_t>(m_props[prop::SlotSelect].current));
    if (!std::equal(block.begin(), block.end(), m_rawBlock.begin(), m_rawBlock.end())) {
        m_rawBlock.assign(block.begin(), block.end());
        noteChanged(prop::RawBlock, 0);
    }
    m_listed = std::move(codes);
    return true;
}

}  // namespace camsim
