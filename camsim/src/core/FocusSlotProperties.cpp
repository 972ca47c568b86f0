// The camera's properties for AF mode and focus area per AF-setting slot.
#include "PropertyGroups.h"

namespace camsim {

PropertyGroup focusSlotProperties() {
    return {};
}

} // namespace camsim
