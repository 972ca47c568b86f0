/*
 * Bounded text helpers over the C library, holding no state of their own. Copying, appending and
 * field extraction take the capacity from the caller, while the number and format helpers assume a
 * field of TEXT_FIELD_SIZE bytes. Null handling differs by method: StrLen and the copies accept a
 * null source, but StrCmp, StrFind and the number parsers need valid text.
 */
#include "Framework/Tool/CToolString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

char* CToolString::StrCopy(char* dst, unsigned int size, const char* src)
{
    if (dst == nullptr || size == 0)
        return dst;
    if (src == nullptr)
        src = "";
    std::size_t n = std::strlen(src);
    // Keeps one byte for the terminator: size 4 and "abcdef" store "abc".
    if (n >= size)
        n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return dst;
}

char* CToolString::StrCopy(char* dst, unsigned int size, const char* src, unsigned int n)
{
    if (dst == nullptr || size == 0)
        return dst;
    // Only the count is limited, with no byte reserved; n equal to size can fill dst completely.
    if (n > size)
        n = size;
    std::strncpy(dst, src == nullptr ? "" : src, n);
    return dst;
}

int CToolString::StrCmp(const char* a, const char* b) { return std::strcmp(a, b); }

unsigned long CToolString::StrLen(const char* text) { return text == nullptr ? 0 : std::strlen(text); }

char* CToolString::StrFind(const char* text, const char* part) { return const_cast<char*>(std::strstr(text, part)); }

char* CToolString::AppendStr(char* dst, unsigned int size, const char* src)
{
    if (dst == nullptr || size == 0 || src == nullptr)
        return dst;
    // The bounded scan stays inside dst even when it has no terminator; such a buffer counts as
    // full and is left alone.
    std::size_t used = strnlen(dst, size);
    if (used >= size)
        return dst;
    // Passing the remaining space makes StrCopy cut and terminate: size 8 holding "abcde" takes 2
    // more characters.
    StrCopy(dst + used, static_cast<unsigned int>(size - used), src);
    return dst;
}

void CToolString::StrWithFormat(char* dst, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(dst, TEXT_FIELD_SIZE, format, ap);
    va_end(ap);
}

// Parsing stops at the first character that is not a digit, and text without a number gives 0.
int CToolString::StrToInt(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

unsigned int CToolString::StrToUInt(const char* text)
{
    return static_cast<unsigned int>(std::strtoul(text, nullptr, 10));
}

void CToolString::IntToStr(int value, char* dst) { std::snprintf(dst, TEXT_FIELD_SIZE, "%d", value); }

void CToolString::UIntToStr(unsigned int value, char* dst) { std::snprintf(dst, TEXT_FIELD_SIZE, "%u", value); }

unsigned long CToolString::UnicodeToChar(unsigned int*, char* dst, unsigned int, void* wideText, unsigned int size)
{
    if (dst == nullptr || size == 0)
        return 0;
    std::memset(dst, 0, size);
    if (wideText == nullptr)
        return 0;
    std::size_t n = std::wcstombs(dst, static_cast<const wchar_t*>(wideText), size);
    // wcstombs gives this value for a character the current locale cannot express; the part
    // already converted is wiped.
    if (n == static_cast<std::size_t>(-1)) {
        std::memset(dst, 0, size);
        return 0;
    }
    return n;
}

unsigned int CToolString::GetField(const char* line, char separator, unsigned int index, char* out,
                                   unsigned int outSize)
{
    if (line == nullptr)
        return 0;
    const char* start = line;
    // Each pass steps over one separator, so adjacent separators enclose an empty field: in "a,,c"
    // index 1 is empty and index 2 is "c".
    for (unsigned int i = 0; i < index; ++i) {
        const char* sep = std::strchr(start, separator);
        if (sep == nullptr)
            return 0;
        start = sep + 1;
    }
    const char* end = std::strchr(start, separator);
    std::size_t len = end == nullptr ? std::strlen(start) : static_cast<std::size_t>(end - start);
    if (out != nullptr && outSize > 0) {
        std::size_t copy = len < outSize ? len : outSize - 1;
        std::memcpy(out, start, copy);
        out[copy] = '\0';
        // A cut copy reports what was stored: a 10-character field with outSize 4 returns 3, but
        // 10 when out is null.
        len = copy;
    }
    return static_cast<unsigned int>(len);
}
