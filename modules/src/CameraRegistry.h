#pragma once
// The cameras the SDK handed to this module (between init and exit), with the PTP data type of each property
// as the camera described it. Module functions run on the caller's thread beside any other call on the same
// camera, so the registry is guarded by its own lock, which is never held across a call into the SDK.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "sdk/RSDKTypes.h"

namespace ombrix::module {

class CameraRegistry {
public:
    static CameraRegistry& instance();

    // sdk: the SDK instance the camera is bound to, as RSDK_InitByRSDK gave it (may be NULL).
    void add(RSDK_HANDLE camera, void* sdk);
    // The camera's SDK instance; NULL for a camera not (or no longer) given.
    void* sdkOf(RSDK_HANDLE camera);
    // Removes the camera; true when no camera is left.
    bool remove(RSDK_HANDLE camera);
    bool contains(RSDK_HANDLE camera);

    std::optional<long> dataType(RSDK_HANDLE camera, std::uint16_t property);
    void setDataType(RSDK_HANDLE camera, std::uint16_t property, long dataType);

private:
    std::mutex m_mutex;
    std::map<RSDK_HANDLE, std::map<std::uint16_t, long>> m_cameras;
    std::map<RSDK_HANDLE, void*> m_sdks;
};

}  // namespace ombrix::module
