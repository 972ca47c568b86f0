/*
 * Runs the zoom navigator, a small view of the picture with a marker around the part shown
 * enlarged. A new zoom or hub position goes through PlaceMarker, which computes the marker; a
 * dragged or stepped marker is set directly. Both paths end in UpdateZoomFromMarker, which hands
 * the hub the marker's corner as shares of the picture. The view size has to be set before a
 * marker can be placed usefully. Frames arrive by notification and are copied under a lock of
 * their own. The static Hub methods reach the hub's state without a navigator and give fixed
 * fallbacks when there is no hub.
 */
#include "panels/liveview/KVTCtrlLiveviewNav.h"

#include <algorithm>
#include <cstring>

#include "liveview/LiveViewSupport.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "platform/SectionGuard.h"
#include "session/CKVCamera.h"

namespace {

// a / b, or 0 where b is 0.
double Ratio(double a, double b) { return b != 0 ? a / b : 0; }

}  // namespace

// The frame buffer starts zeroed. Registering with the hub is what lets its geometry see this
// navigator's camera-zoom display flag.
KVTCtrlLiveviewNav::KVTCtrlLiveviewNav()
    : KVTController(PANEL_ID_LIVEVIEW_NAV), m_Frame(std::make_unique<std::uint8_t[]>(kLiveViewBufferSize))
{
    KVTCtrlLiveview::GetInstance()->SetLiveviewNavPanel(this);
}

// Withdraws from the hub only if this object is still the registered one, so a navigator that has
// since taken its place stays registered.
KVTCtrlLiveviewNav::~KVTCtrlLiveviewNav()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (hub && hub->GetLiveviewNavPanel() == this)
        hub->SetLiveviewNavPanel(nullptr);
}

// Brings the navigator's own state up to date first and then passes the code on, so the callback
// already sees the new frame or settings. Codes not handled here are passed on too.
void KVTCtrlLiveviewNav::OnNotify(std::uint64_t code, std::uint64_t)
{
    switch (code) {
    case LV_NOTIFY_LIVEVIEW_STARTED:
    case LV_NOTIFY_LIVEVIEW_STOPPED:
    case NOTIFY_DISCONNECTED: ClearFrame(); break;
    case NOTIFY_LIVEVIEW_FRAME:
        // The hub has left its frame lock, and the next frame comes only after this call returns.
        if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current(); hub && m_nZoom == kZoomUnzoomed) {
            // Skipped while zoomed, so the navigator keeps the last unzoomed frame as its picture.
            // The whole buffer is copied whatever the frame's size, so the hub's image buffer must
            // be at least that long.
            SectionGuard hold(m_csFrame);
            m_FrameSize = hub->GetLiveViewImageSize();
            std::memcpy(m_Frame.get(), hub->GetLiveViewImage(), kLiveViewBufferSize);
        }
        break;
    case NOTIFY_CAMERA_SETTINGS_CHANGED:
        if (m_pCamera) {
            SectionGuard hold(m_csValueCache);
            // The entry has to exist before the read, because GetDeviceProps gets the map as its
            // list of properties. GetValueCacheImageSize later reads it under the same lock.
            m_ValueCache.try_emplace("ImageSize");
            m_pCamera->GetDeviceProps(m_ValueCache, true);
        }
        break;
    default: break;
    }
    ReportToCallback(code);
}

void KVTCtrlLiveviewNav::Enable()
{
    KVTController::Enable();
    ReportToCallback(PANEL_ENABLE);
}

void KVTCtrlLiveviewNav::Disable()
{
    KVTController::Disable();
    ReportToCallback(PANEL_DISABLE);
}

// Bytes and size change under one lock, so a reader holding it doesn't find a size that belongs to
// other bytes.
void KVTCtrlLiveviewNav::ClearFrame()
{
    SectionGuard hold(m_csFrame);
    std::memset(m_Frame.get(), 0, kLiveViewBufferSize);
    m_FrameSize = 0;
}

// Just stores the size. The marker keeps its old place until it is placed again, for example by
// UpdateMarker.
void KVTCtrlLiveviewNav::SetViewSize(double width, double height)
{
    m_dViewWidth = width;
    m_dViewHeight = height;
}

// The still picture's size, used for fitting while live view is not running. As with the view
// size, the marker is not moved by this call.
void KVTCtrlLiveviewNav::SetPictureSize(double width, double height)
{
    m_dPictureWidth = width;
    m_dPictureHeight = height;
}

// Takes the corner as given, without keeping it inside the picture. The hub lays out its image in
// either case; quiet merely holds back the notification, which otherwise follows the new layout.
void KVTCtrlLiveviewNav::SetMarkerPosition(bool quiet, double top, double left)
{
    m_dMarkerTop = top;
    m_dMarkerLeft = left;
    UpdateZoomFromMarker();
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current(); hub && !quiet)
        hub->OnNotify(LV_NOTIFY_ZOOM_POSITION_CHANGED, 0);
}

// Values below 101 become 100. This keeps the marker no larger than the picture before other
// scaling and m_nZoom away from 0, by which PlaceMarker divides.
void KVTCtrlLiveviewNav::SetZoomValue(int zoom)
{
    m_nZoom = zoom < 101 ? 100 : zoom;
    UpdateMarker();
}

void KVTCtrlLiveviewNav::UpdateMarker()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    PlaceMarker(hub ? hub->GetZoomPosX() : 0, hub ? hub->GetZoomPosY() : 0);
}

// Places the marker from the hub's navigator marker instead of its zoom position; without a hub
// PlaceMarker returns at once.
void KVTCtrlLiveviewNav::UpdateMarkerFromNavMarker()
{
    int x = 0, y = 0;
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->GetNavMarker(&x, &y);
    PlaceMarker(x, y);
}

// Computes the marker's size from the zoom and its corner from a position counted in grid cells
// from the view's centre, then keeps it on the picture as far as the case allows. The result goes
// to the hub at once. Without a hub the old marker stays.
void KVTCtrlLiveviewNav::PlaceMarker(double positionX, double positionY)
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (!hub)
        return;
    const bool qm1 = m_pCamera && m_pCamera->IsQM1();
    double pictureWidth = 0, pictureHeight = 0;
    GetPictureRect(&pictureWidth, &pictureHeight);
    const int columns = hub->GetDefaultGridColumns(), rows = hub->GetDefaultGridRows();
    // A grid without columns or rows gives a cell size of 0, which leaves the marker at the centre
    // instead of dividing by zero.
    double cellWidth = Ratio(pictureWidth, columns), cellHeight = Ratio(pictureHeight, rows);
    // For the camera's own zoom the cell is a share of the view's width on both axes, so one
    // position step is as long down as across. A QM1 keeps the grid's cells.
    if (!qm1 && m_bCameraZoomDisplay)
        cellWidth = cellHeight = liveview::kCameraZoomCellShare * static_cast<float>(m_dViewWidth);
    double left = m_dViewWidth / 2, top = m_dViewHeight / 2;
    if (m_bCameraZoomDisplay) {
        double areaWidth = m_dViewWidth, areaHeight = m_dViewHeight;
        hub->GetImageAreaSize(&areaWidth, &areaHeight, true, m_dViewWidth, m_dViewHeight);
        const double offsetX = (m_dViewWidth - areaWidth) / 2, offsetY = (m_dViewHeight - areaHeight) / 2;
        // The marker shrinks as the zoom grows: an area 300 wide gives 150 at 200 %.
        m_dMarkerWidth = areaWidth * 100 / m_nZoom;
        m_dMarkerHeight = areaHeight * 100 / m_nZoom;
        const bool cameraZoom = hub->IsCameraZoom();
        if (m_pCamera && m_pCamera->IsDigitalTeleconverterSupport() && cameraZoom) {
            const double scale = m_pCamera->GetDigitalTeleconverterScale();
            m_dMarkerWidth *= scale;
            m_dMarkerHeight *= scale;
        }
        // The position must be scaled before it is turned into a distance. In a view 300 wide with
        // cells of 10, a scaled position of 2 and a marker of 150 give left = 150 + 20 - 75 = 95.
        hub->ScaleOffsetForEqualZoom(&positionX, &positionY);
        left += positionX * cellWidth - m_dMarkerWidth / 2;
        top += positionY * cellHeight - m_dMarkerHeight / 2;
        float aspectX = 0, aspectY = 0;
        hub->GetAspect(&aspectX, &aspectY);
        const bool square = aspectX == aspectY;
        const bool narrow = m_pCamera && m_pCamera->GetAspectParam() == 1 &&
                            ((aspectX == 4 && aspectY == 3) || (aspectX == 5 && aspectY == 4));
        const bool teleconverter = !qm1 && cameraZoom && m_pCamera && m_pCamera->IsDigitalTeleconverterOn();
        // In camera zoom on models other than a QM1, a square aspect, or 4:3 and 5:4 under aspect
        // parameter 1, lets the marker go past the area sideways. The teleconverter frees it in
        // both directions.
        const bool keepHorizontal = !(!qm1 && cameraZoom && (square || narrow)) && !teleconverter;
        if (keepHorizontal) {
            left = std::max(left, offsetX);
            left = std::min(left, offsetX + areaWidth - m_dMarkerWidth);
        }
        if (!teleconverter) {
            top = std::max(top, offsetY);
            top = std::min(top, offsetY + areaHeight - m_dMarkerHeight);
        }
    } else {
        // With no picture size known the view's size is taken and kept in the members, so later
        // calls to GetFitSize use it too.
        if (m_dPictureWidth == 0 && m_dPictureHeight == 0) {
            m_dPictureWidth = m_dViewWidth;
            m_dPictureHeight = m_dViewHeight;
        }
        // The smaller ratio makes the picture fit whole: 6000 x 4000 in a 300 x 300 view is scaled
        // by 0.05 to 300 x 200, which leaves offsetY at 50.
        const double scale = std::min(Ratio(m_dViewWidth, m_dPictureWidth), Ratio(m_dViewHeight, m_dPictureHeight));
        const double fitWidth = m_dPictureWidth * scale, fitHeight = m_dPictureHeight * scale;
        const double offsetX = (m_dViewWidth - fitWidth) / 2, offsetY = (m_dViewHeight - fitHeight) / 2;
        m_dMarkerWidth = fitWidth * 100 / m_nZoom;
        m_dMarkerHeight = fitHeight * 100 / m_nZoom;
        left += positionX * cellWidth - m_dMarkerWidth / 2;
        top += positionY * cellHeight - m_dMarkerHeight / 2;
        // Limited at the far edge first and the near edge last, so the near edge wins should both
        // apply.
        left = std::min(left, offsetX + fitWidth - m_dMarkerWidth);
        top = std::min(top, offsetY + fitHeight - m_dMarkerHeight);
        left = std::max(left, offsetX);
        top = std::max(top, offsetY);
    }
    m_dMarkerLeft = left;
    m_dMarkerTop = top;
    UpdateZoomFromMarker();
}

// The way back from marker to picture: expresses the marker's corner as a share of the picture and
// has the hub lay out its image from it.
void KVTCtrlLiveviewNav::UpdateZoomFromMarker()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (!hub)
        return;
    double top = 0, left = 0;
    if (hub->IsLiveViewRunning()) {
        // Multiplying by the zoom undoes the division in PlaceMarker and gives the picture's size
        // in the view. With a marker of 150 at 200 % in a view 300 wide the picture is 300 wide,
        // and a left of 75 gives 0.25.
        const double scale = m_nZoom / 100.0;
        const double markerHeight = m_dMarkerHeight * scale, markerWidth = m_dMarkerWidth * scale;
        top = Ratio(m_dMarkerTop - (m_dViewHeight - markerHeight) / 2, markerHeight);
        left = Ratio(m_dMarkerLeft - (m_dViewWidth - markerWidth) / 2, markerWidth);
    } else {
        // Without live view the share is of the whole view, including the space beside a fitted
        // picture.
        top = Ratio(m_dMarkerTop, m_dViewHeight);
        left = Ratio(m_dMarkerLeft, m_dViewWidth);
    }
    hub->LayoutImage(top, left);
}

// The fitted picture size, which the hub then turns into its focus-grid area. Without a hub the
// fitted size itself is returned.
void KVTCtrlLiveviewNav::GetPictureRect(double* width, double* height)
{
    double w = 0, h = 0;
    GetFitSize(&w, &h);
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->GetFocusGridArea(&w, &h, w, h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

// Three cases in order: the hub's image area while live view runs, the still picture fitted into
// the view if its size is known, and otherwise the view itself.
void KVTCtrlLiveviewNav::GetFitSize(double* width, double* height)
{
    double w = m_dViewWidth, h = m_dViewHeight;
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (hub && hub->IsLiveViewRunning()) {
        hub->GetImageAreaSize(&w, &h, true, m_dViewWidth, m_dViewHeight);
    } else if (m_dPictureWidth != 0 || m_dPictureHeight != 0) {
        const double scale = std::min(Ratio(m_dViewWidth, m_dPictureWidth), Ratio(m_dViewHeight, m_dPictureHeight));
        w = m_dPictureWidth * scale;
        h = m_dPictureHeight * scale;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

// As GetPictureRect, but with the hub's scale area for the focus grid in place of the grid area.
void KVTCtrlLiveviewNav::GetFitSizeForFocusGrid(double* width, double* height)
{
    double w = 0, h = 0;
    GetFitSize(&w, &h);
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->GetFocusGridScaleArea(&w, &h, w, h);
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void KVTCtrlLiveviewNav::StepRight(int edgeCode) { Step(true, edgeCode, 1); }
void KVTCtrlLiveviewNav::StepLeft(int edgeCode) { Step(true, edgeCode, -1); }
void KVTCtrlLiveviewNav::StepDown(int edgeCode) { Step(false, edgeCode, 1); }
void KVTCtrlLiveviewNav::StepUp(int edgeCode) { Step(false, edgeCode, -1); }

// Moves the marker one step along one axis, stops it at the edge and updates the hub's layout.
// Unlike SetMarkerPosition it sends no zoom-position notification itself.
void KVTCtrlLiveviewNav::Step(bool horizontal, int edgeCode, int sign)
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (!hub)
        return;
    double width = 0, height = 0;
    GetPictureRect(&width, &height);
    const bool running = hub->IsLiveViewRunning();
    const double picture = horizontal ? width : height;
    const double view = horizontal ? m_dViewWidth : m_dViewHeight;
    const double marker = horizontal ? m_dMarkerWidth : m_dMarkerHeight;
    // A reference, so the changes below go straight into the marker's left or top.
    double& position = horizontal ? m_dMarkerLeft : m_dMarkerTop;
    // A grid cell of the picture; while live view runs, a share of the view's width that the edge code scales.
    double step = Ratio(picture, horizontal ? hub->GetDefaultGridColumns() : hub->GetDefaultGridRows());
    // A QM1 keeps the grid-cell step even while live view runs. The view's width also sets the
    // vertical step, matching the square cells in PlaceMarker.
    if (!(m_pCamera && m_pCamera->IsQM1()) && running)
        step = edgeCode * liveview::kCameraZoomCellShare * static_cast<float>(m_dViewWidth);
    if (sign > 0) {
        // While live view runs the picture lies centred in the view: 200 in a view of 300 ends at
        // 250, so a marker of 100 stops at 150. Otherwise the view's own edge is the limit.
        const double limit = running ? (view - picture) / 2 + picture : view;
        position += step;
        if (position + marker > limit)
            position = limit - marker;
    } else {
        const double limit = running ? (view - picture) / 2 : 0;
        // The same edge on the near side: for that picture the marker stops at 50.
        position = std::max(position - step, limit);
    }
    UpdateZoomFromMarker();
}

// Answers from the values read at the last settings notification, without asking the camera. A
// common model, a failed read or a value of another kind gives -1.
long KVTCtrlLiveviewNav::GetValueCacheImageSize()
{
    if (!m_pCamera || m_pCamera->IsCommonModel())
        return -1;
    SectionGuard hold(m_csValueCache);
    const DevicePropValue& value = m_ValueCache["ImageSize"];
    return value.m_lResult == 0 && value.Kind() == kPropKindLong ? value.GetLong() : -1;
}

// Requires a common model as well as the flag, whereas PlaceMarker goes by the flag alone.
bool KVTCtrlLiveviewNav::IsCameraZoomDisplay()
{
    return m_pCamera && m_pCamera->IsCommonModel() && m_bCameraZoomDisplay;
}

void KVTCtrlLiveviewNav::GetMarker(double* top, double* left, double* width, double* height) const
{
    if (top)
        *top = m_dMarkerTop;
    if (left)
        *left = m_dMarkerLeft;
    if (width)
        *width = m_dMarkerWidth;
    if (height)
        *height = m_dMarkerHeight;
}

void KVTCtrlLiveviewNav::GetViewSize(double* width, double* height) const
{
    if (width)
        *width = m_dViewWidth;
    if (height)
        *height = m_dViewHeight;
}

void KVTCtrlLiveviewNav::GetPictureSize(double* width, double* height) const
{
    if (width)
        *width = m_dPictureWidth;
    if (height)
        *height = m_dPictureHeight;
}

// ---- The hub's state without a navigator object ----

namespace {

// Looked up anew at each use and not stored, so once the hub is gone the methods below fall back
// to their defaults.
KVTCtrlLiveview* Hub() { return KVTCtrlLiveview::Current(); }

}  // namespace

const std::uint8_t* KVTCtrlLiveviewNav::HubFrame() { return Hub() ? Hub()->GetLiveViewImage() : nullptr; }
long KVTCtrlLiveviewNav::HubFrameSize() { return Hub() ? Hub()->GetLiveViewImageSize() : 0; }
const std::uint8_t* KVTCtrlLiveviewNav::HubHoldImage() { return Hub() ? Hub()->GetHoldImage() : nullptr; }
long KVTCtrlLiveviewNav::HubHoldImageSize() { return Hub() ? Hub()->GetHoldImageSize() : 0; }
CameraDataRef KVTCtrlLiveviewNav::HubCapturedImage() { return Hub() ? Hub()->GetCapturedImage() : CameraDataRef(); }

// Without a hub the size is set to 0 along with the null result, so a caller that reads just the
// size sees no data.
std::uint8_t* KVTCtrlLiveviewNav::HubCapturedImageData(long* size)
{
    if (Hub())
        return Hub()->GetCapturedImageData(size);
    if (size)
        *size = 0;
    return nullptr;
}

// Needs no current hub, so a copy can still be released after the hub has gone.
void KVTCtrlLiveviewNav::HubFreeCapturedImageCopy(std::uint8_t* copy) { KVTCtrlLiveview::FreeCapturedImageCopy(copy); }
long KVTCtrlLiveviewNav::HubCapturedImageSize() { return Hub() ? Hub()->GetCapturedImageSize() : 0; }
std::uint64_t KVTCtrlLiveviewNav::HubCapturedImageRotation() { return Hub() ? Hub()->GetCapturedImageRotation() : 0; }
std::uint32_t KVTCtrlLiveviewNav::HubDisplayRotation() { return Hub() ? Hub()->GetDisplayRotation() : 0; }
int KVTCtrlLiveviewNav::HubZoomPosX() { return Hub() ? Hub()->GetZoomPosX() : 0; }
int KVTCtrlLiveviewNav::HubZoomPosY() { return Hub() ? Hub()->GetZoomPosY() : 0; }
int KVTCtrlLiveviewNav::HubDefaultGridColumns() { return Hub() ? Hub()->GetDefaultGridColumns() : 0; }
int KVTCtrlLiveviewNav::HubDefaultGridRows() { return Hub() ? Hub()->GetDefaultGridRows() : 0; }
bool KVTCtrlLiveviewNav::HubFocusAreaMode() { return Hub() && Hub()->IsFocusAreaMode(); }
bool KVTCtrlLiveviewNav::HubLiveViewRunning() { return Hub() && Hub()->IsLiveViewRunning(); }

// Asks the camera session rather than the hub, so it can differ from HubLiveViewRunning and works
// without a hub.
bool KVTCtrlLiveviewNav::BridgeLiveViewRunning()
{
    CKVCamera* camera = CKVCamera::GetInstance();
    return camera && camera->IsBridgeLiveViewOn();
}

// Pair it with HubLeaveFrameLock. Without a hub no lock is taken and the call returns just the
// same.
void KVTCtrlLiveviewNav::HubEnterFrameLock()
{
    if (Hub())
        Hub()->EnterFrameLock();
}

void KVTCtrlLiveviewNav::HubLeaveFrameLock()
{
    if (Hub())
        Hub()->LeaveFrameLock();
}

long KVTCtrlLiveviewNav::HubZoomStepCount() { return Hub() ? Hub()->GetZoomStepCount() : 0; }
// Falls back to the unzoomed value and not to 0, so that a caller can still use the result as a
// zoom.
int KVTCtrlLiveviewNav::HubZoomValueByIndex(long index)
{
    return Hub() ? Hub()->GetZoomValueByIndex(index) : kZoomUnzoomed;
}
int KVTCtrlLiveviewNav::HubZoomSliderIndex() { return Hub() ? Hub()->GetZoomSliderIndex() : 1; }

void KVTCtrlLiveviewNav::HubSetZoom(int zoom, bool notify)
{
    if (Hub())
        Hub()->SetZoom(zoom, notify, true, true, 0);
}

// False without a hub, and the rectangle is then left as the caller had it.
bool KVTCtrlLiveviewNav::HubImageDisplayRect(float* x, float* y, float* width, float* height, float viewWidth,
                                             float viewHeight)
{
    return Hub() && Hub()->GetImageDisplayRect(x, y, width, height, viewWidth, viewHeight);
}

int KVTCtrlLiveviewNav::HubZoomPosLimitX() { return Hub() ? Hub()->GetZoomPosLimitX() : 0; }
int KVTCtrlLiveviewNav::HubZoomPosLimitY() { return Hub() ? Hub()->GetZoomPosLimitY() : 0; }
// Returns -1 without a hub, which sets it apart from the position getters and their fallback of 0.
long KVTCtrlLiveviewNav::HubMoveZoomPosition(long x, long y)
{
    return Hub() ? Hub()->MoveZoomPosition(x, y, false, true) : -1;
}

// Without a hub it returns false and leaves width and height alone, whatever keepOutputs says.
bool KVTCtrlLiveviewNav::HubImageAreaSize(double* width, double* height, bool keepOutputs, double viewWidth,
                                          double viewHeight)
{
    return Hub() && Hub()->GetImageAreaSize(width, height, keepOutputs, viewWidth, viewHeight);
}
