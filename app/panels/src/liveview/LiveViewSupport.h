#pragma once
// Small helpers the live-view panels share: the session's polling lock held for a scope, and a panel held across a
// call into it.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>

#include "panels/framework/PanelRef.h"
#include "session/CKVCamera.h"

namespace liveview {

// The live-view frame's size in pixels while the camera has reported none.
constexpr long kDefaultFrameWidth = 640, kDefaultFrameHeight = 480;
// With the camera's own zoom shown, a zoom-area cell and a navigator step are this share of the view's width.
constexpr float kCameraZoomCellShare = 0.035f;

// The camera session's polling lock for a scope; nothing without a session or when not wanted. The lock is
// recursive, so a holder may take it again.
class PollingLock {
public:
    PollingLock(CKVCamera* camera, bool take) : m_camera(take ? camera : nullptr)
    {
        if (m_camera)
            m_camera->EnterCriticalSectionForPolling();
    }
    ~PollingLock() { Leave(); }
    PollingLock(const PollingLock&) = delete;
    PollingLock& operator=(const PollingLock&) = delete;
    void Leave()
    {
        if (m_camera)
            m_camera->LeaveCriticalSectionForPolling();
        m_camera = nullptr;
    }

private:
    CKVCamera* m_camera;
};

// The code into a panel's OnNotify with a reference held meanwhile; nothing for null.
inline void HandTo(KVTBase* panel, std::uint64_t code)
{
    if (!panel)
        return;
    const PanelRef hold = PanelRef::Retain(panel);
    hold->OnNotify(code, 0);
}

// A derived-property request (a model-table question with its parameters) through the session's cached condition;
// false when it was not answered with a map (or without a session).
inline bool ReadDerivedMap(CKVCamera* camera, const char* name, std::initializer_list<long> params,
                           std::map<std::string, long>* answer)
{
    if (!camera)
        return false;
    DevicePropValueMap props;
    DevicePropValue& request = props[name];
    request.SetEmptyAlloc();
    request.m_vecParams.assign(params.begin(), params.end());
    camera->GetDeviceProps(props, true);
    const DevicePropValue& value = props[name];
    if (value.m_lResult != 0 || value.Kind() != kPropKindMapStringLong)
        return false;
    if (answer)
        *answer = *value.GetMapStringLong();
    return true;
}

// A 64-bit value narrowed to 32 bits with saturation.
inline std::int32_t Saturate32(long long value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// A double truncated towards 0 into a long, with saturation; NaN gives 0.
inline long TruncToLong(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<long>::max()))
        return std::numeric_limits<long>::max();
    if (value <= static_cast<double>(std::numeric_limits<long>::min()))
        return std::numeric_limits<long>::min();
    return static_cast<long>(value);
}

// The system clock in microseconds, as the histogram's pace counts it.
inline std::int64_t SystemMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace liveview
