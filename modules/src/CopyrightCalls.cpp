#include "CopyrightCalls.h"

#include <cstring>
#include <optional>
#include <string>

#include "PropertyCalls.h"
#include "PropertyValue.h"
#include "ptp/Datasets.h"

namespace ombrix::module {

namespace {

// The camera holds the two texts as the text values of its copyright property at index 1 and index 2.
constexpr std::uint32_t kTextIndexes[2] = {1, 2};
// Whether the camera can hold the text and the callers' 256-byte buffers can take it back: a text either cannot
// carry is refused, so that no cut text is ever stored as the whole one.
bool holdable(const char* text)
{
    const std::size_t length = strnlen(text, kTextSize);
    return length < kTextSize && carriedWhole(std::string(text, length));
}

}  // namespace

long getCopyright(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    char* out[2] = {args.pointer<char>(0), args.pointer<char>(1)};
    const auto property = propertyOfCall(apiCode, camera);
    if (out[0] == nullptr || out[1] == nullptr || !property)
        return -1;
    // Both texts are read before either buffer is written.
    std::string texts[2];
    for (int i = 0; i < 2; ++i) {
        auto text = readText(camera, *property, kTextIndexes[i]);
        if (!text || text->size() >= kTextSize)
            return -1;
        texts[i] = std::move(*text);
    }
    for (int i = 0; i < 2; ++i)
        std::memcpy(out[i], texts[i].c_str(), texts[i].size() + 1);
    return 0;
}

long setCopyright(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const char* in[2] = {args.pointer<const char>(0), args.pointer<const char>(1)};
    const auto property = propertyOfCall(apiCode, camera);
    if (in[0] == nullptr || in[1] == nullptr || !property || !holdable(in[0]) || !holdable(in[1]))
        return -1;
    for (int i = 0; i < 2; ++i)
        if (!writeText(camera, *property, in[i], kTextIndexes[i]))
            return -1;
    return 0;
}

}  // namespace ombrix::module
