#pragma once
#include <functional>

#include "host/Export.h"

namespace host::photos {

enum class Authorization { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// There is no photo library to guard here: access is always authorized.
HOST_API Authorization authorizationStatus();
HOST_API void requestAuthorization(std::function<void(Authorization)> done);

}  // namespace host::photos
