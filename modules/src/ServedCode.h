#pragma once
// The API codes the module serves: the function that serves each, its argument count and its parameter
// description, the first letter of which tells the SDK the kind of call ('C' capabilities, 'G' get, 'S' set).
#include <cstdint>
#include <optional>

namespace ombrix::module {

enum class Shape {
    GetValue,   // (long* value)
    SetValue,   // (long value)
    CapValues,  // (long* count, long* list): two calls, a NULL list gives the count
    GetText,    // (char* buffer of 256 bytes)
    SetText,    // (const char* text)
    Action,     // (): a camera action
    GetFrame,   // (long* size, buffer): the room on entry, the bytes written on return
    Call,       // any other: its own argument count and description, served by a handler of its own
};

struct ServedCode {
    long apiCode;
    Shape shape;
    const char* function;
    long argumentCount;
    // After the kind letter, one letter per argument: '*' a long output, 'l' a long value, 'p' a buffer, 's' a
    // text.
    const char* parameterDescription;
};

// The code as this module serves it: where several functions serve one code with different argument counts
// (models differ in what they report), the one this module's models take.
const ServedCode* findServedCode(long apiCode);

// The get code that reads a property, for reporting its changes; nullopt when the module reads it with none.
std::optional<long> getCodeOfProperty(std::uint16_t property);

}  // namespace ombrix::module
