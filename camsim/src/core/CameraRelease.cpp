// The release functions beyond a plain capture: an exposure or a continuous burst opened by the extended release,
// the AF, AE and third locks, the focus position a focus run brings the lens to, the lens fitted, and the lens
// zoom drive. Everything here runs under the camera's lock; timed work follows on the scheduler's thread.
#include <algorithm>
#include <cctype>

#include "Camera.h"
#include "Replies.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

using reply::ok;

constexpr std::uint64_t kBulbExposureTime = 0xFFFFFFFF;
constexpr std::uint16_t kFocusPosition = 0xD171;
// How long a focus run takes to bring the lens to the subject.
constexpr auto kFocusTravelTime = std::chrono::milliseconds(150);
constexpr auto kZoomStepTime = std::chrono::milliseconds(50);
constexpr std::size_t kLensNameLimit = 19;             // the lens information's first text holds 19 characters
constexpr std::int64_t kZoomDrive = 1, kZoomStop = 2;  // the operation's first value

// Frames per second of the continuous drive modes.
std::optional<unsigned> burstRate(std::uint64_t driveMode)
{
    switch (driveMode) {
    case 2: return 5;
    case 3: return 3;
    default: return std::nullopt;
    }
}

std::uint64_t unsignedValue(const std::optional<ptp::PropValue>& v)
{
    if (!v)
        return 0;
    if (auto* u = std::get_if<std::uint64_t>(&*v))
        return *u;
    if (auto* s = std::get_if<std::int64_t>(&*v))
        return static_cast<std::uint64_t>(*s);
    return 0;
}

std::int64_t signedValue(const std::optional<ptp::PropValue>& v)
{
    if (!v)
        return 0;
    if (auto* s = std::get_if<std::int64_t>(&*v))
        return *s;
    if (auto* u = std::get_if<std::uint64_t>(&*v))
        return static_cast<std::int64_t>(*u);
    return 0;
}

std::int64_t rangeEnd(const ptp::DevicePropDesc& d, bool maximum)
{
    return signedValue(maximum ? d.maximum : d.minimum);
}

}  // namespace

bool Camera::extendedFullPressOpens() const
{
    const bool bulb = unsignedValue(m_props.value(prop::ExposureTime)) == kBulbExposureTime;
    return bulb || burstRate(unsignedValue(m_props.value(prop::DriveMode))).has_value();
}

Reply Camera::openExtendedExposure(Outbox& out)
{
    m_exposureOpened = std::chrono::steady_clock::now();
    if (unsignedValue(m_props.value(prop::ExposureTime)) == kBulbExposureTime) {
        m_exposure = Exposure::BulbEx;
        return ok();
    }
    // A burst takes its first frame at once, then one per frame time until it is closed or the buffer is full;
    // the frames keep to the drive's rate however long a picture takes to make.
    m_exposure = Exposure::Burst;
    m_burstFrames = 1;
    const std::uint64_t run = ++m_burstRun;
    shootLocked(out);
    scheduleBurstFrame(run);
    return ok();
}

void Camera::scheduleBurstFrame(std::uint64_t run)
{
    const unsigned rate = burstRate(unsignedValue(m_props.value(prop::DriveMode))).value_or(1);
    const auto due = m_exposureOpened + std::chrono::milliseconds(1000 * m_burstFrames / rate);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    m_scheduler.after(std::max(wait, std::chrono::milliseconds(0)), [this, run] { burstStep(run); });
}

void Camera::burstStep(std::uint64_t run)
{
    locked([&](Outbox& out) {
        if (run != m_burstRun || m_exposure != Exposure::Burst)
            return;
        if (freeFrames() == 0) {
            m_exposure = Exposure::None;
            refreshReleaseStatus();
            return;
        }
        shootLocked(out);
        ++m_burstFrames;
        scheduleBurstFrame(run);
    });
}

void Camera::closeExposure(bool picture, Outbox& out)
{
    const Exposure closed = m_exposure;
    m_exposure = Exposure::None;
    ++m_burstRun;
    if (!picture || closed == Exposure::Burst) {
        refreshReleaseStatus();
        return;
    }
    const auto open = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            m_exposureOpened);
    shootLocked(out, static_cast<std::uint32_t>(std::max<std::int64_t>(open.count(), 1)));
}

bool Camera::endExposure()
{
    bool ended = false;
    locked([&](Outbox& out) {
        if (m_exposure == Exposure::None)
            return;
        closeExposure(true, out);
        ended = true;
    });
    return ended;
}

void Camera::setLock(ReleaseAction action)
{
    switch (action) {
    case ReleaseAction::LockAf: m_afLock = true; break;
    case ReleaseAction::LockAe: m_aeLock = true; break;
    case ReleaseAction::LockThird: m_thirdLock = true; break;
    case ReleaseAction::UnlockAf: m_afLock = false; break;
    case ReleaseAction::UnlockAe: m_aeLock = false; break;
    case ReleaseAction::UnlockThird: m_thirdLock = false; break;
    default: break;
    }
}

// A focus run brings the lens to the subject after a moment, unless the focus is locked by then.
void Camera::moveFocusToSubject(std::uint64_t run)
{
    m_focusTravelling = true;
    m_scheduler.after(kFocusTravelTime, [this, run] {
        locked([&](Outbox&) {
            if (run != m_afRun || !m_focusTravelling)
                return;
            m_focusTravelling = false;
            if (!m_afLock)
                m_props.setLocal(kFocusPosition, std::uint64_t(subjectFocusAtArea()));
        });
    });
}

bool Camera::setSubjectFocus(std::int64_t position, std::string* error)
{
    std::lock_guard lock(m_mutex);
    const ptp::DevicePropDesc* d = m_props.find(kFocusPosition);
    if (!d || position < rangeEnd(*d, false) || position > rangeEnd(*d, true)) {
        *error = "focus position outside the lens's range: " + std::to_string(position);
        return false;
    }
    m_subjectFocus = position;
    return true;
}

bool Camera::setLens(const std::string& name, std::string* error)
{
    const bool plain = !name.empty() && name.size() <= kLensNameLimit &&
                       std::all_of(name.begin(), name.end(),
                                   [](unsigned char c) { return std::isprint(c) && c != ',' && c != '@'; });
    if (!plain) {
        *error = "bad lens name: " + name;
        return false;
    }
    std::lock_guard lock(m_mutex);
    return m_props.setLocal(prop::LensInfo, name + ",KORVALUX@@" + name + ",LN0123456", error);
}

ShotSettings Camera::shotSettings(std::optional<std::uint32_t> exposureMs) const
{
    ShotSettings s;
    const std::uint64_t time = unsignedValue(m_props.value(prop::ExposureTime));  // microseconds
    if (exposureMs) {
        s.exposureNumerator = *exposureMs;
        s.exposureDenominator = 1000;
    } else if (time != kBulbExposureTime && time != 0) {
        s.exposureNumerator = static_cast<std::uint32_t>(time);
        s.exposureDenominator = 1000000;
    }
    s.fNumberHundredths = static_cast<std::uint32_t>(unsignedValue(m_props.value(prop::FNumber)));
    s.iso = static_cast<std::uint16_t>(std::min<std::int64_t>(signedValue(m_props.value(prop::Iso)), 0xFFFF));
    s.biasHundredths = static_cast<std::int32_t>(signedValue(m_props.value(prop::ExposureBias)));
    s.focusPosition = static_cast<std::uint32_t>(unsignedValue(m_props.value(kFocusPosition)));
    return s;
}

// The zoom moves while a drive runs, at its speed in positions per second, and stops at either end.
void Camera::lensZoomOperationWritten()
{
    const std::optional<ptp::PropValue> written = m_props.value(prop::LensZoomOperation);
    const auto* operation = written ? std::get_if<std::vector<std::int64_t>>(&*written) : nullptr;
    const std::uint64_t run = ++m_zoomRun;
    m_zoomCarry = 0;
    if (!operation || operation->size() != 3 || (*operation)[0] != kZoomDrive)
        return;
    m_scheduler.after(kZoomStepTime, [this, run] { zoomDriveStep(run); });
}

void Camera::zoomDriveStep(std::uint64_t run)
{
    locked([&](Outbox&) {
        if (run != m_zoomRun)
            return;
        const std::optional<ptp::PropValue> written = m_props.value(prop::LensZoomOperation);
        const auto* operation = written ? std::get_if<std::vector<std::int64_t>>(&*written) : nullptr;
        const ptp::DevicePropDesc* d = m_props.find(prop::ZoomPosition);
        if (!operation || operation->size() != 3 || (*operation)[0] == kZoomStop || !d)
            return;
        m_zoomCarry += static_cast<double>((*operation)[2]) * kZoomStepTime.count() / 1000;
        const auto whole = static_cast<std::int64_t>(m_zoomCarry);
        m_zoomCarry -= static_cast<double>(whole);
        const bool towardsTele = (*operation)[1] == 1;
        const std::int64_t end = rangeEnd(*d, towardsTele);
        const std::int64_t now = signedValue(m_props.value(prop::ZoomPosition));
        const std::int64_t next = towardsTele ? std::min(now + whole, end) : std::max(now - whole, end);
        if (next != now)
            m_props.setLocal(prop::ZoomPosition, std::uint64_t(next));
        if (next == end)
            return;
        m_scheduler.after(kZoomStepTime, [this, run] { zoomDriveStep(run); });
    });
}

}  // namespace camsim
