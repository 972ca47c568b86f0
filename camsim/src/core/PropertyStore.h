#pragma once
// The camera's device properties: typed descriptions with their current values, the raw properties (the RAW
// conversion block 0xD185 and the property list 0xD235), the custom setting slots, the changed-property list that
// a read of 0xD212 drains, and the settings blob (object handle 0) that saves and restores the writable ones.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CustomSlots.h"
#include "FocusGeometry.h"
#include "ptp/Datasets.h"

namespace camsim {

class PropertyStore {
public:
    PropertyStore();

    const ptp::DevicePropDesc* find(std::uint16_t code) const;  // typed properties only
    std::vector<std::uint16_t> codes() const;                   // every property the device information lists
    static bool isRaw(std::uint16_t code);                      // carried as plain bytes, without a description

    // Index: the second parameter of GetDevicePropValue and SetDevicePropValue, which names one of the values of
    // an indexed property (PropertyTable's indexedProperties); 0 is the property's own value. An index the
    // property does not have is refused (InvalidParameter from the host, false locally, nullopt on reading).

    // A SetDevicePropValue from the host: the value must be of the property's type with nothing left over, the
    // property writable and the value allowed by its form (or, for the release modes, a function the camera
    // knows). Raw properties take their own layouts. Returns the PTP response code.
    std::uint16_t setFromHost(std::uint16_t code, std::span<const std::uint8_t> data, std::uint32_t index = 0);
    // A change made on the camera itself (the simulator's set command, or the camera's own state): only the
    // type is checked, so that read-only properties such as the status can be driven. False with a reason.
    bool setLocal(std::uint16_t code, const ptp::PropValue& value, std::string* error = nullptr,
                  std::uint32_t index = 0);
    // Parses text for the property's type: integers in decimal or 0x hex (negative for signed types); arrays as
    // such integers separated by commas; strings as they stand.
    bool setLocalText(std::uint16_t code, const std::string& text, std::string* error = nullptr,
                      std::uint32_t index = 0);
    std::optional<ptp::PropValue> value(std::uint16_t code, std::uint32_t index = 0) const;
    // Replaces the values an enumerated integer property offers (the camera's own choice, such as the release
    // modes of another body). False when the property is unknown, not an enumeration or a value does not fit.
    bool setEnumeration(std::uint16_t code, const std::vector<std::int64_t>& values);
    // The value as GetDevicePropValue carries it (raw properties included; not the changed list).
    std::optional<std::vector<std::uint8_t>> encodedValue(std::uint16_t code, std::uint32_t index = 0) const;
    // Whether the property has that index (every property has index 0).
    bool hasIndex(std::uint16_t code, std::uint32_t index) const;
    // Drops the indexes above highest (a body with fewer of what the index counts).
    void limitIndexes(std::uint16_t code, std::uint32_t highest);

    // Puts a code on the changed list (coalescing repeats; the latest value wins).
    void noteChanged(std::uint16_t code, std::uint32_t value);
    // The changed list as 0xD212 carries it: u16 count, then {u16 code, u32 value}; at most 200 entries per
    // read, the rest stay for the next read. An empty list is the two bytes 00 00.
    std::vector<std::uint8_t> drainChanged();

    const std::vector<std::uint8_t>& rawBlock() const { return m_rawBlock; }
    const CustomSlots& slots() const { return m_slots; }

    // The settings blob, version 2: "KVSB", u16 version, u16 count, {u16 code, u16 type, value} for each
    // writable setting (actions such as the release mode and the power-off are not settings); then u16 length
    // and the RAW conversion block; u16 count and the codes of the property list; u8 slot count and for each
    // slot u16 count and its {code, type, value} entries. restoreSettings applies a blob written by
    // settingsBlob(); false (nothing changed) when malformed.
    std::vector<std::uint8_t> settingsBlob() const;
    bool restoreSettings(std::span<const std::uint8_t> blob);
    // Whether the blob starts as this camera's settings blobs do (its magic and version).
    static bool isSettingsBlob(std::span<const std::uint8_t> blob);

    static std::string formatValue(const ptp::PropValue& v);

    // The body's focus grids and sizes, which a host's focus-area write must fit, and whether its AF mode and
    // focus area follow the focus mode through the AF-setting slots. Without it any focus area is taken.
    void setFocusGeometry(FocusGeometry geometry) { m_focus = std::move(geometry); }

private:
    void add(ptp::DevicePropDesc d);
    bool assign(ptp::DevicePropDesc& d, const ptp::PropValue& v);
    bool assignIndexed(std::uint16_t code, std::uint32_t index, const ptp::PropValue& v);
    void followUp(std::uint16_t code, const ptp::PropValue& v);
    void changeWhiteBalanceTune(const ptp::PropValue& mode);
    bool allowed(const ptp::DevicePropDesc& d, const ptp::PropValue& v) const;
    std::uint16_t setRawFromHost(std::uint16_t code, std::span<const std::uint8_t> data);
    std::vector<std::uint8_t> propertyListValue() const;
    void loadSlot(std::uint64_t number);
    bool focusAreaFits(std::uint32_t index, const ptp::PropValue& v) const;
    // The index a value is kept at: the index naming a body's one focus area is its area in use (index 0).
    std::uint32_t storedIndex(std::uint16_t code, std::uint32_t index) const;
    std::int64_t integerAt(std::uint16_t code, std::uint32_t index) const;
    // A focus-mode change: the AF mode and focus area in use go to the slot of the mode left, and those of the
    // mode entered come into use.
    void switchFocusSlots(const ptp::PropValue& left, const ptp::PropValue& entered);
    static std::vector<std::uint8_t> defaultRawBlock();

    std::map<std::uint16_t, ptp::DevicePropDesc> m_props;
    // The values of the indexed properties at indexes 1 and up, by code.
    std::map<std::uint16_t, std::vector<ptp::PropValue>> m_indexed;
    // Properties whose writable values are not their description's form.
    std::map<std::uint16_t, std::function<bool(const ptp::PropValue&)>> m_accepts;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> m_changed;
    std::vector<std::uint8_t> m_rawBlock;
    std::vector<std::uint16_t> m_listed;  // the property list's selection, in the host's order
    CustomSlots m_slots;
    FocusGeometry m_focus;
    ptp::PropValue m_tuneMode;  // the white-balance mode whose tune the shift in effect is
};

// Low 32 bits of an integer value (two's complement for negative ones); 0 for strings.
std::uint32_t changedWord(const ptp::PropValue& v);

}  // namespace camsim
