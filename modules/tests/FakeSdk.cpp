// A stand-in for the SDK's three generic property exports, for the module tests that must reach cases the
// camera simulator cannot produce (a text longer than the camera's field, a property described out of range).
// It lies as QVLMAPI.bundle beside a test copy of the module; the tests set it up through its FakeSdk_ calls.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FakeSdk.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Property {
    long type = 0;
    long form = 0;             // 0 none, 1 range, 2 enumeration
    std::vector<long> values;  // enumeration, or minimum and maximum
    long step = 0;
    long value = 0;
    std::string text;  // up to 256 bytes, written without a terminator when it fills them
};

std::map<long, Property> g_properties;
FakeSdkCall g_last{};
long g_calls = 0;

Property* find(long code)
{
    auto it = g_properties.find(code);
    return it == g_properties.end() ? nullptr : &it->second;
}

void record(char** camera, long code, long type)
{
    ++g_calls;
    g_last = FakeSdkCall{camera, code, type};
}

}  // namespace

FAKE_EXPORT void FakeSdk_Reset()
{
    g_properties.clear();
    g_last = {};
    g_calls = 0;
}

FAKE_EXPORT void FakeSdk_DefineInt(long code, long type, long form, const long* values, long count, long step,
                                   long value)
{
    Property p;
    p.type = type;
    p.form = form;
    p.values.assign(values, values + count);
    p.step = step;
    p.value = value;
    g_properties[code] = p;
}

FAKE_EXPORT void FakeSdk_DefineText(long code, const char* text, long size)
{
    Property p;
    p.type = 0xFFFF;
    p.text.assign(text, static_cast<std::size_t>(size));
    g_properties[code] = p;
}

FAKE_EXPORT long FakeSdk_Value(long code) { return find(code) ? find(code)->value : 0; }
FAKE_EXPORT const char* FakeSdk_Text(long code) { return find(code) ? find(code)->text.c_str() : ""; }
FAKE_EXPORT long FakeSdk_Calls() { return g_calls; }
FAKE_EXPORT FakeSdkCall FakeSdk_LastCall() { return g_last; }

FAKE_EXPORT long RSDK_GetPropertyCaps(char** camera, long code, long* dataType, long* valueType, long* count,
                                      void* values)
{
    record(camera, code, dataType ? *dataType : -1);
    Property* p = find(code);
    if (!p || !dataType || !valueType || !count)
        return -1;
    const bool textRequest = *dataType == 0xFFFF;
    *dataType = p->type;
    if (textRequest != (p->type == 0xFFFF))
        return -1;
    *valueType = p->form;
    auto* list = static_cast<long*>(values);
    if (p->form == 2) {
        const long n = static_cast<long>(p->values.size());
        if (list) {
            const long written = *count < n ? *count : n;
            std::memcpy(list, p->values.data(), sizeof(long) * static_cast<std::size_t>(written));
            *count = written;
        } else {
            *count = n;
        }
    } else if (p->form == 1) {
        if (list) {
            list[0] = p->values[0];
            list[1] = p->values[1];
        }
        *count = p->step;
    } else {
        *count = 0;
    }
    return 0;
}

FAKE_EXPORT long RSDK_SetPropertyValue(char** camera, long code, long dataType, void* value)
{
    record(camera, code, dataType);
    Property* p = find(code);
    if (!p || !value)
        return -1;
    if (dataType == 0xFFFF)
        p->text = static_cast<const char*>(value);
    else
        p->value = *static_cast<long*>(value);
    return 0;
}

FAKE_EXPORT long RSDK_GetPropertyValue(char** camera, long code, long dataType, void* value)
{
    record(camera, code, dataType);
    Property* p = find(code);
    if (!p || !value)
        return -1;
    if (dataType == 0xFFFF)
        std::memcpy(value, p->text.data(), p->text.size() < 256 ? p->text.size() + 1 : 256);
    else
        *static_cast<long*>(value) = p->value;
    return 0;
}
