// What InitiateCapture does with the function last written to a release-mode property: focus, capture, bulb
// exposures, bursts, the locks and custom white-balance measurements. All handlers run under the camera's lock; the
// camera's timed results (focus found, measurement done) follow on the scheduler's thread.
#include "Camera.h"
#include "Replies.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

namespace rc = ptp::rc;
using reply::fail;
using reply::ok;

constexpr auto kAutofocusTime = std::chrono::milliseconds(150);
constexpr auto kWhiteBalanceTime = std::chrono::milliseconds(300);
constexpr std::uint64_t kContinuousAf = 0x8002, kManualFocus = 1;
constexpr std::uint16_t kAfIdle = 0, kAfRunning = 1;
constexpr std::uint16_t kCaptureAlreadyTerminated = 0x2018;

std::uint16_t afStatusOf(AfOutcome o)
{
    switch (o) {
    case AfOutcome::Failure: return 3;
    case AfOutcome::LensDidNotMove: return 4;
    case AfOutcome::Success: break;
    }
    return 2;
}

bool isCustomWhiteBalance(std::uint64_t wb) { return wb >= 0x8008 && wb <= 0x800C; }

}  // namespace

Reply Camera::initiateCapture(Outbox& out)
{
    // A plain InitiateCapture, without a function written since the last one, takes a picture.
    const std::optional<Release> written = m_release;
    m_release.reset();
    m_releases.push_back(written ? written->code : 0);
    const ReleaseAction action = written
                                     ? decodeRelease(written->extended, written->code).value_or(ReleaseAction::Other)
                                     : ReleaseAction::None;
    Reply r = release(action, written && written->extended, out);
    refreshReleaseStatus();
    return r;
}

Reply Camera::release(ReleaseAction action, bool extended, Outbox& out)
{
    switch (action) {
    case ReleaseAction::None:
    case ReleaseAction::FullPress:
        if (freeFrames() == 0)
            return fail(rc::StoreFull);
        m_halfPressed = false;
        if (extended && extendedFullPressOpens())
            return openExtendedExposure(out);
        shootLocked(out);
        return ok();
    case ReleaseAction::HalfPress:
        m_halfPressed = true;
        // In manual focus the lens stays where the host put it.
        startAutofocus(std::get<std::uint64_t>(*m_props.value(prop::FocusMode)) != kManualFocus);
        return ok();
    case ReleaseAction::Autofocus: startAutofocus(); return ok();
    case ReleaseAction::Cancel:
        m_halfPressed = false;
        ++m_afRun;
        m_props.setLocal(prop::AfStatus, std::uint64_t{kAfIdle});
        // Backing out of an opening ends the exposure without a picture.
        if (m_exposure != Exposure::None)
            closeExposure(false, out);
        return ok();
    case ReleaseAction::BulbStart:
        if (freeFrames() == 0)
            return fail(rc::StoreFull);
        m_halfPressed = false;
        m_exposure = Exposure::Bulb;
        m_exposureOpened = std::chrono::steady_clock::now();
        return ok();
    case ReleaseAction::BulbEnd:
        if (m_exposure == Exposure::None)
            return fail(kCaptureAlreadyTerminated);
        closeExposure(true, out);
        return ok();
    case ReleaseAction::FullPressOff:
        if (m_exposure == Exposure::BulbEx || m_exposure == Exposure::Burst)
            closeExposure(true, out);
        return ok();
    case ReleaseAction::LockAf:
        startAutofocus();
        setLock(action);
        return ok();
    case ReleaseAction::LockAe:
    case ReleaseAction::LockThird:
    case ReleaseAction::UnlockAf:
    case ReleaseAction::UnlockAe:
    case ReleaseAction::UnlockThird: setLock(action); return ok();
    case ReleaseAction::CustomWb:
        // Measuring needs a custom white-balance slot to store the result in.
        if (!isCustomWhiteBalance(std::get<std::uint64_t>(*m_props.value(prop::WhiteBalance))))
            return fail(rc::GeneralError);
        if (m_measuringWb)
            return fail(rc::DeviceBusy);
        startWhiteBalance();
        return ok();
    case ReleaseAction::FocusEnd: finishFocusRun(); return ok();
    case ReleaseAction::Other: return ok();
    }
    return ok();
}

void Camera::startAutofocus(bool moveLens)
{
    const std::uint64_t run = ++m_afRun;
    m_props.setLocal(prop::AfStatus, std::uint64_t{kAfRunning});
    if (moveLens)
        moveFocusToSubject(run);
    // Continuous AF keeps following the subject: it never reports a result while the shutter is held.
    if (std::get<std::uint64_t>(*m_props.value(prop::FocusMode)) == kContinuousAf)
        return;
    const std::uint16_t result = afStatusOf(m_afOutcome);
    m_scheduler.after(kAutofocusTime, [this, run, result] {
        locked([&](Outbox&) {
            if (run == m_afRun)
                m_props.setLocal(prop::AfStatus, std::uint64_t{result});
        });
    });
}

void Camera::startWhiteBalance()
{
    m_measuringWb = true;
    m_scheduler.after(kWhiteBalanceTime, [this] {
        locked([&](Outbox&) {
            m_measuringWb = false;
            m_props.setLocal(prop::CustomWbStatus, std::uint64_t{m_wbOutcome});
            objectsChanged();  // the host waits for the counter in the changed list
        });
    });
}

}  // namespace camsim
