// Predicates on what the camera is set to now, answered from the property cache that the camera-event thread
// refreshes, so that asking them costs no camera traffic.
#include "platform/SectionGuard.h"
#include "props/DevicePropValue.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"

namespace {

constexpr std::int64_t kSportsFinderOn = 2;
constexpr std::int64_t kPreAFOn = 1;

// One property read through the cache: its value when the read succeeded.
bool cachedLong(CKVCamera& camera, const char* name, long& value)
{
    DevicePropValueMap props;
    props[name].SetEmptyAlloc();
    camera.GetDeviceProps(props, true);
    const DevicePropValue& entry = props[name];
    if (entry.m_lResult != 0 || entry.Kind() != kPropKindLong)
        return false;
    value = entry.GetLong();
    return true;
}

}  // namespace

// With crop mode on the through image is already enlarged, so the zoom limit comes earlier.
bool CKVCamera::IsThroughZoomAtLimit(int zoomPercent)
{
    return IsCropModeOn() ? zoomPercent >= 131 : zoomPercent >= 160;
}

bool CKVCamera::IsThroughZoomOverLimit(int zoomPercent)
{
    return IsCropModeOn() ? zoomPercent >= 131 : zoomPercent >= 161;
}

bool CKVCamera::IsSportsFinderModeOn()
{
    long value = 0;
    return IsSportsFinderModeSupport() && cachedLong(*this, "SportsFinderMode", value) && value == kSportsFinderOn;
}

bool CKVCamera::IsPreAFOn()
{
    long value = 0;
    return cachedLong(*this, "PreAFMode", value) && value == kPreAFOn;
}

bool CKVCamera::IsDriveModeAvailable()
{
    DevicePropValueMap props;
    props["DriveMode"].SetEmptyAlloc();
    GetDeviceProps(props, true);
    return IsAllPropValueValid(props);
}

bool CKVCamera::IsFocusAreaCustomMode(long focusSize) { return focusSize == 30 || focusSize == 31 || focusSize == 32; }

bool CKVCamera::GetFocusAreaCustomSize(long code, long* width, long* height)
{
    if (!IsFocusAreaCustomMode(code))
        return false;
    CustomSize size{};
    {
        SectionGuard hold(m_csDescCache);
        size = m_focusAreaCustomSize[code - 30];
    }
    if (size.width < 1 || size.height < 1)
        return false;
    if (width)
        *width = static_cast<long>(size.width);
    if (height)
        *height = static_cast<long>(size.height);
    return true;
}

bool CKVCamera::IsFocusAreaChangeable()
{
    if (!IsBridgeLiveViewOn())
        return true;
    if (IsAFAELock(false) && m_afMode != kAFModeSingle)
        return false;
    return !IsPreAFOn();
}

bool CKVCamera::IsFocusPointChangeable()
{
    if (!IsBridgeLiveViewOn())
        return true;
    if (IsAFAELock(true))
        return false;
    if (!IsAFAELock(false))
        return true;
    // AE lock alone: the focus-point grid decides, unless live view keeps running through setting changes.
    long grid = 0;
    if (!cachedLong(*this, "NumberFocusPoint", grid))
        return false;
    return IsLiveviewSeamlessSupport() || grid == GetNumberFocusPointLarge();
}
