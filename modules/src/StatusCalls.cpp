#include "StatusCalls.h"

namespace ombrix::module {

} // namespace ombrix::module
