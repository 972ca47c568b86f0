/*
 * Turns property-list bytes, from memory or a file, into a Value, and reports failures as a
 * ParseError. readFile() loads the file under the size limit and passes it to readBytes(). There
 * precheckRefusal() must come before plist_from_memory(), and the resulting nodes are copied into
 * a Value before they are freed.
 */
#include "PlistPrecheck.h"
#include "PropertyListNodes.h"
#include "host/OutsideFile.h"
#include "host/PropertyList.h"

namespace host::plist {
namespace {

// Settings and Info files are small; anything near this is no property list of ours.
constexpr std::size_t kMaxFileSize = 64u << 20;

// Frees the node tree on every way out of readBytes(), a failed conversion included.
struct Node {
    plist_t p = nullptr;
    ~Node()
    {
        if (p)
            plist_free(p);
    }
};

}  // namespace

std::variant<Value, ParseError> readBytes(const void* bytes, std::size_t size)
{
    if (!bytes || size == 0)
        return ParseError{"empty property list"};
    // The limit of 67108864 bytes also keeps the cast to 32 bits below lossless.
    if (size > kMaxFileSize)
        return ParseError{"property list too large"};
    if (auto refusal = detail::precheckRefusal(static_cast<const std::uint8_t*>(bytes), size, nodes::kMaxDepth))
        return ParseError{*refusal};
    Node root;
    plist_from_memory(static_cast<const char*>(bytes), static_cast<std::uint32_t>(size), &root.p);
    if (!root.p)
        return ParseError{"malformed property list"};
    std::string error;
    auto value = nodes::toValue(root.p, &error);
    if (!value)
        return ParseError{error};
    return std::move(*value);
}

std::variant<Value, ParseError> readFile(const std::string& path)
{
    auto read = readOutsideFile(path, kMaxFileSize);
    if (auto* error = std::get_if<OutsideFileError>(&read))
        return ParseError{error->message};
    const std::vector<std::uint8_t>& bytes = std::get<std::vector<std::uint8_t>>(read);
    auto result = readBytes(bytes.data(), bytes.size());
    // Parse errors gain the path here; read errors were passed on unchanged above.
    if (auto* error = std::get_if<ParseError>(&result))
        error->message = path + ": " + error->message;
    return result;
}

}  // namespace host::plist
