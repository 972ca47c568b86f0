/*
 * Fills the slots with factory values and tests property codes against the slot range.
 */
#include "CustomSlots.h"

#include <string>

namespace camsim {

void CustomSlots::reset(const Values& factory)
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        m_slots[i] = factory;
        // Set after the copy, so it replaces any factory name.
        m_slots[i][prop::SlotName] = "CUSTOM " + std::to_string(i + 1);
    }
}

bool CustomSlots::isSlotProperty(std::uint16_t code) { return code >= prop::SlotName && code <= prop::SlotLast; }

}  // namespace camsim
