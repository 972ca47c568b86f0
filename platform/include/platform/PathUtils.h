#pragma once
#include <string>

#include "ravel/RavelExport.h"

// Appends "/" unless path already ends with one (an empty path thus starts with "/"), then part.
RAVEL_EXPORT void AppendPath(std::string& path, const std::string& part);
RAVEL_EXPORT void AppendPath(std::string& path, const char* part);
// Splits at the last ".": base before it, extension from it on (dot included). Without a dot: name and "".
RAVEL_EXPORT void SplitFileName(const std::string& name, std::string& base, std::string& extension);
// The path without the text from its last "." on (the whole path without a dot); folders are kept.
RAVEL_EXPORT std::string GetFileNameWithRemoveExt(const std::string& path);
RAVEL_EXPORT std::string GetFileNameWithRemoveExt(const char* path);
// The text after the last "\" when the path has one, else after the last "/", else the whole path.
RAVEL_EXPORT std::string GetFileName(const std::string& path);
// Outside text (a camera's maker or model name, say) made into one safe path component: '/', '\\', control
// characters and DEL become '_', leading dots are dropped, and the result is cut to maxBytes on a character
// boundary of UTF-8 text.
RAVEL_EXPORT std::string SafePathComponent(const std::string& text, size_t maxBytes);
