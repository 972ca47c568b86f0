#pragma once
// Records the API codes of the model-dependent sets that succeed, in order, in the place of the SDK's set call in
// the session's table; every call goes on to the real SDK unchanged. Install it only while the session thread is
// held off the camera.
#include <cstdarg>
#include <mutex>
#include <vector>

#include "BridgeCameraFixture.h"

namespace bridgetest {

struct SetPropLog {
    std::mutex mutex;
    decltype(&::RSDK_SetProp) realSet = nullptr;
    std::vector<long> codes;
};
inline SetPropLog g_setPropLog;

inline long recordedSetProp(RSDK_HANDLE h, long api, long n, ...)
{
    long w[4] = {};
    va_list values;
    va_start(values, n);
    for (long i = 0; i < n && i < 4; ++i)
        w[i] = va_arg(values, long);
    va_end(values);
    long result = -1;
    switch (n) {
    case 0: result = g_setPropLog.realSet(h, api, 0L); break;
    case 1: result = g_setPropLog.realSet(h, api, 1L, w[0]); break;
    case 2: result = g_setPropLog.realSet(h, api, 2L, w[0], w[1]); break;
    case 3: result = g_setPropLog.realSet(h, api, 3L, w[0], w[1], w[2]); break;
    case 4: result = g_setPropLog.realSet(h, api, 4L, w[0], w[1], w[2], w[3]); break;
    default: break;
    }
    if (result == 0) {
        std::lock_guard lock(g_setPropLog.mutex);
        g_setPropLog.codes.push_back(api);
    }
    return result;
}

// Puts the recorder into the table of info's binding for the object's lifetime.
class SetPropRecorder {
public:
    explicit SetPropRecorder(_RAVEL_INFO* info) : m_info(info)
    {
        g_setPropLog.realSet = sdkField(m_info, &CKorvSDK::RSDK_SetProp);
        g_setPropLog.codes.clear();
        sdkField(m_info, &CKorvSDK::RSDK_SetProp) = &recordedSetProp;
    }
    ~SetPropRecorder() { sdkField(m_info, &CKorvSDK::RSDK_SetProp) = g_setPropLog.realSet; }
    SetPropRecorder(const SetPropRecorder&) = delete;
    SetPropRecorder& operator=(const SetPropRecorder&) = delete;

    std::vector<long> codes()
    {
        std::lock_guard lock(g_setPropLog.mutex);
        return g_setPropLog.codes;
    }

private:
    _RAVEL_INFO* m_info;
};

}  // namespace bridgetest
