#pragma once
// Serves the generic property codes that the model modules cannot serve (the indexed priority value), in the
// place of the SDK's generic functions in the session's table; every other code goes on to the real SDK
// functions, and the codes of the successful sets are recorded. Install it only while the session thread is held
// off the camera.
#include <array>
#include <cstdarg>
#include <mutex>
#include <vector>

#include "BridgeCameraFixture.h"

namespace bridgetest {

struct PropServerState {
    std::mutex mutex;
    decltype(&::RSDK_GetProp) realGet = nullptr;
    decltype(&::RSDK_SetProp) realSet = nullptr;
    std::vector<long> setCodes;      // the codes set through the server, in order
    long priorityValue = 7;          // the indexed value of 0x4219 / 0x4220 at index 1
};
inline PropServerState g_propServer;

inline long forwardProp(decltype(&::RSDK_GetProp) f, RSDK_HANDLE h, long api, long n, const long* w)
{
    switch (n) {
    case 0: return f(h, api, 0L);
    case 1: return f(h, api, 1L, w[0]);
    case 2: return f(h, api, 2L, w[0], w[1]);
    case 3: return f(h, api, 3L, w[0], w[1], w[2]);
    case 4: return f(h, api, 4L, w[0], w[1], w[2], w[3]);
    default: return -1;
    }
}

inline std::array<long, 10> propWords(long n, va_list values)
{
    std::array<long, 10> w{};
    for (long i = 0; i < n && i < 10; ++i)
        w[static_cast<std::size_t>(i)] = va_arg(values, long);
    return w;
}

inline long servedGetProp(RSDK_HANDLE h, long api, long n, ...)
{
    va_list values;
    va_start(values, n);
    const auto w = propWords(n, values);
    va_end(values);
    {
        std::lock_guard lock(g_propServer.mutex);
        if (api == 0x4220 && n == 2 && w[0] == 1) {
            *reinterpret_cast<long*>(w[1]) = g_propServer.priorityValue;
            return 0;
        }
    }
    return forwardProp(g_propServer.realGet, h, api, n, w.data());
}

inline long servedSetProp(RSDK_HANDLE h, long api, long n, ...)
{
    va_list values;
    va_start(values, n);
    const auto w = propWords(n, values);
    va_end(values);
    {
        std::lock_guard lock(g_propServer.mutex);
        if (api == 0x4219 && n == 2 && w[0] == 1) {
            g_propServer.setCodes.push_back(api);
            g_propServer.priorityValue = w[1];
            return 0;
        }
    }
    const long result = forwardProp(g_propServer.realSet, h, api, n, w.data());
    if (result == 0) {
        std::lock_guard lock(g_propServer.mutex);
        g_propServer.setCodes.push_back(api);
    }
    return result;
}

// Puts the server into the table of info's binding for the object's lifetime.
class PropServer {
public:
    explicit PropServer(_RAVEL_INFO* info) : m_info(info)
    {
        g_propServer.realGet = sdkField(m_info, &CKorvSDK::RSDK_GetProp);
        g_propServer.realSet = sdkField(m_info, &CKorvSDK::RSDK_SetProp);
        g_propServer.setCodes.clear();
        g_propServer.priorityValue = 7;
        sdkField(m_info, &CKorvSDK::RSDK_GetProp) = &servedGetProp;
        sdkField(m_info, &CKorvSDK::RSDK_SetProp) = &servedSetProp;
    }
    ~PropServer()
    {
        sdkField(m_info, &CKorvSDK::RSDK_GetProp) = g_propServer.realGet;
        sdkField(m_info, &CKorvSDK::RSDK_SetProp) = g_propServer.realSet;
    }
    PropServer(const PropServer&) = delete;
    PropServer& operator=(const PropServer&) = delete;

    std::vector<long> setCodes()
    {
        std::lock_guard lock(g_propServer.mutex);
        return g_propServer.setCodes;
    }

private:
    _RAVEL_INFO* m_info;
};

} // namespace bridgetest
