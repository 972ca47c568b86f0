/*
 * Builds 127.x.y.z from the process id and a counter that is atomic, so threads may call it
 * together.
 */
#include "testsupport/Loopback.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace testsupport {

std::string uniqueLoopbackAddress()
{
    static std::atomic<unsigned> counter{0};
    const unsigned pid = static_cast<unsigned>(getpid());
    const unsigned n = counter++;
    // 127.<1..254>.<pid>.<counter>: the second octet never 0, so 127.0.0.1 is never chosen.
    const unsigned a = 1 + (pid >> 8) % 254;
    const unsigned b = pid & 0xFF;
    const unsigned c = 1 + n % 254;
    char text[32];
    std::snprintf(text, sizeof text, "127.%u.%u.%u", a, b, c);
    return text;
}

}  // namespace testsupport
