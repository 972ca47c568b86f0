// The camera's properties for the camera clock and the lens zoom operation.
#include "PropertyGroups.h"

namespace camsim {

PropertyGroup clockProperties() {
    return {};
}

} // namespace camsim
