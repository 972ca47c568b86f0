// The camera's properties for settings carried as records and texts.
#include "PropertyGroups.h"

namespace camsim {

PropertyGroup recordProperties() {
    return {};
}

} // namespace camsim
