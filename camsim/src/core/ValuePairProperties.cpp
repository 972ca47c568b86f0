// The camera's properties for settings read and written as several values.
#include "PropertyGroups.h"

namespace camsim {

PropertyGroup valuePairProperties() {
    return {};
}

} // namespace camsim
