/*
 * Small string helpers for null-tolerant conversion, shortening function signatures and splitting
 * text.
 */
#include "platform/StringUtils.h"

#include <sstream>

std::string charToString(const char* text) { return text ? std::string(text) : std::string(); }

std::string GetFunctionName(const std::string& signature)
{
    if (signature.size() < 2)
        return signature;
    size_t last = signature.rfind("::");
    if (last == std::string::npos)
        return signature;
    // With two or more "::" only the text after the last stays: "A::B::c" gives "c".
    if (signature.substr(0, last).find("::") != std::string::npos)
        return signature.substr(last + 2);
    return signature.substr(1);
}

std::vector<std::string> splitString(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    std::string piece;
    // Empty pieces inside are kept, a trailing one is not: "a,,b," gives "a", "" and "b".
    while (std::getline(stream, piece, separator))
        pieces.push_back(piece);
    return pieces;
}
