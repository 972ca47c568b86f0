// The camera's properties for battery and media cards.
#include "PropertyGroups.h"

namespace camsim {

PropertyGroup statusProperties() {
    return {};
}

} // namespace camsim
