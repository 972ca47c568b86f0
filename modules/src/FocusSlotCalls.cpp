#include "FocusSlotCalls.h"

namespace ombrix::module {

} // namespace ombrix::module
