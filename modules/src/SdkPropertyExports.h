#pragma once
// The SDK's three generic property exports, looked up in the SDK bundle that lies beside this module's bundle
// (the QVLMAPI.bundle that loaded it). The lookup is lazy: the SDK calls the module's init inside its open, so
// nothing here runs until a module function first needs the camera.
#include <mutex>

#include "sdk/RSDKTypes.h"

namespace host {
class Bundle;
}

namespace ombrix::module {

struct SdkPropertyFunctions {
    long (*getPropertyCaps)(RSDK_HANDLE, long code, long* dataType, long* valueType, long* count, void* values);
    long (*setPropertyValue)(RSDK_HANDLE, long code, long dataType, void* value);
    long (*getPropertyValue)(RSDK_HANDLE, long code, long dataType, void* value);
};

class SdkPropertyExports {
public:
    static SdkPropertyExports& instance();

    // The three functions, looked up on first use; nullopt when the SDK bundle or one of them is missing
    // (the next call tries again).
    const SdkPropertyFunctions* functions();
    // Gives the SDK bundle back (the last camera of the module closed).
    void drop();

private:
    std::mutex m_mutex;
    host::Bundle* m_bundle = nullptr;
    SdkPropertyFunctions m_functions{};
};

}  // namespace ombrix::module
