#include "platform/TextFields.h"

#include <cstring>

namespace platform {

std::size_t copyTextField(char* field, std::size_t size, std::string_view text)
{
    if (!field || size == 0)
        return 0;
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    if (n < text.size()) {
        // Step back over continuation bytes so that the cut lands on the start of a character.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    if (n)
        std::memcpy(field, text.data(), n);
    field[n] = '\0';
    return n;
}

std::string fieldText(const char* field, std::size_t size)
{
    if (!field)
        return {};
    const void* end = std::memchr(field, '\0', size);
    return std::string(field, end ? static_cast<const char*>(end) - field : size);
}

}  // namespace platform
