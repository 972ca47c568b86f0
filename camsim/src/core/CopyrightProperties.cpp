// The camera's properties for the copyright texts.
#include "PropertyGroups.h"

namespace camsim {

PropertyGroup copyrightProperties() {
    return {};
}

} // namespace camsim
