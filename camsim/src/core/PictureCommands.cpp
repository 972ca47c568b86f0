/*
 * Turns a verb and its one argument into a Command. The verb picks the kind, the kind picks how
 * the argument is checked and which field of the command takes it, and a refused argument ends
 * with a reason in the error text.
 */
#include "PictureCommands.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "PictureVariations.h"

namespace camsim {
namespace {

constexpr std::size_t kMaxExtension = 16;

bool plainExtension(const std::string& text)
{
    if (text.empty() || text.size() > kMaxExtension)
        return false;
    // unsigned char matters: isalnum is undefined for the negative values a plain char can hold.
    for (unsigned char ch : text)
        if (!std::isalnum(ch))
            return false;
    return true;
}

std::optional<std::uint64_t> unsignedNumber(const std::string& text, std::uint64_t max)
{
    // strtoull accepts a minus sign and wraps the result, so signs are refused before it runs.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    // Base 0 takes the base from the prefix: "0x10" is 16, "16" is 16 and "010" is 8.
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno == ERANGE || !end || *end != '\0' || v > max)
        return std::nullopt;
    return v;
}

}  // namespace

std::string withExtension(const std::string& name, const std::string& extension)
{
    // The last dot counts: "A.B.JPG" with "RQX" gives "A.B.RQX", and a name without a dot just
    // gains the extension.
    const auto dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + "." + extension;
}

PictureCommandParse parsePictureCommand(const std::string& verb, const std::vector<std::string>& args, Command& c,
                                        std::string* error)
{
    using Kind = Command::Kind;
    Kind kind;
    if (verb == "maker-note")
        kind = Kind::MakerNote;
    else if (verb == "object-extension")
        kind = Kind::ObjectExtension;
    else if (verb == "origin-byte")
        kind = Kind::OriginByte;
    else if (verb == "image-bytes")
        kind = Kind::ImageBytes;
    else
        return PictureCommandParse::NotOne;
    if (args.size() != 1) {
        *error = "wrong number of arguments for " + verb;
        return PictureCommandParse::Malformed;
    }
    const std::string& v = args[0];
    bool ok = true;
    switch (kind) {
    case Kind::MakerNote:
        ok = v == "on" || v == "off";
        c.enabled = v == "on";
        break;
    case Kind::ObjectExtension:
        ok = v == "off" || plainExtension(v);
        // The empty string stands for no replacement, so "off" cannot be used as an extension
        // itself.
        c.value = v == "off" ? std::string() : v;
        break;
    case Kind::OriginByte:
        if (auto n = unsignedNumber(v, 0xFF))
            c.number = static_cast<std::uint16_t>(*n);
        else
            ok = false;
        break;
    default:
        // An object's size travels as a u32 in its object information.
        if (auto n = unsignedNumber(v, 0xFFFFFFFFull))
            c.bytes = *n;
        else
            ok = false;
        break;
    }
    if (!ok) {
        *error = "bad " + verb + ": " + v;
        return PictureCommandParse::Malformed;
    }
    // Set last: after Malformed the kind is unchanged, though a value field may already be
    // written.
    c.kind = kind;
    return PictureCommandParse::Parsed;
}

}  // namespace camsim
