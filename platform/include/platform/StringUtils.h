#pragma once
#include <string>
#include <vector>

#include "ravel/RavelExport.h"

// A string holding the text (empty for NULL).
RAVEL_EXPORT std::string charToString(const char* text);
// The last name of a qualified signature: with p the last "::", the text after it when the text before p holds
// another "::"; the signature without its first character when it holds none; the signature itself without any
// "::" or when it is shorter than 2 characters.
RAVEL_EXPORT std::string GetFunctionName(const std::string& signature);
// The pieces between separators: consecutive separators give empty pieces, a trailing separator no empty last
// piece, an empty text no pieces.
RAVEL_EXPORT std::vector<std::string> splitString(const std::string& text, char separator);
