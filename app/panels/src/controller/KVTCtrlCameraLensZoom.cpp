// The lens zoom: its positions and steps, the zoom drive started and stopped, and the drive loop that follows a
// speed slider. The loop and the operations that steer it from other threads share only the atomic speed, state
// and operation fields.
#include <algorithm>
#include <cmath>

#include "controller/CameraControllerSections.h"
#include "panels/controller/KVTCtrlCamera.h"
#include "platform/SectionGuard.h"

namespace {

enum LensZoomOperationCode : long { kZoomDrive = 1, kZoomStop = 2 };
// RunLensZoom moves the state from idle to running and back. RequestLensZoomStop sets stop
// requested from another thread, and StopLensZoom returns it to idle.
enum LensZoomState : std::uint32_t { kLoopIdle = 0, kLoopRunning = 1, kLoopStopRequested = 2 };
enum LensZoomRunningOperation : std::uint32_t { kDrivingDirection0 = 1, kDrivingDirection1 = 2, kDrivingLoop = 3 };
// What a stop sends as its direction and speed.
constexpr long kStopDirection = 0, kStopSpeed = 10;
constexpr long kStepDeltas[] = {-3, -1, 1, 3};

}  // namespace

bool KVTCtrlCamera::HasLensZoomOperation()
{
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = FindPropDesc("CapLensZoomOperation", false);
    return desc && !desc->m_vecValues.empty();
}

// Works from the smallest and largest entries, so the camera's list need not be sorted. On false,
// max and min are left as they were.
bool KVTCtrlCamera::GetLensZoomPosRange(long* max, long* min)
{
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = FindPropDesc("LensZoomPos", false);
    if (!desc || !desc->m_pLists3 || desc->m_pLists3->list1.empty())
        return false;
    const auto& positions = desc->m_pLists3->list1;
    *max = *std::max_element(positions.begin(), positions.end());
    *min = *std::min_element(positions.begin(), positions.end());
    return true;
}

// CachedValue has released the value-cache lock by the time the description lock is taken, so this
// method never holds both. count is already filled in when the position is unknown or not in the
// list, so a caller may use it even after false; index and value are set only on true.
bool KVTCtrlCamera::GetLensZoomPosInfo(long* count, long* index, long* value)
{
    DevicePropValue position;
    const bool known = CachedValue("LensZoomPos", &position) && position.Kind() == kPropKindLong;
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = FindPropDesc("LensZoomPos", false);
    if (!desc || !desc->m_pLists3)
        return false;
    const auto& positions = desc->m_pLists3->list1;
    const auto& focalLengths = desc->m_pLists3->list2;
    *count = static_cast<long>(positions.size());
    if (!known)
        return false;
    const auto it = std::find(positions.begin(), positions.end(), position.GetLong());
    const std::size_t at = static_cast<std::size_t>(it - positions.begin());
    // The camera's second list may be shorter than its first.
    if (it == positions.end() || at >= focalLengths.size())
        return false;
    *index = static_cast<long>(at);
    *value = focalLengths[at];
    return true;
}

void KVTCtrlCamera::StepLensZoom(int step)
{
    if (!m_pCamera)
        return;
    long max = 0, min = 0, position = 0;
    if (!GetLensZoomPosRange(&max, &min) || !ReadLong("LensZoomPos", &position, true))
        return;
    BusySection busy(*m_pCamera);
    PollingSection polling(*m_pCamera);
    // Steps 0 to 3 pick -3, -1, 1 and 3; for any other step the target is 0. The clamp then keeps
    // the result within what the camera lists: at position 1 in a range of 0 to 10, step 0 gives
    // -2, which is written as 0.
    const long target = step >= 0 && step < static_cast<int>(std::size(kStepDeltas)) ? position + kStepDeltas[step] : 0;
    DevicePropValueMap props;
    props["LensZoomPos"].AssignLong(std::clamp(target, min, max));
    m_pCamera->SetDevicePropsWait(props, true, 0);
}

void KVTCtrlCamera::StartLensZoom(long direction)
{
    long speed = 0;
    if (!m_pCamera || !ReadLong("LensZoomSpeed", &speed, true))
        return;
    // The running operation is marked before the camera call, so other threads see it while the
    // call is under way. The mark is taken back if the call reports failure.
    m_nLensZoomOperation = direction == 0 ? kDrivingDirection0 : kDrivingDirection1;
    if (!m_pCamera->SetLensZoomOperation(kZoomDrive, direction, speed, false))
        m_nLensZoomOperation = 0;
}

// The state and operation are cleared even without a camera, so a later RunLensZoom can take the
// state from idle again.
void KVTCtrlCamera::StopLensZoom()
{
    if (m_pCamera)
        m_pCamera->SetLensZoomOperation(kZoomStop, kStopDirection, kStopSpeed, true);
    m_nLensZoomState = kLoopIdle;
    m_nLensZoomOperation = 0;
}

// Returns -1 when the speed is not described at all, which callers tell apart from an empty list
// with its count of 0.
long KVTCtrlCamera::LensZoomSpeedCount()
{
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = FindPropDesc("LensZoomSpeed", false);
    return desc ? static_cast<long>(desc->m_vecValues.size()) : -1;
}

bool KVTCtrlCamera::LensZoomSpeedAt(long position, long* speed)
{
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = FindPropDesc("LensZoomSpeed", false);
    // The list may have changed since the step was computed from it.
    if (!desc || position < 0 || static_cast<std::size_t>(position) >= desc->m_vecValues.size())
        return false;
    *speed = desc->m_vecValues[static_cast<std::size_t>(position)];
    return true;
}

// Turns a slider position from 0 to 1 into a signed step: the middle is 0, the sign gives the
// direction and the size is a 1-based place in the speed list. True means that the step changed
// and no loop is there to pick it up, so the caller has to start one.
bool KVTCtrlCamera::SetLensZoomSpeedFromSlider(double t)
{
    // Written as a negated range test so that NaN is refused too.
    if (!(t >= 0 && t <= 1))
        return false;
    const long count = LensZoomSpeedCount();
    if (count < 0)
        return false;
    // With 8 speeds, t = 0.75 gives u = 4 and step 4, t = 0.2 gives u = -4.8 and step -4, and t =
    // 1 gives 8, the last speed. Flooring the absolute value rounds both directions toward the
    // middle.
    const double u = 2 * t * count - count;
    const std::int64_t step = static_cast<std::int64_t>(std::floor(std::fabs(u))) * (u < 0 ? -1 : 1);
    if (step == m_lLensZoomSpeed.load())
        return false;
    m_lLensZoomSpeed = step;
    return m_nLensZoomState.load() == kLoopIdle;
}

void KVTCtrlCamera::RunLensZoom()
{
    if (!m_pCamera || LensZoomSpeedCount() < 0)
        return;
    // One loop at a time: the loop that takes the state from idle runs.
    std::uint32_t idle = kLoopIdle;
    if (!m_nLensZoomState.compare_exchange_strong(idle, kLoopRunning))
        return;
    m_nLensZoomOperation = kDrivingLoop;
    for (;;) {
        // Each pass works on one snapshot of the speed, so the direction, the list position and
        // the later comparison agree. A snapshot of -3 drives direction 0 with the speed at
        // position 2.
        const std::int64_t s = m_lLensZoomSpeed.load();
        long speed = 0;
        if (s == 0)
            m_pCamera->SetLensZoomOperation(kZoomStop, kStopDirection, kStopSpeed, false);
        else if (LensZoomSpeedAt(static_cast<long>(std::llabs(s)) - 1, &speed))
            m_pCamera->SetLensZoomOperation(kZoomDrive, s > 0 ? 1 : 0, speed, false);
        // The slider moved during the camera call, so the new speed is sent before the loop thinks
        // of ending.
        if (m_lLensZoomSpeed.load() != s)
            continue;
        // The loop ends once the speed has settled, while the camera goes on driving at the last
        // speed sent. The exchange fails if RequestLensZoomStop replaced the running state, and
        // then the drive itself must be stopped.
        std::uint32_t running = kLoopRunning;
        if (!m_nLensZoomState.compare_exchange_strong(running, kLoopIdle))
            StopLensZoom();  // a stop was requested
        break;
    }
    m_nLensZoomOperation = 0;
    m_nLensZoomState = kLoopIdle;
}

// The zero speed makes a running loop send a stop on its next pass, and the state makes it finish
// with StopLensZoom. True means that no loop was running to do this. The state then stays at stop
// requested, which keeps RunLensZoom from starting until StopLensZoom sets it to idle.
bool KVTCtrlCamera::RequestLensZoomStop()
{
    m_lLensZoomSpeed = 0;
    return m_nLensZoomState.exchange(kLoopStopRequested) == kLoopIdle;
}

void KVTCtrlCamera::StartLensZoomDrive()
{
    // A running loop takes the new speed on its next pass.
    if (m_nLensZoomState.load() != kLoopIdle)
        return;
    m_lensZoomDrive.Start([this](std::stop_token) { RunLensZoom(); });
}
