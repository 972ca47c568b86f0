#pragma once
#include <string>

namespace testsupport {

// A loopback address of this process's own (127.x.y.z from the process id and a counter), so that parallel
// tests never share a listening address. Never 127.0.0.1.
std::string uniqueLoopbackAddress();

}  // namespace testsupport
