/*
 * Builds the table of served API codes at compile time and searches it by API code or by camera
 * property. ServedCodes.def supplies the rows, and the macros defined around its include turn each
 * into a ServedCode with its shape, function name and argument count. Both searches run from the
 * top, so row order decides between several matches.
 */
#include "ServedCode.h"

#include "ModuleVariants.h"
#include "PropApiCnv.h"

namespace ombrix::module {

namespace {

constexpr long countOf(const char* description)
{
    // Skips the kind letter, so "G*p" gives 2 and "S" gives 0; the text must hold at least that
    // letter.
    long n = 0;
    while (description[n + 1] != '\0')
        ++n;
    return n;
}

// A handled call's description must name as many arguments as its function takes: a mismatch stops the build.
consteval long checkedCount(const char* description, long count)
{
    if (countOf(description) != count)
        throw "the description names another number of arguments";
    return count;
}

// The count comes from the description itself, so these rows cannot disagree with it.
#define MD_ROW(api, shape, function, description) {api, shape, function, countOf(description), description},
constexpr ServedCode kServed[] = {
#define MD_GET(api, name) MD_ROW(api, Shape::GetValue, "MDGet" #name, "G*")
#define MD_SET(api, name) MD_ROW(api, Shape::SetValue, "MDSet" #name, "Sl")
#define MD_CAP(api, name) MD_ROW(api, Shape::CapValues, "MDCap" #name, "C**")
#define MD_GET_TEXT(api, name) MD_ROW(api, Shape::GetText, "MDGetText" #name, "Gp")
#define MD_SET_TEXT(api, name) MD_ROW(api, Shape::SetText, "MDSetText" #name, "Ss")
#define MD_ACTION(api, name) MD_ROW(api, Shape::Action, "MDAction" #name, "S")
#define MD_GET_FRAME(api, name) MD_ROW(api, Shape::GetFrame, "MDGetFrame" #name, "G*p")
#define MD_CALL(api, function, count, description, handler)                                                            \
    {api, Shape::Call, #function, checkedCount(description, count), description},
#include "ServedCodes.def"
#undef MD_GET
#undef MD_SET
#undef MD_CAP
#undef MD_GET_TEXT
#undef MD_SET_TEXT
#undef MD_ACTION
#undef MD_GET_FRAME
#undef MD_CALL
};
#undef MD_ROW

}  // namespace

const ServedCode* findServedCode(long apiCode)
{
    for (const auto& served : kServed) {
        // A code may have several rows; those whose function this module does not serve are passed
        // over.
        if (served.apiCode == apiCode && servedByThisModule(served.function))
            return &served;
    }
    return nullptr;
}

std::optional<long> getCodeOfProperty(std::uint16_t property)
{
    for (const auto& served : kServed) {
        // Only single-value gets count, so a property read just as text, frame or through a Call
        // row gives nullopt.
        if (served.shape == Shape::GetValue && propertyOfApiCode(served.apiCode) == property)
            return served.apiCode;
    }
    return std::nullopt;
}

}  // namespace ombrix::module
