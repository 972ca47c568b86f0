#include "panels/aids/KVTCtrlGuidelineView.h"

#include <algorithm>
#include <cmath>

#include "panels/framework/PanelControlIds.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "session/CKVCamera.h"

namespace {

constexpr std::size_t kRectValues = 4, kLineValues = 16;
constexpr double kMiddle = 0.5;

constexpr const char* kGuidelineWatchedProperties[] = {
    "FrameGuideMode", "FrameGuideGridInfo", "CropAreaFrameInfo", "LiveViewImageSize", "ImageSize",
};

// The session's condition lock for a scope: its poll writes the camera values it caches under it. Taking it
// cuts a running condition read short rather than waiting for the camera.
class ConditionLock {
public:
    explicit ConditionLock(CKVCamera* camera) : m_camera(camera) { m_camera->EnterCriticalSectionForBackup(0); }
    ~ConditionLock() { m_camera->LeaveCriticalSectionForBackup(0); }
    ConditionLock(const ConditionLock&) = delete;
    ConditionLock& operator=(const ConditionLock&) = delete;

private:
    CKVCamera* m_camera;
};

bool SaneRatio(double value) { return std::isfinite(value) && value >= 0.0 && value <= 1.0; }

// An aspect of x : y, compared by cross products.
bool IsAspect(float x, float y, float ax, float ay) { return x * ay == y * ax; }

}  // namespace

KVTCtrlGuidelineView::KVTCtrlGuidelineView()
    : KVTController(PANEL_ID_GUIDELINE_VIEW), m_pGuideRect(std::make_unique<double[]>(kRectValues)),
      m_pGuideLines(std::make_unique<double[]>(kLineValues))
{
}

KVTCtrlGuidelineView::~KVTCtrlGuidelineView() = default;

void KVTCtrlGuidelineView::OnNotify(std::uint64_t code, std::uint64_t) { ReportToCallback(code); }

void KVTCtrlGuidelineView::CollectMonitorProperties(PropKeyList& watched)
{
    if (!m_bShowCtrl)
        return;
    for (const char* name : kGuidelineWatchedProperties)
        AddMonitorProperty(watched, name, false);
}

void KVTCtrlGuidelineView::RegisterSettings()
{
    KVTBase::RegisterSettings();
    AddSetting(kSettingBytes, "m_GuidelineHStartPosRatio", &m_GuidelineHStartPosRatio, sizeof m_GuidelineHStartPosRatio,
               0);
    AddSetting(kSettingBytes, "m_GuidelineVStartPosRatio", &m_GuidelineVStartPosRatio, sizeof m_GuidelineVStartPosRatio,
               0);
}

void KVTCtrlGuidelineView::LoadSettings()
{
    KVTController::LoadSettings();
    // The stored bytes are the file's: a value no fraction of the picture can have is not kept.
    if (!SaneRatio(m_GuidelineHStartPosRatio))
        m_GuidelineHStartPosRatio = kMiddle;
    if (!SaneRatio(m_GuidelineVStartPosRatio))
        m_GuidelineVStartPosRatio = kMiddle;
}

const double* KVTCtrlGuidelineView::CalcGuideGrid(double x, double y, double width, double height)
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    double s = hub ? hub->GetZoom() / 100.0 : 1.0;
    // Nothing to lay a grid on, and no magnification to divide by: the grid stays as it was.
    if (!std::isfinite(x) || !std::isfinite(y) || !(width > 0) || !(height > 0) || !std::isfinite(width) ||
        !std::isfinite(height) || !(s > 0))
        return m_pGuideLines.get();
    m_dZoomScale = s;

    const bool liveViewRunning = hub && hub->IsLiveViewRunning();
    const bool cameraZoom = hub && hub->IsCameraZoom();
    // The session's poll rewrites the teleconverter and aspect values it caches: read under its lock.
    bool teleconverterOn = false;
    double teleconverterScale = 1.0;
    long aspectParam = 0;
    if (m_pCamera && (liveViewRunning || cameraZoom)) {
        ConditionLock condition(m_pCamera);
        if (liveViewRunning && m_pCamera->IsDigitalTeleconverterSupport()) {
            teleconverterScale = m_pCamera->GetDigitalTeleconverterScale();
            teleconverterOn = m_pCamera->IsDigitalTeleconverterOn();
        }
        if (cameraZoom)
            aspectParam = m_pCamera->GetAspectParam();
    }
    double zx = x, zy = y, zw = width, zh = height;
    if (s != 1.0) {
        // The camera's own teleconverter magnifies already; the grid shows the rest.
        s /= teleconverterScale;
        m_dZoomScale = s;
        zw = s * width;
        zh = s * height;
        zx = x - (zw - width) / 2;
        zy = y - (zh - height) / 2;
    }

    double ox = hub ? hub->GetZoomPosX() : 0, oy = hub ? hub->GetZoomPosY() : 0;
    if (hub)
        hub->ScaleOffsetForEqualZoom(&ox, &oy);
    ox *= m_dOffsetScaleX;
    oy *= m_dOffsetScaleY;

    bool limitX = true, limitY = true;
    if (cameraZoom) {
        float aspectX = 4, aspectY = 3;
        hub->GetAspect(&aspectX, &aspectY);
        if (teleconverterOn) {
            limitX = limitY = false;
        } else if (IsAspect(aspectX, aspectY, 1, 1) ||
                   (aspectParam == 1 && (IsAspect(aspectX, aspectY, 4, 3) || IsAspect(aspectX, aspectY, 5, 4)))) {
            limitX = false;
        }
    }
    // Below a magnification of 1 (a zoom smaller than the teleconverter's) the grid does not fill the picture and
    // has no room to move: the limits stop at 0 rather than turn negative.
    const double limX = std::max(0.0, (zw - zw / s) * 0.5), limY = std::max(0.0, (zh - zh / s) * 0.5);
    if (limitX)
        ox = std::clamp(ox, -limX, limX);
    if (limitY)
        oy = std::clamp(oy, -limY, limY);

    double* rect = m_pGuideRect.get();
    rect[0] = zx - ox;
    rect[1] = zy - oy;
    rect[2] = zw;
    rect[3] = zh;
    const double X = rect[0], Y = rect[1], W = rect[2], H = rect[3];
    const double points[kLineValues] = {
        X + W / 3, Y,     X + W / 3, Y + H, X + 2 * W / 3, Y,     X + 2 * W / 3, Y + H, X,
        Y + H / 3, X + W, Y + H / 3, X,     Y + 2 * H / 3, X + W, Y + 2 * H / 3,
    };
    std::copy(points, points + kLineValues, m_pGuideLines.get());
    return m_pGuideLines.get();
}

bool KVTCtrlGuidelineView::IsRectChanged(double x, double y, double width, double height) const
{
    const double* rect = m_pGuideRect.get();
    // != is true for a NaN on either side.
    return rect[0] != x || rect[1] != y || rect[2] != width || rect[3] != height;
}

void KVTCtrlGuidelineView::ResetGuidelinePos() { m_GuidelineHStartPosRatio = m_GuidelineVStartPosRatio = kMiddle; }

double KVTCtrlGuidelineView::GetVerticalLineOffset() const { return m_GuidelineVStartPosRatio * m_pGuideRect[2]; }

double KVTCtrlGuidelineView::GetHorizontalLineOffset() const { return m_GuidelineHStartPosRatio * m_pGuideRect[3]; }

std::uint32_t KVTCtrlGuidelineView::GetHitState(double px, double py) const
{
    const double* rect = m_pGuideRect.get();
    std::uint32_t state = kDragNone;
    if (std::fabs(px - (rect[0] + m_GuidelineVStartPosRatio * rect[2])) <= kHitDistance)
        state |= kDragVertical;
    if (std::fabs(py - (rect[1] + m_GuidelineHStartPosRatio * rect[3])) <= kHitDistance)
        state |= kDragHorizontal;
    return state;
}

void KVTCtrlGuidelineView::HitTest(double px, double py) { m_nDragState = GetHitState(px, py); }

void KVTCtrlGuidelineView::DragGuideline(double dx, double dy)
{
    const double W = m_pGuideRect[2], H = m_pGuideRect[3];
    // Before a grid exists there is no length to take a fraction of.
    if (!(W > 0) || !(H > 0))
        return;
    if (m_nDragState == kDragHorizontal || m_nDragState == kDragBoth) {
        // The y axis grows upwards: a move up brings the line nearer the top edge.
        const double t = m_GuidelineHStartPosRatio * H - dy;
        if (t >= 0 && t <= H)
            m_GuidelineHStartPosRatio = t / H;
    }
    if (m_nDragState == kDragVertical || m_nDragState == kDragBoth) {
        const double t = m_GuidelineVStartPosRatio * W + dx;
        if (t >= 0 && t <= W)
            m_GuidelineVStartPosRatio = t / W;
    }
}

void KVTCtrlGuidelineView::SetOffsetScale(double sx, double sy)
{
    m_dOffsetScaleX = sx;
    m_dOffsetScaleY = sy;
}

void KVTCtrlGuidelineView::SetAuxScale(double a, double b)
{
    m_dAuxScaleX = a;
    m_dAuxScaleY = b;
}

void KVTCtrlGuidelineView::GetAuxScale(double* a, double* b) const
{
    if (a)
        *a = m_dAuxScaleX;
    if (b)
        *b = m_dAuxScaleY;
}
