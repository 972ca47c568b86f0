// The camera's properties for capability calls.
#include "PropertyGroups.h"

namespace camsim {

PropertyGroup capabilityProperties() {
    return {};
}

} // namespace camsim
