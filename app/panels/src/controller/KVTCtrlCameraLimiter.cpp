// The focus limiter: its state as the camera reports it (mode, AF lock, positions), the camera's limiter-position
// operations and the codes around its focus drives.
#include <cstring>

#include "panels/controller/KVTCtrlCamera.h"
#include "platform/SectionGuard.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"

namespace {

constexpr long kLimiterModeOff = 1;
constexpr long kLimiterModeFirst = 2;  // modes 2 to 4 keep the limiter in use
constexpr long kLimiterModeLast = 4;
constexpr std::size_t kRangeBytes = 16;

// Copies the bytes out because a byte buffer need not be aligned for a 64-bit read. The word
// serves as the mark by which UpdateLimiterFromCache tells that the positions moved.
std::int64_t FirstPositionWord(const std::uint8_t* positions)
{
    std::int64_t word = 0;
    std::memcpy(&word, positions, sizeof word);
    return word;
}

}  // namespace

// Decides without touching members, in order of precedence: the limiter mode, then the AF lock,
// then moved positions. Mode 2 gives active with mode2 set, and modes 3 and 4 give active without
// it. Mode 1 with the AF lock held is active too. Mode 1 without the lock turns the limiter off,
// unless it was already off and only the positions moved.
KVTCtrlCamera::LimiterStep KVTCtrlCamera::NextLimiterState(long mode, long afLockBit, bool active, bool mode2,
                                                           bool positionsChanged)
{
    // Starts from the present state with the state report on, so a branch sets only what differs.
    LimiterStep step{active, mode2, true, false};
    if (mode >= kLimiterModeFirst && mode <= kLimiterModeLast) {
        step.active = true;
        step.mode2 = mode == kLimiterModeFirst;
    } else if (afLockBit == RELEASE_STATUS_AF_LOCK) {
        step.active = true;
        step.mode2 = false;
    } else if (positionsChanged && !active) {
        // Positions that moved while the limiter is not in use are only announced.
        step.reportState = false;
        step.reportPositions = true;
    } else {
        step.active = false;
        step.mode2 = false;
    }
    return step;
}

// The members are stored before anything is reported, so a receiver that asks back during the
// report finds the new state.
void KVTCtrlCamera::UpdateLimiterState(bool positionsChanged)
{
    const LimiterStep step = NextLimiterState(static_cast<long>(m_lFocusLimiterMode), static_cast<long>(m_lAFLockBit),
                                              m_bLimiterActive != 0, m_bLimiterMode2 != 0, positionsChanged);
    m_bLimiterActive = step.active ? 1 : 0;
    m_bLimiterMode2 = step.mode2 ? 1 : 0;
    if (step.reportPositions)
        Report(CAMERA_REPORT_LIMITER_POSITION);
    if (step.reportState)
        Report(CAMERA_REPORT_LIMITER_STATE);
}

bool KVTCtrlCamera::DriveReportsAllowed()
{
    return m_pCamera && (PriorityMode() == kPriorityPC || m_pCamera->IsTempPCPriorityModeSupport());
}

// Needs m_pCamera to be set. The old mode, lock bit and position word are kept first, because the
// locked block overwrites them and the change test at the end compares against them.
void KVTCtrlCamera::UpdateLimiterFromCache()
{
    const std::int64_t oldMode = m_lFocusLimiterMode;
    const std::int64_t oldBit = m_lAFLockBit;
    const std::int64_t oldWord = FirstPositionWord(m_FocusLimiterPos);
    {
        SectionGuard hold(m_csValueCache);
        const DevicePropValue* mode = FindPropValue("FocusLimiterMode");
        // A missing value or one of another kind becomes -1, which matches neither a limiter mode
        // nor the AF lock bit.
        m_lFocusLimiterMode = mode && mode->Kind() == kPropKindLong ? mode->GetLong() : -1;
        const DevicePropValue* status = FindPropValue("ReleaseStatus");
        m_lAFLockBit = status && status->Kind() == kPropKindLong ? (status->GetLong() & RELEASE_STATUS_AF_LOCK) : -1;
        const DevicePropValue* limiter = FindPropValue("FocusLimiter");
        if (limiter && limiter->Kind() == kPropKindFocusLimiter)
            std::memcpy(m_FocusLimiterPos, limiter->GetFocusLimiter()->first, sizeof m_FocusLimiterPos);
        else
            std::memset(m_FocusLimiterPos, 0, sizeof m_FocusLimiterPos);
    }
    // In movie mode, or without PC priority or its temporary form, the limiter counts as off
    // whatever the cache says. The mode is stored as off, so when the condition ends, a cached
    // mode of 2 to 4 differs from it and brings the state back.
    if (m_pCamera->IsMovieMode() || (PriorityMode() != kPriorityPC && !m_pCamera->IsTempPCPriorityModeSupport())) {
        m_bLimiterActive = 0;
        m_bLimiterMode2 = 0;
        m_lFocusLimiterMode = kLimiterModeOff;
        Report(CAMERA_REPORT_LIMITER_STATE);
        return;
    }
    const bool positionsChanged = FirstPositionWord(m_FocusLimiterPos) != oldWord;
    if (m_lFocusLimiterMode != oldMode || m_lAFLockBit != oldBit || positionsChanged)
        UpdateLimiterState(positionsChanged);
}

// The camera's limiter record into the caches and the positions; false when it did not read.
bool KVTCtrlCamera::ReadFocusLimiter()
{
    if (!m_pCamera)
        return false;
    // Read without the value-cache lock, which no camera call is made under, and stored under it.
    DevicePropValue value;
    m_pCamera->GetDeviceProp("FocusLimiter", &value, false);
    if (value.m_lResult != 0 || value.Kind() != kPropKindFocusLimiter)
        return false;
    // The same record goes to the camera's cache, the controller's cache and the position bytes. A
    // later UpdateLimiterFromCache that finds this record therefore sees no moved positions.
    const FocusLimiterRecord record = *value.GetFocusLimiter();
    m_pCamera->UpdatePropCache("FocusLimiter", &value);
    UpdatePropValue("FocusLimiter", record, 0);
    std::memcpy(m_FocusLimiterPos, record.first, sizeof m_FocusLimiterPos);
    Report(NOTIFY_CAMERA_SETTINGS_CHANGED);
    return true;
}

void KVTCtrlCamera::HandleFocusDriveBegin()
{
    if (!m_pCamera || !m_pCamera->IsFocusLimiterPosSupport() || !DriveReportsAllowed())
        return;
    // The busy flag is set even while the limiter is active; only the announcement is left out
    // then.
    m_bLimiterBusy = 1;
    if (!m_bLimiterActive)
        Report(NOTIFY_FOCUS_DRIVE_BEGIN);
}

void KVTCtrlCamera::HandleFocusDriveEnd()
{
    if (!m_pCamera || !m_pCamera->IsFocusLimiterPosSupport() || !DriveReportsAllowed())
        return;
    m_bLimiterBusy = 0;
    // Read before the report, so its receivers find the new positions. If the read fails, the
    // report still goes out and the earlier positions stand.
    ReadFocusLimiter();
    if (!m_bLimiterActive)
        Report(CAMERA_REPORT_LIMITER_POSITION);
}

// The end of a lens-zoom drive reads the position; a limiter operation that runs meanwhile stays busy.
void KVTCtrlCamera::HandleLensZoomEnd()
{
    if (!m_pCamera || !m_pCamera->IsLensZoomPosSupport() || !DriveReportsAllowed())
        return;
    DevicePropValue value;
    m_pCamera->GetDeviceProp("LensZoomPos", &value, false);
    // A failed read leaves the caches and the stored position alone, yet the end of the zoom is
    // reported below in either case.
    if (value.m_lResult == 0 && value.Kind() == kPropKindLong) {
        m_pCamera->UpdatePropCache("LensZoomPos", &value);
        UpdatePropValue("LensZoomPos", value.GetLong(), 0);
        m_lLensZoomPos = value.GetLong();
        Report(NOTIFY_CAMERA_SETTINGS_CHANGED);
    }
    Report(CAMERA_REPORT_LENS_ZOOM);
}

// Answers from the cache without a camera call. On -1 neither buffer has been written.
long KVTCtrlCamera::GetFocusLimiter(std::uint8_t positions[48], std::uint8_t range[16])
{
    SectionGuard hold(m_csValueCache);
    const DevicePropValue* limiter = FindPropValue("FocusLimiter");
    if (!limiter || limiter->Kind() != kPropKindFocusLimiter)
        return -1;
    const FocusLimiterRecord& record = *limiter->GetFocusLimiter();
    std::memcpy(positions, record.first, sizeof record.first);
    // The second block holds one range per limiter mode 2, 3 and 4.
    if (m_lFocusLimiterMode >= kLimiterModeFirst && m_lFocusLimiterMode <= kLimiterModeLast) {
        // Mode 3 gives (3 - 2) * 16 = 16, so bytes 16 to 31 of the block are copied; mode 4 starts
        // at byte 32.
        const std::size_t at = static_cast<std::size_t>(m_lFocusLimiterMode - kLimiterModeFirst) * kRangeBytes;
        std::memcpy(range, record.second + at, kRangeBytes);
    } else {
        std::memset(range, 0, kRangeBytes);
    }
    return 0;
}

// Operations other than 1 and 2 are written as well, but without a report at the start. The end
// report is sent on every path, even without a camera, so whoever reacted to the start is
// released.
void KVTCtrlCamera::SetFocusLimiterPos(long operation)
{
    if (operation == 1)
        Report(CAMERA_REPORT_LIMITER_OPERATION_1);
    else if (operation == 2)
        Report(CAMERA_REPORT_LIMITER_OPERATION_2);
    if (m_pCamera) {
        DevicePropValueMap props;
        props["FocusLimiterPos"].AssignFocusLimiterPos(FocusLimiterPosRecord{{operation, m_lFocusLimiterMode}});
        m_pCamera->SetDeviceProp(props, true, 5000, true);
        // The result of the write comes back in the map entry that carried the value. Unless it is
        // -1, the positions are read back from the camera.
        if (props["FocusLimiterPos"].m_lResult != -1)
            ReadFocusLimiter();
        else
            SelfRefresh();
    }
    Report(CAMERA_REPORT_LIMITER_OPERATION_END);
}

// The given mode is taken over without waiting for the camera to report it. Passing false rules
// out the branch that announces positions only, so the state is always reported.
void KVTCtrlCamera::UpdateFocusLimiter(long mode)
{
    m_lFocusLimiterMode = mode;
    ReadFocusLimiter();
    UpdateLimiterState(false);
}
