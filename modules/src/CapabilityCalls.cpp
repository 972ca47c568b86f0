#include "CapabilityCalls.h"

namespace ombrix::module {

} // namespace ombrix::module
