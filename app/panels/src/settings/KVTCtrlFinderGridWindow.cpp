/*
 * Edits the camera's frame guide grid through a local record of two halves, addressed as kind 1
 * and 2. LoadGridInfo has to run first: it creates m_pGridInfo and copies the cached value into
 * it. GetGridInfo and SetGridInfo then work on that copy alone, and WriteGridInfo sends both
 * halves to the camera together. The panel also switches the frame guide mode and equal zoom, and
 * tells whether the camera is in a movie mode.
 */
#include "panels/settings/KVTCtrlFinderGridWindow.h"

#include <cstring>

#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/framework/PanelTimeLimits.h"
#include "platform/DebugLog.h"
#include "platform/SectionGuard.h"
#include "session/CKVCamera.h"

namespace {

// The camera's movie modes and movie drive mode.
constexpr long kMovieModeFirst = 257, kMovieModeLast = 264, kMovieModeHighSpeed = 353, kMovieDriveMode = 8;

}  // namespace

KVTCtrlFinderGridWindow::KVTCtrlFinderGridWindow() : KVTController(PANEL_ID_FINDER_GRID_WINDOW) {}

KVTCtrlFinderGridWindow::~KVTCtrlFinderGridWindow() = default;

void KVTCtrlFinderGridWindow::OnNotify(std::uint64_t code, std::uint64_t)
{
    if (code == PANEL_DISABLE)
        Disable();
    else if (code == PANEL_ENABLE)
        Enable();
    else if (code == NOTIFY_CAMERA_SETTINGS_CHANGED && m_pCamera) {
        // Takes and releases m_csValueCache by itself, before the description lock is taken.
        RefreshValues();
        SectionGuard hold(m_csDescCache);
        m_pCamera->GetSetUpPropDescs(m_DescCache);
    }
    ReportToCallback(code);
}

void KVTCtrlFinderGridWindow::CollectMonitorProperties(PropKeyList& watched)
{
    // A hidden control adds nothing to the watched properties.
    if (m_bShowCtrl)
        AddMonitorProperties(watched, {"FrameGuideMode", "FrameGuideGridInfo", "CropAreaFrameInfo"}, false);
}

void KVTCtrlFinderGridWindow::RegisterSettings()
{
    KVTController::RegisterSettings();
    AddSetting(kSettingInt32, "m_CurrentDirection", &m_CurrentDirection, sizeof m_CurrentDirection, 0);
}

void KVTCtrlFinderGridWindow::RefreshValues()
{
    if (!m_pCamera)
        return;
    SectionGuard hold(m_csValueCache);
    m_pCamera->GetDeviceProps(m_ValueCache, true);
}

void KVTCtrlFinderGridWindow::SetFrameGuideMode(long mode)
{
    if (!m_pCamera)
        return;
    DevicePropValueMap props;
    props["FrameGuideMode"].SetEmptyAlloc();
    props["FrameGuideMode"].AssignLong(mode);
    m_pCamera->SetDeviceProp(props, true, kWriteTimeoutMs, true);
}

// Blanks the record before looking at the cache. After a failed load the record therefore exists
// but is empty, and holds no values from an earlier load.
bool KVTCtrlFinderGridWindow::LoadGridInfo()
{
    if (!m_pGridInfo)
        m_pGridInfo = std::make_unique<FrameGuideGridInfoRecord>();
    *m_pGridInfo = FrameGuideGridInfoRecord{};
    SectionGuard hold(m_csValueCache);
    const DevicePropValue& value = m_ValueCache["FrameGuideGridInfo"];
    const FrameGuideGridInfoRecord* record = value.m_lResult == 0 ? value.GetFrameGuideGridInfo() : nullptr;
    if (!record)
        return false;
    *m_pGridInfo = *record;
    return true;
}

// Kind 1 reads half[0] and kind 2 half[1]; other kinds are refused. The caller's buffer must hold
// kHalfSize bytes.
bool KVTCtrlFinderGridWindow::GetGridInfo(std::uint8_t* out, long kind) const
{
    if (!m_pGridInfo || !out || (kind != 1 && kind != 2))
        return false;
    std::memcpy(out, m_pGridInfo->half[kind - 1], kHalfSize);
    return true;
}

// Changes the local record only; the camera sees it with the next WriteGridInfo.
void KVTCtrlFinderGridWindow::SetGridInfo(long kind, const std::uint8_t* half)
{
    if (!m_pGridInfo || !half || (kind != 1 && kind != 2))
        return;
    std::memcpy(m_pGridInfo->half[kind - 1], half, kHalfSize);
}

void KVTCtrlFinderGridWindow::WriteGridInfo()
{
    if (!m_pCamera || !m_pGridInfo)
        return;
    DevicePropValueMap props;
    props["FrameGuideGridInfo"].SetEmptyAlloc();
    // The panel owns the record, so the pointer stays valid throughout the write.
    props["FrameGuideGridInfo"].AssignFrameGuideGridInfoPtr(m_pGridInfo.get());
    m_pCamera->SetDeviceProp(props, true, kWriteTimeoutMs, true);
}

// Without a loaded record the answer is false, the same as for two differing halves.
bool KVTCtrlFinderGridWindow::IsGridInfoSame() const
{
    return m_pGridInfo && std::memcmp(m_pGridInfo->half[0], m_pGridInfo->half[1], kHalfSize) == 0;
}

// Unlike SetGridInfo, this reaches the camera at once. If no record was ever loaded, nothing is
// sent.
void KVTCtrlFinderGridWindow::ClearGridInfo()
{
    if (!m_pGridInfo)
        return;
    *m_pGridInfo = FrameGuideGridInfoRecord{};
    WriteGridInfo();
}

void KVTCtrlFinderGridWindow::SetForceEqualZoom(std::uint32_t value, std::uint32_t kind)
{
    debugmsg("KVTCtrlFinderGridWindow::SetForceEqualZoom value=[%d]", static_cast<int>(value));
    if (m_pCamera)
        m_pCamera->SetForceEqualZoom(value != 0, kind != 0);
}

// With a reported mode, 260 counts as a movie mode (257 to 264), and so does 353. Without one the
// value is a drive mode, and only 8 counts.
bool KVTCtrlFinderGridWindow::IsMovieModeValue(bool modeReported, long value)
{
    if (modeReported)
        return (value >= kMovieModeFirst && value <= kMovieModeLast) || value == kMovieModeHighSpeed;
    return value == kMovieDriveMode;
}

bool KVTCtrlFinderGridWindow::IsMovieMode()
{
    if (!m_pCamera)
        return false;
    // The same flag picks the property to read and the way its number is judged, because "Mode"
    // and "DriveMode" use different codes.
    const bool modeReported = m_pCamera->IsCapModeSupport() || m_pCamera->IsModeDialSupport();
    DevicePropValue value;
    m_pCamera->GetDeviceProp(modeReported ? "Mode" : "DriveMode", &value, false);
    return value.m_lResult == 0 && value.Kind() == kPropKindLong && IsMovieModeValue(modeReported, value.GetLong());
}
