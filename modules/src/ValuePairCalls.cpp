#include "ValuePairCalls.h"

namespace ombrix::module {

} // namespace ombrix::module
