#pragma once
// Fixed-size text fields of records: filled with truncation and always terminated, and read without trusting a
// terminator to be there.
#include <cstddef>
#include <string>
#include <string_view>

#include "ravel/RavelExport.h"

namespace platform {

// Copies text into a field of size bytes (terminator included). A cut never splits a UTF-8 sequence. Returns the
// bytes written before the terminator; nothing for a NULL field or size 0.
RAVEL_EXPORT std::size_t copyTextField(char* field, std::size_t size, std::string_view text);
// The text a field holds: up to its first NUL, or all size bytes when it has none.
RAVEL_EXPORT std::string fieldText(const char* field, std::size_t size);

template <std::size_t N>
std::size_t copyTextField(char (&field)[N], std::string_view text)
{
    return copyTextField(field, N, text);
}
template <std::size_t N>
std::string fieldText(const char (&field)[N])
{
    return fieldText(field, N);
}

}  // namespace platform
