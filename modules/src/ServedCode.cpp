#include "ServedCode.h"

#include "PropApiCnv.h"

namespace ombrix::module {

namespace {

constexpr ServedCode kServed[] = {
#define MD_GET(api, name) {api, Shape::GetValue, "MDGet" #name},
#define MD_SET(api, name) {api, Shape::SetValue, "MDSet" #name},
#define MD_CAP(api, name) {api, Shape::CapValues, "MDCap" #name},
#define MD_GET_TEXT(api, name) {api, Shape::GetText, "MDGetText" #name},
#define MD_SET_TEXT(api, name) {api, Shape::SetText, "MDSetText" #name},
#define MD_ACTION(api, name) {api, Shape::Action, "MDAction" #name},
#define MD_GET_FRAME(api, name) {api, Shape::GetFrame, "MDGetFrame" #name},
#include "ServedCodes.def"
#undef MD_GET
#undef MD_SET
#undef MD_CAP
#undef MD_GET_TEXT
#undef MD_SET_TEXT
#undef MD_ACTION
#undef MD_GET_FRAME
};

} // namespace

const ServedCode* findServedCode(long apiCode)
{
    for (const auto& served : kServed) {
        if (served.apiCode == apiCode)
            return &served;
    }
    return nullptr;
}

long argumentCount(Shape shape)
{
    switch (shape) {
    case Shape::Action: return 0;
    case Shape::CapValues:
    case Shape::GetFrame: return 2;
    default: return 1;
    }
}

const char* parameterDescription(Shape shape)
{
    // After the kind letter, one letter per argument: '*' a long output, 'l' a long value, 'p' a 256-byte
    // buffer, 's' a text.
    switch (shape) {
    case Shape::GetValue: return "G*";
    case Shape::SetValue: return "Sl";
    case Shape::CapValues: return "C**";
    case Shape::GetText: return "Gp";
    case Shape::SetText: return "Ss";
    case Shape::Action: return "S";
    case Shape::GetFrame: return "G*p";
    }
    return "";
}

std::optional<long> getCodeOfProperty(std::uint16_t property)
{
    for (const auto& served : kServed) {
        if (served.shape == Shape::GetValue && propertyOfApiCode(served.apiCode) == property)
            return served.apiCode;
    }
    return std::nullopt;
}

} // namespace ombrix::module
