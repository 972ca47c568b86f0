// The live-view hub's zoomed-area position: the centre of the zoomed area in focus-area units, moved by keys, by
// the navigator's steps and by a chosen point, held inside the zoom range, written to the camera as its focus area
// where the camera zooms around it, and shown by the navigator's marker.
#include <algorithm>
#include <cmath>

#include "liveview/LiveViewSupport.h"
#include "panels/framework/PanelTimeLimits.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"

using liveview::HandTo;
using liveview::PollingLock;

namespace {

// Holds the centre of the zoomed area as an offset from the middle of the picture, with 0,0 as the
// middle and half the zoom range as the limit either way. A move clamps the new offset and, under
// the polling lock, writes it as the focus area: directly with seamless live view, through
// ApplyZoomPositionToCamera for other camera-side zooms, and not at all when only the application
// magnifies. Notifications and navigator updates follow after the lock's scope. The last methods
// turn the offset into the navigator's marker position.
constexpr long kCameraAreaBudgetMs = 1000;
constexpr double kGridStepShare = 0.05;

// The clamp of a position into [-size/2, size/2], halves truncated towards 0.
std::int32_t ClampToRange(std::int32_t position, long size)
{
    // A size of 7 gives -3 to 3. A negative size counts as 0, which pins the position to the
    // middle and keeps the lower bound from exceeding the upper one, as std::clamp requires.
    const long half = std::max(size, 0L) / 2;
    return std::clamp<std::int32_t>(position, liveview::Saturate32(-half), liveview::Saturate32(half));
}

}  // namespace

// Does not clamp to the zoom range; ApplyZoom does that right after calling it.
void KVTCtrlLiveview::StoreZoomPosition(long x, long y)
{
    m_nZoomPosX = liveview::Saturate32(x);
    m_nZoomPosY = liveview::Saturate32(y);
}

// Needs a camera, as the pointer is used unchecked. The third value comes from the remembered
// focus area, so only the position changes.
bool KVTCtrlLiveview::WriteFocusAreaAtZoomPosition()
{
    DevicePropValueMap props;
    props["FocusArea"].AssignFocusArea(FocusAreaRecord{{m_nZoomPosX, m_nZoomPosY, RememberedFocusArea().value[2]}});
    m_pCamera->SetDeviceProp(props, true, kWriteTimeoutMs, true);
    return IsAllPropValueValid(props);
}

// Follows a focus area that is already known, so nothing is written to the camera. An unchanged
// position ends quietly, without marker update or notification.
void KVTCtrlLiveview::SetZoomPositionFromFocusArea(const FocusAreaRecord& area, long imageSize)
{
    long width = 0, height = 0;
    GetZoomAreaSize(imageSize, m_nZoom, &width, &height);
    const std::int32_t x = ClampToRange(liveview::Saturate32(area.value[0]), width);
    const std::int32_t y = ClampToRange(liveview::Saturate32(area.value[1]), height);
    const bool changed = x != m_nZoomPosX || y != m_nZoomPosY;
    m_nZoomPosX = x;
    m_nZoomPosY = y;
    if (!changed)
        return;
    if (m_pLiveviewNavPanel) {
        m_pLiveviewNavPanel->UpdateMarker();
        HandTo(m_pLiveviewNavPanel, LV_NOTIFY_ZOOM_POSITION_CHANGED);
    }
    OnNotify(LV_NOTIFY_ZOOM_POSITION_CHANGED, 0);
}

void KVTCtrlLiveview::SetZoomPosition(long x, long y)
{
    // The size only completes the record; the method called next reads just the position, so 0
    // does no harm without a camera.
    const std::int64_t size = m_pCamera ? RememberedFocusArea().value[2] : 0;
    SetZoomPositionFromFocusArea(FocusAreaRecord{{x, y, size}}, GetImageSizeCode());
}

// Positive X is to the right and positive Y is down, matching the navigator's steps. Each returns
// false when the camera refused the move and the old position was put back.
bool KVTCtrlLiveview::IncreaseZoomPosX(bool fromNavigator) { return MoveZoomPosStep(true, 1, fromNavigator); }
bool KVTCtrlLiveview::DecreaseZoomPosX(bool fromNavigator) { return MoveZoomPosStep(true, -1, fromNavigator); }
bool KVTCtrlLiveview::IncreaseZoomPosY(bool fromNavigator) { return MoveZoomPosStep(false, 1, fromNavigator); }
bool KVTCtrlLiveview::DecreaseZoomPosY(bool fromNavigator) { return MoveZoomPosStep(false, -1, fromNavigator); }

namespace {

// One step of the zoom position along an axis: a unit with the navigator's camera-zoom display, else the whole
// units of a share of the grid override, at least one either way: a share below one unit, truncated with the
// position, would move it towards the centre and never away from it.
std::int32_t Stepped(std::int32_t position, int sign, bool cameraZoomDisplay, std::int32_t gridOverride)
{
    long step = 1;
    // A grid override of 50 gives 2.5, so 2 units; 10 gives 0.5, which is raised to 1.
    if (!cameraZoomDisplay)
        step = std::max(1L, static_cast<long>(std::max(gridOverride, 0) * kGridStepShare));
    // The position is widened before the addition, so a step at the edge of 32 bits saturates
    // instead of overflowing.
    return liveview::Saturate32(static_cast<long long>(position) + sign * step);
}

}  // namespace

bool KVTCtrlLiveview::MoveZoomPosStep(bool xAxis, int sign, bool fromNavigator)
{
    const std::int32_t oldX = m_nZoomPosX, oldY = m_nZoomPosY;
    int width = 0, height = 0;
    // Without an image size both stay 0, and the clamp then puts the moved axis at the middle.
    GetZoomRange(&width, &height);
    const bool cameraZoomDisplay = NavigatorShowsCameraZoom();
    if (xAxis)
        m_nZoomPosX = ClampToRange(Stepped(m_nZoomPosX, sign, cameraZoomDisplay, m_nFocusGridColumns), width);
    else
        m_nZoomPosY = ClampToRange(Stepped(m_nZoomPosY, sign, cameraZoomDisplay, m_nFocusGridRows), height);

    bool undone = false;
    {
        // Limited to this block, so the notifications below are sent after the write is finished.
        // The second argument keeps a missing camera from being locked.
        PollingLock polling(m_pCamera, m_pCamera != nullptr);
        // Seamless live view takes the focus area directly. Otherwise only a camera-side zoom
        // needs a write; with application magnification alone the stored offset is enough.
        if (m_pCamera && IsLiveViewRunning() && m_pCamera->IsLiveviewSeamlessSupport()) {
            undone = !WriteFocusAreaAtZoomPosition();
        } else if (m_pCamera && m_pCamera->IsThroughZoomOverLimit(m_nZoom)) {
            undone = ApplyZoomPositionToCamera() != 0;
        }
    }
    if (undone) {
        m_nZoomPosX = oldX;
        m_nZoomPosY = oldY;
    }
    // Other callers get only the notification; the navigator's marker is stepped further down, for
    // moves that came from it.
    if (!fromNavigator) {
        OnNotify(LV_NOTIFY_ZOOM_POSITION_CHANGED, 0);
        return !undone;
    }
    // Tells the navigator how the step went: 0 when undone, 2 when the new position lies inside
    // the finer camera range, and 1 otherwise, including a step stopped by the clamp.
    const int edge = undone ? 0 : xAxis ? IsZoomPosInsideX(m_nZoomPosX, oldX) : IsZoomPosInsideY(m_nZoomPosY, oldY);
    if (KVTCtrlLiveviewNav* nav = m_pLiveviewNavPanel) {
        if (xAxis)
            sign > 0 ? nav->StepRight(edge) : nav->StepLeft(edge);
        else
            sign > 0 ? nav->StepDown(edge) : nav->StepUp(edge);
        HandTo(nav, LV_NOTIFY_ZOOM_POSITION_CHANGED);
    }
    OnNotify(LV_NOTIFY_ZOOM_POSITION_CHANGED, 0);
    return !undone;
}

// Direction 0 is down, 1 up, 2 left and 3 right; other values are ignored.
void KVTCtrlLiveview::MoveZoomPositionByKey(int direction)
{
    if (m_nZoom == kZoomUnzoomed || !m_pCamera || !m_pCamera->IsFocusPointChangeable())
        return;
    const bool cameraZoomDisplay = NavigatorShowsCameraZoom();
    std::int32_t x = m_nZoomPosX, y = m_nZoomPosY;
    switch (direction) {
    case 0: y = Stepped(y, 1, cameraZoomDisplay, m_nFocusGridRows); break;
    case 1: y = Stepped(y, -1, cameraZoomDisplay, m_nFocusGridRows); break;
    case 2: x = Stepped(x, -1, cameraZoomDisplay, m_nFocusGridColumns); break;
    case 3: x = Stepped(x, 1, cameraZoomDisplay, m_nFocusGridColumns); break;
    default: return;
    }
    int width = 0, height = 0;
    GetZoomRange(&width, &height);
    // A step that would leave the range is dropped whole rather than shortened, unlike in
    // MoveZoomPosStep. With a width of 100, a step of 5 from 49 is ignored instead of ending at
    // 50.
    if (x != ClampToRange(x, width) || y != ClampToRange(y, height))
        return;
    // The position a failed move puts back is inside the range too.
    m_nZoomPosX = ClampToRange(m_nZoomPosX, width);
    m_nZoomPosY = ClampToRange(m_nZoomPosY, height);
    MoveZoomPosition(x, y, false, true);
}

// Returns 0 when the position was accepted or needed no write. The controls are disabled for the
// duration of a slow camera-side move, so no return may be added between the disable and enable
// messages.
long KVTCtrlLiveview::MoveZoomPosition(long x, long y, bool updateNavigator, bool notifyCamera)
{
    // Evaluated once and kept, because the write below can fall back to unzoomed; a second test
    // could then miss the enable message that belongs to the disable.
    const bool busy = notifyCamera && m_pCamera && m_pCamera->IsThroughZoomOverLimit(m_nZoom) &&
                      NavigatorShowsCameraZoom();
    if (busy)
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    m_SavedZoomPos[0] = m_nZoomPosX;
    m_SavedZoomPos[1] = m_nZoomPosY;
    int width = 0, height = 0;
    GetZoomRange(&width, &height);
    m_nZoomPosX = ClampToRange(liveview::Saturate32(x), width);
    m_nZoomPosY = ClampToRange(liveview::Saturate32(y), height);
    long r = 0;
    {
        PollingLock polling(m_pCamera, m_pCamera != nullptr);
        if (m_pCamera && IsLiveViewRunning() && m_pCamera->IsLiveviewSeamlessSupport()) {
            if (!WriteFocusAreaAtZoomPosition()) {
                m_nZoomPosX = m_SavedZoomPos[0];
                m_nZoomPosY = m_SavedZoomPos[1];
                r = -1;
            }
        } else if (m_pCamera && m_pCamera->IsThroughZoomOverLimit(m_nZoom)) {
            r = ApplyZoomPositionToCamera();
        }
    }
    // A caller that passes false, such as the key handler, leaves the marker to the notification
    // sent below.
    if (updateNavigator && m_pLiveviewNavPanel) {
        m_pLiveviewNavPanel->UpdateMarker();
        HandTo(m_pLiveviewNavPanel, LV_NOTIFY_ZOOM_POSITION_CHANGED);
    }
    OnNotify(LV_NOTIFY_ZOOM_POSITION_CHANGED, 0);
    if (busy)
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    return r;
}

// Writes the offset as the camera's focus area and then makes sure the camera still zooms. Returns
// 0 at once when there is nothing to write: no camera, a QM1 camera, or a navigator without
// camera-zoom display.
long KVTCtrlLiveview::ApplyZoomPositionToCamera()
{
    if (!m_pCamera || m_pCamera->IsQM1() || !NavigatorShowsCameraZoom())
        return 0;
    DevicePropValue current;
    m_pCamera->GetDeviceProp("FocusArea", &current, false);
    long size = 1;
    LiveViewFocusSettingRole* focus = FocusSetting();
    if (focus && current.m_lResult == 0 && current.Kind() == kPropKindFocusArea) {
        const long read = static_cast<long>(current.GetFocusArea()->value[2]);
        const long count = focus->GetFocusSizeCount(kAFModeSingle);
        // The camera's current size is kept if it lies between the first listed size and the size
        // count; otherwise 1 is used. With a first size of 1 and a count of 3, a reading of 2
        // stays and 5 becomes 1.
        if (count >= 1 && focus->GetFocusSizeValue(kAFModeSingle, 1) <= read && read <= count)
            size = read;
    }
    const FocusAreaRecord area{{m_nZoomPosX, m_nZoomPosY, size}};
    long r = 0;
    if (m_pCamera->IsAFSettingsPerFocusMode()) {
        // Under an AF/AE lock the write is skipped and still counts as success.
        if (!m_pCamera->IsAFAELock(true))
            r = m_pCamera->SetFocusAreaOrdered(&area, m_pCamera->IsFocusAreaNeedStopLiveView());
    } else {
        DevicePropValueMap props;
        props["FocusArea"].AssignFocusArea(area);
        if (m_pCamera->IsFocusAreaNeedStopLiveView())
            m_pCamera->SetDeviceProp(props, false, kCameraAreaBudgetMs, true);
        else
            m_pCamera->SetDevicePropsWait(props, false, kCameraAreaBudgetMs);
        r = IsAllPropValueValid(props) ? 0 : -1;
    }
    // A camera that dropped its through-image zoom for the write gets it back; when it cannot, live view falls
    // back to unzoomed.
    long reported = 1;
    // An unreadable step is treated as 1, so the zoom is sent again rather than assumed to be
    // intact.
    if (m_pCamera->GetThroughImageZoom(&reported) != 0)
        reported = 1;
    if (reported == 1) {
        long through = 1;
        if (!LookupZoomParams(m_nZoom, &through, nullptr))
            through = 1;
        if (m_pCamera->SetThroughImageZoomNotify(through, true, false, kZoomTimeoutMs, 0) == -1) {
            // This comes back into ApplyZoom with the unzoomed value, which skips the focus-area
            // write, so the calls do not recurse further. The result returned below still reports
            // the focus-area write, not this fallback.
            SetZoom(kZoomUnzoomed, true, true, true, 0);
            m_pCamera->SetThroughImageZoomNotify(1, false, false, kZoomTimeoutMs, 0);
        }
    }
    return r;
}

int KVTCtrlLiveview::GetZoomRangeX() { return std::max(m_nFocusGridColumns, 0); }

int KVTCtrlLiveview::GetZoomRangeY() { return std::max(m_nFocusGridRows, 0); }

// Leaves both values as they were when the image size is unknown, so callers must set them
// beforehand.
void KVTCtrlLiveview::GetZoomRange(int* width, int* height)
{
    const long imageSize = GetImageSizeCode();
    if (imageSize == -1 || !width || !height)
        return;
    long w = *width, h = *height;
    GetZoomAreaSize(imageSize, m_nZoom, &w, &h);
    *width = liveview::Saturate32(w);
    *height = liveview::Saturate32(h);
}

// Measures the range in the units given by the camera's focus-point number and teleconverter
// setting, unlike GetZoomRange. On false the outputs are untouched; either may be null.
bool KVTCtrlLiveview::GetZoomRangeDivisions(int* width, int* height)
{
    const long imageSize = GetImageSizeCode();
    if (imageSize == -1 || !m_pCamera)
        return false;
    long w = 0, h = 0;
    if (!GetZoomAFAreaRange(&w, &h, imageSize, m_nZoom, static_cast<long>(m_pCamera->m_afNumberFocusPoint),
                            static_cast<long>(m_pCamera->m_digitalTeleconverter)))
        return false;
    if (width)
        *width = liveview::Saturate32(w);
    if (height)
        *height = liveview::Saturate32(h);
    return true;
}

bool KVTCtrlLiveview::GetZoomRangeLimits(double* maxX, double* minX, double* maxY, double* minY)
{
    int width = 0, height = 0;
    if (!GetZoomRangeDivisions(&width, &height))
        return false;
    // Halved as integers before the conversion, so a width of 101 gives 50 and -50, the same
    // truncation the clamps use.
    if (maxX)
        *maxX = width / 2;
    if (minX)
        *minX = -(width / 2);
    if (maxY)
        *maxY = height / 2;
    if (minY)
        *minY = -(height / 2);
    return true;
}

// Returns 2 only for a position that changed and lies within the finer range while
// IsCameraZoomArea holds; every other case gives 1. The Y version works the same way with the
// height.
int KVTCtrlLiveview::IsZoomPosInsideX(int position, int oldPosition)
{
    int width = 0, height = 0;
    if (position == oldPosition || !IsCameraZoomArea() || !GetZoomRangeDivisions(&width, &height))
        return 1;
    return -(width / 2) <= position && position <= width / 2 ? 2 : 1;
}

int KVTCtrlLiveview::IsZoomPosInsideY(int position, int oldPosition)
{
    int width = 0, height = 0;
    if (position == oldPosition || !IsCameraZoomArea() || !GetZoomRangeDivisions(&width, &height))
        return 1;
    return -(height / 2) <= position && position <= height / 2 ? 2 : 1;
}

// The finer range applies only when a running seamless picture is zoomed by the camera and the
// small focus-point number is in use.
bool KVTCtrlLiveview::IsCameraZoomArea()
{
    return m_pCamera && IsLiveViewRunning() && m_pCamera->IsLiveviewSeamlessSupport() &&
           m_pCamera->IsThroughZoomOverLimit(m_nZoom) &&
           m_pCamera->m_afNumberFocusPoint == m_pCamera->GetNumberFocusPointSmall();
}

// Halves a value and rounds halves away from 0: 5 gives 3, 4 gives 2 and -5 gives -3.
int KVTCtrlLiveview::HalfRound(double value)
{
    const double half = std::trunc((std::fabs(value) + 1) / 2);
    return liveview::Saturate32(liveview::TruncToLong(value < 0 ? -half : half));
}

// The position message is sent in every case; the zoom message goes ahead of it only with seamless
// live view.
void KVTCtrlLiveview::UpdateNavigator()
{
    if (!m_pLiveviewNavPanel)
        return;
    if (m_pCamera && m_pCamera->IsLiveviewSeamlessSupport())
        HandTo(m_pLiveviewNavPanel, LV_NOTIFY_ZOOM_CHANGED);
    HandTo(m_pLiveviewNavPanel, LV_NOTIFY_ZOOM_POSITION_CHANGED);
}

void KVTCtrlLiveview::UpdateNavigatorMarker(bool quiet)
{
    KVTCtrlLiveviewNav* nav = m_pLiveviewNavPanel;
    if (!nav)
        return;
    double pictureWidth = 0, pictureHeight = 0;
    nav->GetPictureRect(&pictureWidth, &pictureHeight);
    const int columns = GetDefaultGridColumns(), rows = GetDefaultGridRows();
    double viewWidth = 0, viewHeight = 0, top = 0, left = 0, markerWidth = 0, markerHeight = 0;
    nav->GetViewSize(&viewWidth, &viewHeight);
    nav->GetMarker(&top, &left, &markerWidth, &markerHeight);
    // An empty grid gives a cell size of 0, which leaves the marker in the middle instead of
    // dividing by 0.
    double cellWidth = columns > 0 ? pictureWidth / columns : 0, cellHeight = rows > 0 ? pictureHeight / rows : 0;
    // While live view runs, one unit has the same length on both axes, taken from the view width
    // alone, and the grid is not used.
    if (IsLiveViewRunning())
        cellWidth = cellHeight = liveview::kCameraZoomCellShare * static_cast<float>(viewWidth);
    double x = m_nZoomPosX, y = m_nZoomPosY;
    ScaleOffsetForEqualZoom(&x, &y);
    // Top comes before left. The offset is scaled to pixels, moved to the view's middle and
    // reduced by half the marker: offset 3 with cells of 20, a view of 600 and a marker of 40
    // gives 60 + 300 - 20 = 340.
    nav->SetMarkerPosition(quiet, y * cellHeight + viewHeight / 2 - markerHeight / 2,
                           x * cellWidth + viewWidth / 2 - markerWidth / 2);
}

// Changes only the values used for drawing, never the stored position. Outside this particular
// camera-side zoom they stay as they are; either pointer may be null.
void KVTCtrlLiveview::ScaleOffsetForEqualZoom(double* x, double* y)
{
    if (!NavigatorShowsCameraZoom() || !m_pCamera || !m_pCamera->IsThroughZoomOverLimit(m_nZoom) ||
        !m_pCamera->IsLiveviewSeamlessSupport() ||
        m_pCamera->m_afNumberFocusPoint != m_pCamera->GetNumberFocusPointSmall())
        return;
    double maxX = 0, minX = 0, maxY = 0, minY = 0;
    if (!GetZoomRangeLimits(&maxX, &minX, &maxY, &minY))
        return;
    // The doubled offset is held at the range's edge: with limits of 50, 20 becomes 40 and 30
    // becomes 50.
    if (x)
        *x = std::clamp(*x * 2, minX, maxX);
    if (y)
        *y = std::clamp(*y * 2, minY, maxY);
}
