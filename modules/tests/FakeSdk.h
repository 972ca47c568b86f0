#pragma once
// The control calls of the test stand-in for the SDK's generic property exports (FakeSdk.cpp).

// The last generic call the stand-in received.
struct FakeSdkCall {
    char** camera;
    long code;
    long dataType;  // as requested
};

extern "C" {
using FakeSdkResetFn = void (*)();
using FakeSdkDefineIntFn = void (*)(long code, long type, long form, const long* values, long count, long step,
                                    long value);
using FakeSdkDefineTextFn = void (*)(long code, const char* text, long size);
using FakeSdkValueFn = long (*)(long code);
using FakeSdkTextFn = const char* (*)(long code);
using FakeSdkCallsFn = long (*)();
using FakeSdkLastCallFn = FakeSdkCall (*)();
}
