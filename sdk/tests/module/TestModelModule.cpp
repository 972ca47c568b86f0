// A model-dependent module for the SDK's tests. It records what the SDK asks of it, reaches the camera through
// the export pointers the test hands it (the SDK under test is linked into the test itself), and serves a few
// API codes. Built twice: in full, and without RSDK_ExitByRSDK (a module the SDK must not use).
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "TestModelModuleState.h"
#include "sdk/RSDKModelModule.h"

#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

TestModuleState g_state;

PropData g_replacement[2];

void setInfo(char* name, long* count, char* info, const char* function, long n, const char* description)
{
    std::strcpy(name, function);
    *count = n;
    std::strcpy(info, description);
}

}  // namespace

TEST_MODULE_EXPORT TestModuleState* TestModule_State() { return &g_state; }

TEST_MODULE_EXPORT long RSDK_InitByRSDK(RSDK_HANDLE hCamera, CSDKAPI*)
{
    ++g_state.inits;
    g_state.handle = hCamera;
    // A module may use its camera from its init: the open must not hold anything this call needs.
    if (g_state.sdk.getPropertyValue != nullptr)
        g_state.initReadResult = g_state.sdk.getPropertyValue(hCamera, 0x500E, 4, &g_state.initReadValue);
    return 0;
}

#ifndef TEST_MODULE_NO_EXIT
TEST_MODULE_EXPORT long RSDK_ExitByRSDK(RSDK_HANDLE hCamera, CSDKAPI*)
{
    ++g_state.exits;
    // Told before the session ends: the camera still answers.
    if (g_state.sdk.getPropertyValue != nullptr && hCamera == g_state.handle) {
        long value = 0;
        g_state.exitReadResult = g_state.sdk.getPropertyValue(hCamera, 0x500E, 4, &value);
    }
    return 0;
}
#endif

TEST_MODULE_EXPORT long RSDK_APICode2APIInfo(long code, char* name, long* count, char* info)
{
    switch (code) {
    case 0x2104: setInfo(name, count, info, "TestGetIso", 1, "G*"); return 0;
    case 0x2103: setInfo(name, count, info, "TestSetIso", 1, "s"); return 0;
    case 0x2105: setInfo(name, count, info, "TestSetRefused", 1, "s"); return 0;
    case 0x2181: setInfo(name, count, info, "TestCapIso", 2, "c**"); return 0;
    case 0x2200: setInfo(name, count, info, "TestTwo", 2, "G**"); return 0;
    case 0x2201: setInfo(name, count, info, "TestEleven", 11, "C***********"); return 0;
    case 0x2300: setInfo(name, count, info, "TestNotExported", 0, "G"); return 0;
    case 0x2400: setInfo(name, count, info, "TestHold", 0, "G"); return 0;
    default: return 1;
    }
}

// A white-balance change is suppressed; an exposure-program change is reported as a change of 0xD001 as well.
TEST_MODULE_EXPORT long RSDK_PropChangedNotify(RSDK_HANDLE hCamera, PropData* change, PropData** out)
{
    if (hCamera == nullptr && change == nullptr) {
        ++g_state.releases;
        return 0;
    }
    ++g_state.notifies;
    *out = nullptr;
    if (change->wPropCode == 0x5005) {
        g_replacement[0] = PropData{0, 0, 0};
        *out = g_replacement;
    } else if (change->wPropCode == 0x500E) {
        g_replacement[0] = PropData{0xD001, change->lValue, 0};
        g_replacement[1] = PropData{0, 0, 0};
        *out = g_replacement;
    }
    return 0;
}

// Reports every change the SDK did not convert itself under API code 0x9999.
TEST_MODULE_EXPORT long RSDK_GetChangedProperty(RSDK_HANDLE, std::vector<PropData>* changes, RSDK_CHANGEDPROPERTY* out)
{
    for (const PropData& p : *changes) {
        if (out->wCount >= RSDK_CHANGEDPROPERTY_MAX)
            break;
        out->Property[out->wCount].llApiCode = 0x9999;
        out->Property[out->wCount].llValue[0] = p.wPropCode;
        ++out->wCount;
    }
    return 0;
}

TEST_MODULE_EXPORT long TestGetIso(RSDK_HANDLE h, long value)
{
    if (g_state.exits > 0)
        ++g_state.callsAfterExit;
    return g_state.sdk.getPropertyValue(h, 0x500F, 5, reinterpret_cast<void*>(value));
}

TEST_MODULE_EXPORT long TestSetIso(RSDK_HANDLE h, long value)
{
    return g_state.sdk.setPropertyValue(h, 0x500F, 5, &value);
}

// Refuses every value itself, without asking the camera.
TEST_MODULE_EXPORT long TestSetRefused(RSDK_HANDLE, long) { return -1; }

TEST_MODULE_EXPORT long TestCapIso(RSDK_HANDLE h, long count, long list)
{
    long type = 5, form = 0;
    return g_state.sdk.getPropertyCaps(h, 0x500F, &type, &form, reinterpret_cast<long*>(count),
                                       reinterpret_cast<void*>(list));
}

TEST_MODULE_EXPORT long TestTwo(RSDK_HANDLE, long a, long b)
{
    *reinterpret_cast<long*>(a) = 1;
    *reinterpret_cast<long*>(b) = 2;
    return 7;
}

TEST_MODULE_EXPORT long TestEleven(RSDK_HANDLE, long, long, long, long, long, long, long, long, long, long, long)
{
    ++g_state.elevenCalls;
    return 0;
}

// Stays in the module until the test releases it: a call in flight while the camera goes.
TEST_MODULE_EXPORT long TestHold(RSDK_HANDLE)
{
    ++g_state.holding;
    while (!g_state.release)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --g_state.holding;
    return 5;
}
