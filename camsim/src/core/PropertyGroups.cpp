/*
 * Gathers the groups in a fixed order; PropertyStore lets later value checks replace earlier ones.
 */
#include "PropertyGroups.h"

namespace camsim {

std::vector<PropertyGroup> propertyGroups()
{
    return {copyrightProperties(), statusProperties(),     focusSlotProperties(), valuePairProperties(),
            recordProperties(),    capabilityProperties(), clockProperties()};
}

}  // namespace camsim
