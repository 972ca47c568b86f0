#include "RecordCalls.h"

namespace ombrix::module {

} // namespace ombrix::module
