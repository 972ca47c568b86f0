#include "ClockCalls.h"

namespace ombrix::module {

} // namespace ombrix::module
