/*
 * Forms error replies and parses range-checked decimal numbers; a refused number leaves *out
 * unchanged.
 */
#include "CommandArguments.h"

#include <cerrno>
#include <cstdlib>

std::string CommandError(const std::string& why) { return "error: " + why; }

bool WholeNumber(const std::string& text, long low, long high, long* out)
{
    // strtol would read empty text as a complete 0.
    if (text.empty() || text.size() > 12)
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    *out = value;
    return true;
}
