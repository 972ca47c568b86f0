/*
 * Camera steps shared by the sequence runs: releasing a picture, reading a cached long, switching
 * the focus mode and testing for PC priority. They keep no state; the property helpers use a local
 * map whose entry names the property and receives its result.
 */
#include "sequences/SequenceCamera.h"

#include "panels/controller/CameraControllerCodes.h"

namespace sequence {

long ReleaseOnce(CKVCamera& camera)
{
    if (camera.IsQM1()) {
        int status = 0;
        return camera.Shoot(&status, false, false, kReleaseTimeoutMs);
    }
    return camera.Shoot(RELEASE_SINGLE_SHOT, nullptr, false, false, kReleaseTimeoutMs);
}

bool CachedLong(CKVCamera& camera, const char* name, long* out)
{
    DevicePropValueMap props;
    props[name].SetEmptyAlloc();
    camera.GetDeviceProps(props, true);
    const DevicePropValue& value = props[name];
    // On a failed read or a value of another kind, *out keeps what the caller put there.
    if (value.m_lResult != 0 || value.Kind() != kPropKindLong)
        return false;
    *out = value.GetLong();
    return true;
}

bool WriteFocusModeWait(CKVCamera& camera, long mode)
{
    DevicePropValueMap props;
    props["FocusMode"].AssignLong(mode);
    camera.SetDevicePropsWait(props, false, kFocusModeTimeoutMs);
    return props["FocusMode"].m_lResult == 0;
}

bool InPCPriority(CKVCamera& camera) { return camera.GetAppCameraPriorityMode(false, true) == kPriorityPC; }

}  // namespace sequence
