#include "PropertyStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "camsim/VendorCodes.h"
#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

using ptp::DevicePropDesc;
using ptp::PropValue;
namespace dt = ptp::dt;

constexpr std::uint16_t kBlobVersion = 1;

bool isSigned(std::uint16_t t) { return t == dt::Int8 || t == dt::Int16 || t == dt::Int32 || t == dt::Int64; }
bool isInteger(std::uint16_t t) { return t >= dt::Int8 && t <= dt::UInt64; }
unsigned width(std::uint16_t t) { return isInteger(t) ? 1u << ((t - 1) / 2) : 0; }

// A value of the variant kind the codecs use for the type.
PropValue num(std::uint16_t type, std::int64_t v) {
    if (isSigned(type)) return v;
    return static_cast<std::uint64_t>(v);
}

bool fitsType(std::uint16_t type, const PropValue& v) {
    if (type == dt::Str) return std::holds_alternative<std::string>(v);
    if (!isInteger(type)) return false;
    const unsigned bits = width(type) * 8;
    if (isSigned(type)) {
        auto* s = std::get_if<std::int64_t>(&v);
        if (!s) return false;
        if (bits == 64) return true;
        const std::int64_t lim = std::int64_t{1} << (bits - 1);
        return *s >= -lim && *s < lim;
    }
    auto* u = std::get_if<std::uint64_t>(&v);
    return u && (bits == 64 || *u < (std::uint64_t{1} << bits));
}

bool lessEq(const PropValue& a, const PropValue& b) {
    if (a.index() != b.index()) return false;
    if (auto* s = std::get_if<std::int64_t>(&a)) return *s <= std::get<std::int64_t>(b);
    if (auto* u = std::get_if<std::uint64_t>(&a)) return *u <= std::get<std::uint64_t>(b);
    if (auto* t = std::get_if<std::string>(&a)) return *t <= std::get<std::string>(b);
    return false;
}

bool onStep(const PropValue& v, const PropValue& min, const PropValue& step) {
    if (auto* s = std::get_if<std::int64_t>(&v)) {
        std::int64_t st = std::get<std::int64_t>(step);
        return st <= 0 || (static_cast<std::uint64_t>(*s) - static_cast<std::uint64_t>(std::get<std::int64_t>(min))) %
                                  static_cast<std::uint64_t>(st) == 0;
    }
    if (auto* u = std::get_if<std::uint64_t>(&v)) {
        std::uint64_t st = std::get<std::uint64_t>(step);
        return st == 0 || (*u - std::get<std::uint64_t>(min)) % st == 0;
    }
    return true;  // strings: the step means nothing
}

bool allowedByForm(const DevicePropDesc& d, const PropValue& v) {
    switch (d.form) {
    case DevicePropDesc::Range: return lessEq(d.minimum, v) && lessEq(v, d.maximum) && onStep(v, d.minimum, d.step);
    case DevicePropDesc::Enumeration: return std::find(d.enumeration.begin(), d.enumeration.end(), v) != d.enumeration.end();
    default: return true;
    }
}

DevicePropDesc plain(std::uint16_t code, std::uint16_t type, bool writable, PropValue def) {
    DevicePropDesc d;
    d.propertyCode = code;
    d.dataType = type;
    d.getSet = writable ? 1 : 0;
    d.factoryDefault = def;
    d.current = def;
    d.minimum = d.maximum = d.step = type == dt::Str ? PropValue{std::string()} : num(type, 0);
    return d;
}
DevicePropDesc plainInt(std::uint16_t code, std::uint16_t type, bool writable, std::int64_t def) {
    return plain(code, type, writable, num(type, def));
}
DevicePropDesc range(std::uint16_t code, std::uint16_t type, std::int64_t def, std::int64_t min, std::int64_t max,
                     std::int64_t step) {
    DevicePropDesc d = plainInt(code, type, true, def);
    d.form = DevicePropDesc::Range;
    d.minimum = num(type, min);
    d.maximum = num(type, max);
    d.step = num(type, step);
    return d;
}
DevicePropDesc list(std::uint16_t code, std::uint16_t type, std::int64_t def, std::initializer_list<std::int64_t> values) {
    DevicePropDesc d = plainInt(code, type, true, def);
    d.form = DevicePropDesc::Enumeration;
    for (auto v : values) d.enumeration.push_back(num(type, v));
    return d;
}
DevicePropDesc strings(std::uint16_t code, std::string def, std::initializer_list<const char*> values) {
    DevicePropDesc d = plain(code, dt::Str, true, def);
    d.form = DevicePropDesc::Enumeration;
    for (auto v : values) d.enumeration.emplace_back(std::string(v));
    return d;
}
DevicePropDesc readOnly(DevicePropDesc d) {
    d.getSet = 0;
    return d;
}

} // namespace

std::uint32_t changedWord(const PropValue& v) {
    if (auto* s = std::get_if<std::int64_t>(&v)) return static_cast<std::uint32_t>(*s);
    if (auto* u = std::get_if<std::uint64_t>(&v)) return static_cast<std::uint32_t>(*u);
    return 0;
}

PropertyStore::PropertyStore() {
    using namespace prop;
    // Status, identity and mode.
    add(plainInt(Status, dt::UInt16, true, 0));
    add(plainInt(ErrorDetail, dt::UInt32, false, 0));
    add(plainInt(CameraMode, dt::UInt16, false, 0x0005));
    add(plainInt(ObjectCounter, dt::UInt16, false, 0));
    add(plainInt(SdkCount, dt::UInt32, true, 0));
    add(plainInt(PowerOff, dt::UInt16, true, 0));
    add(plain(DeviceName, dt::Str, true, std::string()));
    add(plainInt(BodyFirmware, dt::UInt16, false, 0x0100));
    add(plainInt(LensFirmware, dt::UInt16, false, 0x0120));
    add(readOnly(plain(0xD36D, dt::Str, false, std::string("KX 23mm F2,2300001,23mm"))));
    add(plainInt(0xD38A, dt::UInt16, false, 1));
    add(plainInt(0xD38B, dt::UInt16, false, 2));
    add(range(0xD170, dt::UInt16, 0, 0, 100, 1));
    add(range(0xD38C, dt::UInt16, 0, 0, 100, 1));
    add(plain(0xD38D, dt::Str, false, std::string("2.0,2.8,4.0,5.6,8.0,11,16")));
    add(plain(0xD38E, dt::Str, false, std::string("23,35")));
    add(plainInt(0xD36A, dt::UInt32, false, 0x00000003));
    add(plain(0xD36B, dt::Str, false, std::string("100,0,0")));
    add(plainInt(FirmwareStatus, dt::UInt16, false, 0));
    // Shooting.
    add(list(PriorityMode, dt::UInt16, 1, {1, 2}));
    add(list(ReleaseMode, dt::UInt16, 0, {0, 1, 2, 4, 5, 6, 8, 12, 14, 0x40, 0x80, 0x104, 0x200, 0x300, 0x304,
                                          0x500, 0x8000, 0xA000}));
    add(plainInt(ReleaseModeEx, dt::UInt32, true, 0));
    add(plainInt(AfStatus, dt::UInt16, false, 0));
    add(plainInt(CustomWbStatus, dt::UInt16, false, 0));
    add(plainInt(0xD10B, dt::UInt16, false, 0));
    // Release status: the range's maximum is the mask of the status bits the camera reports.
    add(readOnly(range(ReleaseStatus, dt::UInt16, 0, 0, 0x0301, 1)));
    add(plainInt(0xD22D, dt::UInt16, false, 0));
    add(list(ExposureProgram, dt::UInt16, 2, {1, 2, 3, 4}));
    add(list(ExposureTime, dt::UInt32, 8000,
             {125, 250, 500, 1000, 2000, 4000, 8000, 16667, 33333, 66667, 125000, 250000, 500000, 1000000,
              0xFFFFFFFF}));
    add(list(ExposureBias, dt::Int16, 0,
             {-300, -267, -233, -200, -167, -133, -100, -67, -33, 0, 33, 67, 100, 133, 167, 200, 233, 267, 300}));
    add(range(Iso, dt::Int32, 200, 100, 12800, 1));
    add(range(0xD007, dt::UInt16, 100, 100, 400, 100));
    add(list(Metering, dt::UInt16, 2, {2, 3, 4}));
    add(list(FNumber, dt::UInt16, 280, {200, 280, 400, 560, 800, 1100, 1600}));
    add(list(WhiteBalance, dt::UInt16, 2, {2, 4, 6, 0x8001, 0x8002, 0x8007, 0x8008, 0x8009, 0x800A, 0x800B, 0x800C}));
    add(range(0xD017, dt::UInt16, 5500, 2500, 10000, 10));
    add(strings(MovieShutter, "0.5,180", {"0.5,180", "1,360", "0.25,90"}));
    add(list(0xD243, dt::Int16, 0, {-200, -100, 0, 100, 200}));
    add(range(0xD242, dt::Int32, 400, 100, 12800, 1));
    add(list(0xD240, dt::UInt16, 280, {200, 280, 400}));
    add(list(0xD26C, dt::UInt16, 2, {2, 4, 6}));
    add(range(0xD26F, dt::UInt16, 5500, 2500, 10000, 10));
    add(list(0xD271, dt::UInt16, 100, {100, 200, 400}));
    add(list(0xD272, dt::UInt16, 2, {2, 3, 4}));
    add(list(MediaRecord, dt::UInt16, 1, {1, 2, 3}));
    add(list(0xD230, dt::UInt16, 0, {0, 1}));
    add(list(0xD201, dt::UInt16, 1, {1, 2, 3, 8}));
    add(plainInt(0xD037, dt::UInt16, true, 0));
    add(list(FocusMode, dt::UInt16, 0x8001, {1, 0x8001, 0x8002}));
    add(plainInt(0xD183, dt::UInt16, true, 0));
    add(plain(0xD184, dt::Str, false, std::string("IOP0001")));
    add(plain(0xD186, dt::Str, false, std::string("")));
    add(plain(0xD187, dt::Str, false, std::string("")));
    add(range(0xD18C, dt::UInt16, 1, 1, 7, 1));
    // One property of each remaining integer type and form.
    add(range(TestInt8, dt::Int8, -5, -100, 100, 5));
    add(list(TestUInt8, dt::UInt8, 200, {0, 100, 200, 255}));
    add(plainInt(TestInt16, dt::Int16, true, -12345));
    add(range(TestInt32, dt::Int32, -100000, -2000000, 2000000, 100));
    add(list(TestUInt32, dt::UInt32, 0xFFFFFFF0, {0, 1, 0xFFFFFFF0}));
    add(plainInt(TestInt64, dt::Int64, true, -1234567890123LL));
    add(plain(TestUInt64, dt::UInt64, true, std::uint64_t{0xFEDCBA9876543210ULL}));
    {
        DevicePropDesc d = plain(TestStringRange, dt::Str, true, std::string("M"));
        d.form = DevicePropDesc::Range;
        d.minimum = std::string("A");
        d.maximum = std::string("Z");
        d.step = std::string("");
        add(d);
    }
    add(range(TestUInt16Range, dt::UInt16, 50, 0, 100, 10));
}

void PropertyStore::add(DevicePropDesc d) { m_props[d.propertyCode] = std::move(d); }

const DevicePropDesc* PropertyStore::find(std::uint16_t code) const {
    auto it = m_props.find(code);
    return it == m_props.end() ? nullptr : &it->second;
}

std::vector<std::uint16_t> PropertyStore::codes() const {
    std::vector<std::uint16_t> out;
    for (const auto& [code, d] : m_props) out.push_back(code);
    out.push_back(prop::ChangedList);
    std::sort(out.begin(), out.end());
    return out;
}

bool PropertyStore::assign(DevicePropDesc& d, const PropValue& v) {
    if (d.current == v) return false;
    d.current = v;
    noteChanged(d.propertyCode, changedWord(v));
    return true;
}

std::uint16_t PropertyStore::setFromHost(std::uint16_t code, std::span<const std::uint8_t> data) {
    auto it = m_props.find(code);
    if (it == m_props.end()) return ptp::rc::DevicePropNotSupported;
    DevicePropDesc& d = it->second;
    if (!d.getSet) return ptp::rc::AccessDenied;
    ptp::ByteReader r(data);
    auto v = ptp::readValue(r, d.dataType);
    if (!v || r.remaining() != 0) return ptp::rc::InvalidDevicePropFormat;
    if (!allowedByForm(d, *v)) return ptp::rc::InvalidDevicePropValue;
    assign(d, *v);
    return ptp::rc::OK;
}

bool PropertyStore::setLocal(std::uint16_t code, const PropValue& value, std::string* error) {
    auto it = m_props.find(code);
    if (it == m_props.end()) {
        if (error) *error = "unknown property";
        return false;
    }
    if (!fitsType(it->second.dataType, value)) {
        if (error) *error = "value does not fit the property's type";
        return false;
    }
    assign(it->second, value);
    return true;
}

bool PropertyStore::setLocalText(std::uint16_t code, const std::string& text, std::string* error) {
    const DevicePropDesc* d = find(code);
    if (!d) {
        if (error) *error = "unknown property";
        return false;
    }
    if (d->dataType == dt::Str) return setLocal(code, text, error);
    errno = 0;
    char* end = nullptr;
    PropValue v;
    if (isSigned(d->dataType)) {
        long long s = std::strtoll(text.c_str(), &end, 0);
        v = static_cast<std::int64_t>(s);
    } else {
        if (!text.empty() && text[0] == '-') {
            if (error) *error = "negative value for an unsigned property";
            return false;
        }
        unsigned long long u = std::strtoull(text.c_str(), &end, 0);
        v = static_cast<std::uint64_t>(u);
    }
    if (text.empty() || errno == ERANGE || !end || *end != '\0') {
        if (error) *error = "not a number: " + text;
        return false;
    }
    return setLocal(code, v, error);
}

std::optional<PropValue> PropertyStore::value(std::uint16_t code) const {
    const DevicePropDesc* d = find(code);
    if (!d) return std::nullopt;
    return d->current;
}

std::optional<std::vector<std::uint8_t>> PropertyStore::encodedValue(std::uint16_t code) const {
    const DevicePropDesc* d = find(code);
    if (!d) return std::nullopt;
    ptp::ByteWriter w;
    if (!ptp::writeValue(w, d->dataType, d->current)) return std::nullopt;
    return w.take();
}

void PropertyStore::noteChanged(std::uint16_t code, std::uint32_t value) {
    for (auto& e : m_changed)
        if (e.first == code) {
            e.second = value;
            return;
        }
    m_changed.emplace_back(code, value);
}

std::vector<std::uint8_t> PropertyStore::drainChanged() {
    const std::size_t n = std::min(m_changed.size(), kMaxChangedEntries);
    ptp::ByteWriter w;
    w.u16(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) w.u16(m_changed[i].first).u32(m_changed[i].second);
    m_changed.erase(m_changed.begin(), m_changed.begin() + static_cast<std::ptrdiff_t>(n));
    return w.take();
}

std::vector<std::uint8_t> PropertyStore::settingsBlob() const {
    ptp::ByteWriter w;
    w.bytes("KVSB", 4).u16(kBlobVersion);
    std::uint16_t count = 0;
    for (const auto& [code, d] : m_props) count += d.getSet ? 1 : 0;
    w.u16(count);
    for (const auto& [code, d] : m_props) {
        if (!d.getSet) continue;
        w.u16(code).u16(d.dataType);
        ptp::writeValue(w, d.dataType, d.current);
    }
    return w.take();
}

bool PropertyStore::restoreSettings(std::span<const std::uint8_t> blob) {
    ptp::ByteReader r(blob);
    char magic[4] = {};
    r.bytes(magic, 4);
    const std::uint16_t version = r.u16();
    const std::uint16_t count = r.u16();
    if (!r.ok() || std::string(magic, 4) != "KVSB" || version != kBlobVersion) return false;
    // Everything is checked before anything changes, so a bad blob leaves the camera as it was.
    std::vector<std::pair<std::uint16_t, PropValue>> values;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t code = r.u16(), type = r.u16();
        if (!r.ok()) return false;
        auto v = ptp::readValue(r, type);
        const DevicePropDesc* d = find(code);
        if (!v || !d || !d->getSet || d->dataType != type || !allowedByForm(*d, *v)) return false;
        values.emplace_back(code, std::move(*v));
    }
    if (r.remaining() != 0) return false;
    for (auto& [code, v] : values) assign(m_props[code], v);
    return true;
}

std::string PropertyStore::formatValue(const PropValue& v) {
    if (auto* s = std::get_if<std::int64_t>(&v)) return std::to_string(*s);
    if (auto* u = std::get_if<std::uint64_t>(&v)) return std::to_string(*u);
    if (auto* t = std::get_if<std::string>(&v)) return *t;
    return "";
}

} // namespace camsim
