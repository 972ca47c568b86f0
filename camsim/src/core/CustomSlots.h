#pragma once
// The camera's seven custom setting slots: a name and the 23 image settings each. The slot properties
// (0xD18D-0xD1A4) show the slot that the selector 0xD18C picks; what the host writes there is kept in that slot.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "camsim/VendorCodes.h"
#include "ptp/Datasets.h"

namespace camsim {

class CustomSlots {
public:
    using Values = std::map<std::uint16_t, ptp::PropValue>;  // slot property code -> value

    // Every slot gets the given values of the slot properties and the name "CUSTOM n".
    void reset(const Values& factory);

    static bool isSlotProperty(std::uint16_t code);  // 0xD18D-0xD1A4
    static bool validSlot(std::uint64_t slot) { return slot >= 1 && slot <= kCustomSlots; }

    const Values& slot(std::uint64_t number) const { return m_slots.at(number - 1); }
    void store(std::uint64_t number, std::uint16_t code, const ptp::PropValue& v) { m_slots.at(number - 1)[code] = v; }
    const std::array<Values, kCustomSlots>& all() const { return m_slots; }
    void replace(std::array<Values, kCustomSlots> slots) { m_slots = std::move(slots); }

private:
    std::array<Values, kCustomSlots> m_slots;
};

}  // namespace camsim
