#pragma once
#include <string>

#include "ravel/RavelExport.h"

// 0 when a test file could be written (8 bytes) in folder and removed again, else -1. The test file is always a
// new file of its own ("___test.___", or a unique name beside it when that name exists); nothing else in the
// folder is touched.
RAVEL_EXPORT int CheckDestination(std::string folder);
