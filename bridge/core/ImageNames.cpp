/*
 * Turns the camera's path text into names that can be used as single file or folder names. The
 * in-place helpers only ever shorten their text, so the caller's buffer always suffices, and they
 * ignore NULL. safeNameComponent and generatedFileName return new strings instead.
 */
#include "core/ImageNames.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/TextFields.h"
#include "ravel/RavelTypes.h"

void Trim(char* text)
{
    if (!text)
        return;
    std::size_t end = std::strlen(text);
    // The end is trimmed first, so text of white space only becomes empty and the scan from the
    // start stops at once. The cast matters because isspace is undefined for negative char values.
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    text[end] = '\0';
    std::size_t start = 0;
    while (start < end && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    if (start)
        std::memmove(text, text + start, end - start + 1);
}

void GetFileName(char* text)
{
    if (!text)
        return;
    if (char* last = std::strrchr(text, '\\'))
        std::memmove(text, last + 1, std::strlen(last + 1) + 1);
}

void GetFolderName(char* text)
{
    if (!text)
        return;
    char* last = std::strrchr(text, '\\');
    if (!last) {
        text[0] = '\0';
        return;
    }
    *last = '\0';
    // Cutting at the last separator first makes the second search find the one before it:
    // "A\B\C.JPG" becomes "A\B", then "B".
    char* previous = std::strrchr(text, '\\');
    const char* start = previous ? previous + 1 : text;
    std::memmove(text, start, std::strlen(start) + 1);
}

std::string safeNameComponent(const std::string& name, std::size_t maxBytes)
{
    std::string safe;
    safe.reserve(name.size());
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\0')
            break;
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\')
            safe.push_back('_');
        else
            safe.push_back(c);
    }
    // Dots go after the replacement, so "../a" becomes ".._a" and then "_a"; a name of dots only
    // ends up empty.
    const std::size_t firstKept = safe.find_first_not_of('.');
    safe.erase(0, firstKept == std::string::npos ? safe.size() : firstKept);
    if (safe.size() > maxBytes) {
        std::string cut(maxBytes + 1, '\0');
        platform::copyTextField(cut.data(), cut.size(), safe);
        safe.assign(cut.c_str());
    }
    return safe;
}

std::string generatedFileName(std::uint32_t shotCounter, unsigned int format)
{
    const char* extension = format == IMAGE_FORMAT_RAW ? "RQX" : format == IMAGE_FORMAT_HEIF ? "heic" : "JPG";
    char name[32];
    // Counter 123456789 gives "23456789", and 100000000 wraps to "00000000".
    std::snprintf(name, sizeof name, "%08u.%s", static_cast<unsigned>(shotCounter % 100000000u), extension);
    return name;
}
