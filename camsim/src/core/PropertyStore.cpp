/*
 * Holds the camera's property values and carries each write through to its consequences. A host
 * write is decoded and checked for access and permitted values, a local one just for its type;
 * both then reach assignIndexed(). At index 0 that calls assign(), which records the change and
 * runs followUp(), and this may assign further properties in turn. Recorded changes wait in
 * m_changed until drainChanged() hands them over. Index 0 is the value in m_props; index n is
 * element n - 1 in m_indexed.
 */
#include "PropertyStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "PropertyGroups.h"
#include "PropertyTable.h"
#include "ReleaseFunction.h"
#include "camsim/VendorCodes.h"
#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

using ptp::DevicePropDesc;
using ptp::PropValue;
namespace dt = ptp::dt;

// PTP numbers its integer types in signed and unsigned pairs of doubling size: type 4 gives (4 -
// 1) / 2 = 1, so 1 << 1 = 2 bytes.
unsigned width(std::uint16_t t) { return isIntegerType(t) ? 1u << ((t - 1) / 2) : 0; }

bool fitsType(std::uint16_t type, const PropValue& v);

// An array fits when each of its elements fits the element type.
bool fitsArray(std::uint16_t type, const PropValue& v)
{
    auto* elements = std::get_if<std::vector<std::int64_t>>(&v);
    if (!elements)
        return false;
    const auto element = static_cast<std::uint16_t>(type & ~dt::Array);
    return std::all_of(elements->begin(), elements->end(), [&](std::int64_t e) {
        // The sign is tested on the element itself, because a negative number turned into a 64-bit
        // unsigned one would pass as a large value.
        return fitsType(element, typedNumber(element, e)) && (isSignedType(element) || e >= 0);
    });
}

bool fitsType(std::uint16_t type, const PropValue& v)
{
    // Comes before the array test, as the text code also carries the array bit.
    if (type == dt::Str)
        return std::holds_alternative<std::string>(v);
    if ((type & dt::Array) && isIntegerType(static_cast<std::uint16_t>(type & ~dt::Array)))
        return fitsArray(type, v);
    if (!isIntegerType(type))
        return false;
    const unsigned bits = width(type) * 8;
    if (isSignedType(type)) {
        auto* s = std::get_if<std::int64_t>(&v);
        if (!s)
            return false;
        // Returns early because the limit for 64 bits, 1 << 63, does not fit an int64.
        if (bits == 64)
            return true;
        // For 16 bits the limit is 32768, which admits -32768 to 32767.
        const std::int64_t lim = std::int64_t{1} << (bits - 1);
        return *s >= -lim && *s < lim;
    }
    auto* u = std::get_if<std::uint64_t>(&v);
    // 64 bits are handled first, since shifting by the full width is undefined.
    return u && (bits == 64 || *u < (std::uint64_t{1} << bits));
}

// Values of different kinds are not ordered, so a range whose limits have another kind than the
// value refuses it. Arrays are not ordered either.
bool lessEq(const PropValue& a, const PropValue& b)
{
    if (a.index() != b.index())
        return false;
    if (auto* s = std::get_if<std::int64_t>(&a))
        return *s <= std::get<std::int64_t>(b);
    if (auto* u = std::get_if<std::uint64_t>(&a))
        return *u <= std::get<std::uint64_t>(b);
    if (auto* t = std::get_if<std::string>(&a))
        return *t <= std::get<std::string>(b);
    return false;
}

// Expects v to be at least min and of the same kind as min and step; otherwise std::get throws.
bool onStep(const PropValue& v, const PropValue& min, const PropValue& step)
{
    if (auto* s = std::get_if<std::int64_t>(&v)) {
        std::int64_t st = std::get<std::int64_t>(step);
        // The subtraction is unsigned so that far-apart limits cannot overflow. With min -3000 and
        // step 1000, the value -1000 gives 2000 % 1000 = 0 and is on a step. A step of 0 or less
        // puts no condition on the value.
        return st <= 0 || (static_cast<std::uint64_t>(*s) - static_cast<std::uint64_t>(std::get<std::int64_t>(min))) %
                                  static_cast<std::uint64_t>(st) ==
                              0;
    }
    if (auto* u = std::get_if<std::uint64_t>(&v)) {
        std::uint64_t st = std::get<std::uint64_t>(step);
        return st == 0 || (*u - std::get<std::uint64_t>(min)) % st == 0;
    }
    return true;  // strings: the step means nothing
}

bool allowedByForm(const DevicePropDesc& d, const PropValue& v)
{
    switch (d.form) {
    // The order counts: the two comparisons establish the kind and the lower limit that onStep
    // relies on.
    case DevicePropDesc::Range: return lessEq(d.minimum, v) && lessEq(v, d.maximum) && onStep(v, d.minimum, d.step);
    case DevicePropDesc::Enumeration:
        return std::find(d.enumeration.begin(), d.enumeration.end(), v) != d.enumeration.end();
    default: return true;
    }
}

// The F-numbers and focal lengths of the 18-55 mm F2.8-4 lens at a zoom position (0 wide, 100 tele).
std::string fNumbersAt(std::uint64_t zoom)
{
    static const unsigned stops[] = {280, 320,  360,  400,  450,  500,  560,  630,  710, 800,
                                     900, 1000, 1100, 1300, 1400, 1600, 1800, 2000, 2200};
    // The widest stop closes in steps as the lens zooms in: at 50 it is 360, so the list runs from
    // 360 to 2200.
    const unsigned widest = zoom >= 70 ? 400 : zoom >= 35 ? 360 : zoom >= 10 ? 320 : 280;
    std::string out;
    for (unsigned s : stops) {
        if (s < widest)
            continue;
        if (!out.empty())
            out += ',';
        out += std::to_string(s);
    }
    return out;
}
std::string focalLengthsAt(std::uint64_t zoom)
{
    // Adding 50 before dividing by 100 rounds to the nearest millimetre: zoom 50 gives 1900 / 100
    // = 19, so 37 mm. Positions above 100 count as 100, which gives 55 mm.
    const std::uint64_t focal = 18 + (std::min<std::uint64_t>(zoom, 100) * 37 + 50) / 100;
    // The second number is one and a half times the first, rounded up: 37 gives 112 / 2 = 56, so
    // the text is "37,56".
    return std::to_string(focal) + "," + std::to_string((focal * 3 + 1) / 2);
}

}  // namespace

// Reduces a value to its low 32 bits, so -1 becomes 0xFFFFFFFF. Texts and arrays give 0: the
// change list can tell that they changed but not to what.
std::uint32_t changedWord(const PropValue& v)
{
    if (auto* s = std::get_if<std::int64_t>(&v))
        return static_cast<std::uint32_t>(*s);
    if (auto* u = std::get_if<std::uint64_t>(&v))
        return static_cast<std::uint32_t>(*u);
    return 0;
}

// The order matters: the slots, the listed codes and the indexed values are all derived from the
// descriptions added first.
PropertyStore::PropertyStore()
{
    for (auto& d : cameraProperties())
        add(std::move(d));
    // A release mode is permitted when decodeRelease understands it, whatever the form of its
    // description says.
    auto releaseCheck = [](bool extended) {
        return [extended](const PropValue& v) { return decodeRelease(extended, changedWord(v)).has_value(); };
    };
    m_accepts[prop::ReleaseMode] = releaseCheck(false);
    m_accepts[prop::ReleaseModeEx] = releaseCheck(true);
    for (PropertyGroup& group : propertyGroups())
        for (auto& [code, accept] : group.accepts)
            m_accepts[code] = std::move(accept);
    CustomSlots::Values factory;
    for (const auto& [code, d] : m_props)
        if (CustomSlots::isSlotProperty(code))
            factory[code] = d.factoryDefault;
    m_slots.reset(factory);
    m_rawBlock = defaultRawBlock();
    for (const auto& [code, d] : m_props)
        m_listed.push_back(code);
    for (const auto& [code, highest] : indexedProperties())
        m_indexed[code].assign(highest, m_props.at(code).factoryDefault);
    m_tuneMode = m_props.at(prop::WhiteBalance).current;
}

// One index of the focus area can be another name for index 0. If oneAreaIndex is 3, reads and
// writes at 3 go to the current value. Callers translate the index before they check or use it.
std::uint32_t PropertyStore::storedIndex(std::uint16_t code, std::uint32_t index) const
{
    return code == prop::FocusArea && index != 0 && index == m_focus.oneAreaIndex ? 0 : index;
}

// Index 0 is accepted for any code, even an unknown one, so callers must look up the property
// separately.
bool PropertyStore::hasIndex(std::uint16_t code, std::uint32_t index) const
{
    if (index == 0)
        return true;
    auto it = m_indexed.find(code);
    return it != m_indexed.end() && index <= it->second.size();
}

// Can shorten the list but not extend it; a highest index of 0 leaves just the current value.
void PropertyStore::limitIndexes(std::uint16_t code, std::uint32_t highest)
{
    auto it = m_indexed.find(code);
    if (it != m_indexed.end() && it->second.size() > highest)
        it->second.resize(highest);
}

// Requires a known code and an index that hasIndex() accepted, because the element is reached
// without a check. Returns whether the value changed.
bool PropertyStore::assignIndexed(std::uint16_t code, std::uint32_t index, const PropValue& v)
{
    if (index == 0)
        return assign(m_props[code], v);
    PropValue& slot = m_indexed[code][index - 1];
    if (slot == v)
        return false;
    slot = v;
    // The change list carries the code without the index. Unlike a write at index 0, this one sets
    // off no follow-up changes.
    noteChanged(code, changedWord(v));
    return true;
}

// A missing property or index, a text and an array all read as 0.
std::int64_t PropertyStore::integerAt(std::uint16_t code, std::uint32_t index) const
{
    const std::optional<PropValue> v = value(code, index);
    if (!v)
        return 0;
    if (const auto* u = std::get_if<std::uint64_t>(&*v))
        return static_cast<std::int64_t>(*u);
    if (const auto* i = std::get_if<std::int64_t>(&*v))
        return *i;
    return 0;
}

bool PropertyStore::focusAreaFits(std::uint32_t index, const PropValue& v) const
{
    const auto* area = std::get_if<std::vector<std::int64_t>>(&v);
    // The three elements are read by position below, so the length has to be settled first.
    if (!area || area->size() != 3)
        return false;
    // The grid is the one in use; the size one of the AF mode in use or, for a slot, of that slot's AF mode (an
    // area copied into every slot carries the size of the mode it came from).
    const std::int64_t grid = integerAt(prop::NumberFocusPoint, 0);
    const auto fitsMode = [&](std::uint32_t at) {
        return m_focus.fits(grid, integerAt(prop::AFMode, at), (*area)[0], (*area)[1], (*area)[2]);
    };
    // For index 0 the mode in use decides alone. Another index also passes if its own AF mode
    // accepts the area.
    return fitsMode(0) || (index != 0 && hasIndex(prop::AFMode, index) && fitsMode(index));
}

// Runs after the focus mode has been overwritten, which is why the mode left is passed in. A mode
// without a slot counts as slot 0 and is neither saved nor loaded.
void PropertyStore::switchFocusSlots(const PropValue& left, const PropValue& entered)
{
    if (!m_focus.perFocusMode)
        return;
    const auto slotOf = [](const PropValue& mode) {
        const auto* code = std::get_if<std::uint64_t>(&mode);
        return code ? FocusGeometry::slotOfFocusMode(static_cast<std::int64_t>(*code)) : 0u;
    };
    const std::uint32_t from = slotOf(left), to = slotOf(entered);
    for (std::uint16_t kept : {prop::AFMode, prop::FocusArea}) {
        // Saving comes before loading, or the values of the mode left would be lost. The save is
        // silent, while the load goes through assign() so that the change is recorded.
        if (from != 0 && hasIndex(kept, from))
            m_indexed[kept][from - 1] = m_props[kept].current;
        if (to != 0 && hasIndex(kept, to))
            assign(m_props[kept], m_indexed[kept][to - 1]);
    }
}

void PropertyStore::add(DevicePropDesc d) { m_props[d.propertyCode] = std::move(d); }

const DevicePropDesc* PropertyStore::find(std::uint16_t code) const
{
    auto it = m_props.find(code);
    return it == m_props.end() ? nullptr : &it->second;
}

bool PropertyStore::isRaw(std::uint16_t code)
{
    // These three are served as raw bytes outside m_props, so codes() has to add them by hand.
    return code == prop::ChangedList || code == prop::RawBlock || code == prop::PropertyList;
}

std::vector<std::uint16_t> PropertyStore::codes() const
{
    std::vector<std::uint16_t> out;
    for (const auto& [code, d] : m_props)
        out.push_back(code);
    for (std::uint16_t raw : {prop::ChangedList, prop::RawBlock, prop::PropertyList})
        out.push_back(raw);
    std::sort(out.begin(), out.end());
    return out;
}

// A registered check replaces the form's check entirely; a value outside the form passes if the
// check accepts it.
bool PropertyStore::allowed(const DevicePropDesc& d, const PropValue& v) const
{
    auto accept = m_accepts.find(d.propertyCode);
    if (accept != m_accepts.end())
        return accept->second(v);
    return allowedByForm(d, v);
}

// An equal value stops here without a record or follow-ups, which also keeps assignments that lead
// back to the same property from going round.
bool PropertyStore::assign(DevicePropDesc& d, const PropValue& v)
{
    if (d.current == v)
        return false;
    const PropValue before = d.current;
    d.current = v;
    // Recorded before the follow-ups, so a property new to the change list stands ahead of the
    // ones it alters.
    noteChanged(d.propertyCode, changedWord(v));
    if (d.propertyCode == prop::FocusMode)
        switchFocusSlots(before, v);
    followUp(d.propertyCode, v);
    return true;
}

// What the camera changes by itself when a property changes.
void PropertyStore::followUp(std::uint16_t code, const PropValue& v)
{
    if (CustomSlots::isSlotProperty(code)) {
        const std::uint64_t selected = std::get<std::uint64_t>(m_props[prop::SlotSelect].current);
        // A changed slot property is written through to the selected slot, so the slot always
        // mirrors later edits. With no valid slot selected, just the current value changes.
        if (CustomSlots::validSlot(selected))
            m_slots.store(selected, code, v);
    } else if (code == prop::WhiteBalance) {
        changeWhiteBalanceTune(v);
    } else if (code == prop::CropMode && hasIndex(code, 1)) {
        // Any crop mode crops the picture: bit 0 of the crop state word follows the mode.
        const std::uint64_t state = std::get<std::uint64_t>(m_indexed[code][0]);
        const bool cropped = std::get<std::uint64_t>(v) != 0;
        // A state of 6 becomes 7 with a crop mode and returns to 6 without one; the other bits
        // stay. Index 1 has no follow-ups, so this does not lead back here.
        assignIndexed(code, 1, PropValue{cropped ? state | 1u : state & ~std::uint64_t{1}});
    } else if (code == prop::SlotSelect) {
        // The new selection is already current at this point, so values loaded from the slot are
        // stored back into that same slot and not into the one just left.
        loadSlot(std::get<std::uint64_t>(v));
    } else if (code == prop::LensZoomSelect) {
        const std::uint64_t zoom = std::get<std::uint64_t>(v);
        assign(m_props[prop::LensFNumbers], fNumbersAt(zoom));
        assign(m_props[prop::LensFocalLengths], focalLengthsAt(zoom));
    }
}

// The white-balance shift in effect is the tune of the mode in effect: the mode left keeps it at its index, and
// the tune kept for the new mode comes into effect.
void PropertyStore::changeWhiteBalanceTune(const PropValue& mode)
{
    const auto& modes = m_props[prop::WhiteBalance].enumeration;
    // Gives a mode's place in the enumeration counted from 1, or 0 if it is not listed. With modes
    // {2, 4, 5}, going from 2 to 5 means left = 1 and entered = 3.
    auto indexOf = [&](const PropValue& m) -> std::uint32_t {
        const auto it = std::find(modes.begin(), modes.end(), m);
        return it == modes.end() ? 0 : static_cast<std::uint32_t>(it - modes.begin()) + 1;
    };
    // The mode left comes from m_tuneMode, because the property itself already holds the new mode.
    const std::uint32_t left = indexOf(m_tuneMode), entered = indexOf(mode);
    m_tuneMode = mode;
    for (std::uint16_t shift : {prop::WhiteBalanceShiftRed, prop::WhiteBalanceShiftBlue}) {
        // Index 0 passes this test, so an unlisted mode is sorted out by the two conditions below:
        // nothing is saved for it or loaded from it.
        if (!hasIndex(shift, left) || !hasIndex(shift, entered))
            continue;
        if (left != 0)
            m_indexed[shift][left - 1] = m_props[shift].current;
        if (entered != 0)
            assign(m_props[shift], m_indexed[shift][entered - 1]);
    }
}

void PropertyStore::loadSlot(std::uint64_t number)
{
    if (!CustomSlots::validSlot(number))
        return;  // the camera itself may be told anything
    // Going through assign() records just the values that differ from those in effect.
    for (const auto& [code, v] : m_slots.slot(number))
        assign(m_props[code], v);
}

// The order of the checks decides which response code the host gets when several things are wrong:
// unknown property, then index, access, format and finally value.
std::uint16_t PropertyStore::setFromHost(std::uint16_t code, std::span<const std::uint8_t> data, std::uint32_t index)
{
    if (isRaw(code))
        return index == 0 ? setRawFromHost(code, data) : ptp::rc::InvalidParameter;
    auto it = m_props.find(code);
    if (it == m_props.end())
        return ptp::rc::DevicePropNotSupported;
    // Translated before the index check, so the alternative index of the focus area works even
    // where no value is stored for it.
    index = storedIndex(code, index);
    if (!hasIndex(code, index))
        return ptp::rc::InvalidParameter;
    DevicePropDesc& d = it->second;
    if (!d.getSet)
        return ptp::rc::AccessDenied;
    ptp::ByteReader r(data);
    auto v = ptp::readValue(r, d.dataType);
    // Bytes left over after the value are refused as well, so the data must match the type
    // exactly.
    if (!v || r.remaining() != 0)
        return ptp::rc::InvalidDevicePropFormat;
    if (!allowed(d, *v) || (code == prop::FocusArea && !focusAreaFits(index, *v)))
        return ptp::rc::InvalidDevicePropValue;
    // Writing the value already held still answers OK, but records no change.
    assignIndexed(code, index, *v);
    return ptp::rc::OK;
}

// Replaces the permitted values and leaves the current one alone, even if it is no longer among
// them. An empty list makes the form refuse each host write. No change is recorded.
bool PropertyStore::setEnumeration(std::uint16_t code, const std::vector<std::int64_t>& values)
{
    auto it = m_props.find(code);
    if (it == m_props.end() || it->second.form != ptp::DevicePropDesc::Enumeration ||
        !isIntegerType(it->second.dataType))
        return false;
    std::vector<PropValue> list;
    for (std::int64_t v : values)
        list.push_back(typedNumber(it->second.dataType, v));
    it->second.enumeration = std::move(list);
    return true;
}

// Checks the type but neither the form nor write access, so the local side can set read-only
// properties and values a host could not write. error may be null.
bool PropertyStore::setLocal(std::uint16_t code, const PropValue& value, std::string* error, std::uint32_t index)
{
    auto it = m_props.find(code);
    if (it == m_props.end()) {
        if (error)
            *error = isRaw(code) ? "raw property" : "unknown property";
        return false;
    }
    index = storedIndex(code, index);
    if (!hasIndex(code, index)) {
        if (error)
            *error = "no such index";
        return false;
    }
    if (!fitsType(it->second.dataType, value)) {
        if (error)
            *error = "value does not fit the property's type";
        return false;
    }
    assignIndexed(code, index, value);
    return true;
}

namespace {

// One integer of the type, in decimal or 0x hex; nullopt with a reason.
std::optional<PropValue> parseInteger(std::uint16_t type, const std::string& text, std::string* error)
{
    // strtoll and strtoull set errno on overflow but do not clear it, so an old ERANGE would look
    // like a failure here.
    errno = 0;
    char* end = nullptr;
    PropValue v;
    if (isSignedType(type)) {
        long long s = std::strtoll(text.c_str(), &end, 0);
        v = static_cast<std::int64_t>(s);
    } else {
        // strtoull would accept "-1" and wrap it to the largest value.
        if (!text.empty() && text[0] == '-') {
            if (error)
                *error = "negative value for an unsigned property";
            return std::nullopt;
        }
        unsigned long long u = std::strtoull(text.c_str(), &end, 0);
        v = static_cast<std::uint64_t>(u);
    }
    // Empty text needs its own test, since end then points at the terminator as it does after a
    // full parse. A number too large for a narrower type still passes: 70000 for a 16-bit property
    // is refused later, in setLocal().
    if (text.empty() || errno == ERANGE || !end || *end != '\0') {
        if (error)
            *error = "not a number: " + text;
        return std::nullopt;
    }
    return v;
}

std::int64_t asInt64(const PropValue& v)
{
    if (auto* s = std::get_if<std::int64_t>(&v))
        return *s;
    // An unsigned value above the int64 range turns negative here, and fitsArray() then refuses it
    // for an unsigned element type.
    return static_cast<std::int64_t>(std::get<std::uint64_t>(v));
}

}  // namespace

bool PropertyStore::setLocalText(std::uint16_t code, const std::string& text, std::string* error, std::uint32_t index)
{
    const DevicePropDesc* d = find(code);
    if (!d || d->dataType == dt::Str)
        return setLocal(code, text, error, index);  // unknown: gives the reason
    if (d->dataType & dt::Array) {
        const auto element = static_cast<std::uint16_t>(d->dataType & ~dt::Array);
        std::vector<std::int64_t> elements;
        std::size_t at = 0;
        // Empty text makes an empty array. For "1,2" the start moves from 0 to 2 to 4, past the
        // length of 3, and the loop ends. "1," leaves an empty last piece, which fails to parse.
        while (!text.empty() && at <= text.size()) {
            const std::size_t comma = std::min(text.find(',', at), text.size());
            auto v = parseInteger(element, text.substr(at, comma - at), error);
            if (!v)
                return false;
            elements.push_back(asInt64(*v));
            at = comma + 1;
        }
        return setLocal(code, elements, error, index);
    }
    auto v = parseInteger(d->dataType, text, error);
    return v && setLocal(code, *v, error, index);
}

// Gives nothing for an unknown property or index. The result is a copy, unaffected by later
// writes.
std::optional<PropValue> PropertyStore::value(std::uint16_t code, std::uint32_t index) const
{
    const DevicePropDesc* d = find(code);
    index = storedIndex(code, index);
    if (!d || !hasIndex(code, index))
        return std::nullopt;
    return index == 0 ? d->current : m_indexed.at(code)[index - 1];
}

std::optional<std::vector<std::uint8_t>> PropertyStore::encodedValue(std::uint16_t code, std::uint32_t index) const
{
    // ChangedList has no branch here: drainChanged() produces it, and reading it uses up the
    // entries.
    if (index == 0 && code == prop::RawBlock)
        return m_rawBlock;
    if (index == 0 && code == prop::PropertyList)
        return propertyListValue();
    const DevicePropDesc* d = find(code);
    const auto v = value(code, index);
    if (!d || !v)
        return std::nullopt;
    ptp::ByteWriter w;
    if (!ptp::writeValue(w, d->dataType, *v))
        return std::nullopt;
    return w.take();
}

// Keeps one entry per property: a further change updates the value but not the place. Changes to
// A, B and A again leave A with its latest value, then B.
void PropertyStore::noteChanged(std::uint16_t code, std::uint32_t value)
{
    for (auto& e : m_changed)
        if (e.first == code) {
            e.second = value;
            return;
        }
    m_changed.emplace_back(code, value);
}

std::vector<std::uint8_t> PropertyStore::drainChanged()
{
    // Entries beyond the limit stay queued for the next call.
    const std::size_t n = std::min(m_changed.size(), kMaxChangedEntries);
    ptp::ByteWriter w;
    w.u16(static_cast<std::uint16_t>(n));
    // Each entry is a 16-bit code and a 32-bit value after the 16-bit count, so three entries take
    // 2 + 3 * 6 = 20 bytes.
    for (std::size_t i = 0; i < n; ++i)
        w.u16(m_changed[i].first).u32(m_changed[i].second);
    m_changed.erase(m_changed.begin(), m_changed.begin() + static_cast<std::ptrdiff_t>(n));
    return w.take();
}

std::string PropertyStore::formatValue(const PropValue& v)
{
    if (auto* s = std::get_if<std::int64_t>(&v))
        return std::to_string(*s);
    if (auto* u = std::get_if<std::uint64_t>(&v))
        return std::to_string(*u);
    if (auto* t = std::get_if<std::string>(&v))
        return *t;
    std::string out;
    // Elements are joined by commas, the form setLocalText() reads back.
    for (std::int64_t e : std::get<std::vector<std::int64_t>>(v))
        out += (out.empty() ? "" : ",") + std::to_string(e);
    return out;
}

}  // namespace camsim
