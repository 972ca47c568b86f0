#pragma once
#include <cstddef>
#include <cstring>

namespace platform {

// Copies text into a fixed-size buffer, cut to size - 1 characters and always terminated; returns the length
// written. A buffer of size 0 (or none) receives nothing.
inline size_t copyTerminated(const char* text, size_t length, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    size_t n = length < size - 1 ? length : size - 1;
    if (n)
        std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return n;
}

inline size_t copyTerminated(const char* text, char* buffer, size_t size)
{
    return copyTerminated(text ? text : "", text ? std::strlen(text) : 0, buffer, size);
}

} // namespace platform
