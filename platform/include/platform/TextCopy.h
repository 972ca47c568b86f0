#pragma once
// Text in fixed-size fields: the camera's records and the settings records hold texts in char arrays that need not
// be terminated when full. Every copy in or out goes through these, so that nothing reads or writes past a field.
#include <cstddef>
#include <cstring>
#include <string>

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

// The text of a field of size bytes: up to its first NUL, or all of it when it holds none.
inline std::string fieldText(const char* field, size_t size)
{
    return field ? std::string(field, strnlen(field, size)) : std::string();
}

template <size_t N>
std::string fieldText(const char (&field)[N])
{
    return fieldText(field, N);
}

// Copies text into a field, cut to N - 1 characters and terminated.
template <size_t N>
size_t copyToField(const std::string& text, char (&field)[N])
{
    return copyTerminated(text.data(), text.size(), field, N);
}

}  // namespace platform
