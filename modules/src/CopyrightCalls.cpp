#include "CopyrightCalls.h"

namespace ombrix::module {

} // namespace ombrix::module
