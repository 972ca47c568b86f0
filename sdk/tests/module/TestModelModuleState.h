#pragma once
// What the SDK's test module records, and the SDK exports it calls (handed in by the test).
#include <atomic>

#include "sdk/RSDKTypes.h"

struct TestModuleSdk {
    long (*getPropertyValue)(RSDK_HANDLE, long, long, void*);
    long (*setPropertyValue)(RSDK_HANDLE, long, long, void*);
    long (*getPropertyCaps)(RSDK_HANDLE, long, long*, long*, long*, void*);
};

struct TestModuleState {
    TestModuleSdk sdk;
    int inits;
    int exits;
    int notifies;
    int releases;
    int elevenCalls;
    RSDK_HANDLE handle;
    long initReadResult;
    long initReadValue;
    long exitReadResult;
    // A call held in the module (TestHold) until the test releases it, and the calls that reached the module
    // after its exit.
    std::atomic<int> holding;
    std::atomic<bool> release;
    std::atomic<int> callsAfterExit;
};

using TestModuleStateFn = TestModuleState* (*)();
