#pragma once
// INI-style profile files: "[section]" lines, then "key=value" lines. A key is the text before a line's first
// "=" and matches exactly; the value is everything after that "=" (it may hold "=" itself).
#include <cstddef>
#include <cstdio>

#include "platform/WinTypes.h"
#include "ravel/RavelExport.h"

extern "C" {

// Reads one line (up to "\n", "\r" skipped) into buffer, cut to size - 1 characters (the rest of a longer line
// is skipped) and terminated. TRUE when a line was read, also a last line without a newline; FALSE at the end.
RAVEL_EXPORT BOOL read_line(FILE* stream, char* buffer, size_t size);

// Copies the key's value from the section, else the default, into buffer (cut to size - 1 characters and
// terminated) and returns the length written. A file that cannot be read gives 0 and leaves buffer untouched.
RAVEL_EXPORT size_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                            char* buffer, size_t size, const char* path);
// Writes key=value into the section: replaces the key's line, or adds the line at the end of the section, or
// adds the section at the end of the file. The new file replaces the old one whole, so a failure leaves the old
// file as it was. FALSE for a key that could not be read back (empty, holding "=") or any text holding a line
// break, and on any file error.
RAVEL_EXPORT BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path);
}
