// The live-view hub's display geometry: where the host's view draws the picture (without its black belts), which
// rectangle of it the zoomed view shows, how the focus-point grid divides it and where the camera's AF-area points
// lie. View coordinates have their origin at the bottom left.
#include <algorithm>
#include <cmath>

#include "liveview/LiveViewSupport.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "platform/SectionGuard.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"

namespace {

// Both axes start from this factor before GetValidateAFArea may change them, so it is what remains
// when there is no camera to ask.
constexpr float kGridAreaFactor = 0.8f;
constexpr int kGridLimit = 99;

// The view aspects a view size is matched against, in this order.
constexpr struct {
    // The order matters because DetectViewAspect stops at the first match, and a small view can
    // match several pairs.
    int width, height;
} kViewAspects[] = {{4, 3}, {3, 2}, {16, 9}, {1, 1}, {65, 24}, {5, 4}, {7, 6}};

// An odd grid size from 1 to 99 (0 gives 1); a negative size is none (-1), which every reader of the override
// takes as unset, where a size below -1 would give the grid bounds the wrong way round.
int OddGridSize(int n)
{
    if (n < 0)
        return -1;
    // The cap comes before the odd step and is itself odd, so the result cannot pass it: 98
    // becomes 99, and 150 is cut to 99 and stays there.
    n = std::min(n, kGridLimit);
    return n % 2 == 0 ? n + 1 : n;
}

}  // namespace

// The size and the view aspect must be stored before the layout, which reads both. Passing the
// last fractions back in keeps the navigator's marker on the same part of the picture after a
// resize.
void KVTCtrlLiveview::SetDisplaySize(double width, double height)
{
    m_dViewWidth = width;
    m_dViewHeight = height;
    DetectViewAspect(width, height);
    LayoutImage(m_dNavTopRatio, m_dNavLeftRatio);
}

// Compares how many aspect units fit across with how many fit down. A view of 1024 by 680 fails
// 4:3 (256 against 226) and matches 3:2 (341 against 340). When nothing matches, the previous
// aspect stays in force.
void KVTCtrlLiveview::DetectViewAspect(double width, double height)
{
    for (const auto& aspect : kViewAspects) {
        // The tolerance is three units, not a percentage, so it is loose for small views: 30 by 20
        // gives 7 against 6 for 4:3 and is taken as that, although it is exactly 3:2.
        if (std::fabs(std::trunc(width / aspect.width) - std::trunc(height / aspect.height)) <= 3) {
            m_fViewAspectX = static_cast<float>(aspect.width);
            m_fViewAspectY = static_cast<float>(aspect.height);
            return;
        }
    }
}

// Works out the rectangle that GetVisibleRect hands out. With live view running it comes from the
// two fractions, measured from the picture's top and left edges; otherwise it comes from the zoom
// position, counted in grid cells from the view's centre. The fractions are stored in both cases,
// so SetDisplaySize can repeat the layout.
void KVTCtrlLiveview::LayoutImage(double topFraction, double leftFraction)
{
    m_dNavTopRatio = topFraction;
    m_dNavLeftRatio = leftFraction;
    // The zoom is a percentage, so 200 shows half of each side. A zoom of zero or less shows the
    // whole view instead of dividing by it.
    const double scale = m_nZoom > 0 ? 100.0 / m_nZoom : 1.0;
    const double vw = m_dViewWidth, vh = m_dViewHeight;
    m_dVisibleWidth = std::trunc(scale * vw);
    m_dVisibleHeight = std::trunc(scale * vh);
    if (IsLiveViewRunning()) {
        // The visible rectangle follows the navigator's marker.
        double w = vw, h = vh;
        // With keepOutputs false, w and h become the picture's size even when the camera gives no
        // answer, because the last known ratios are used then.
        GetImageAreaSize(&w, &h, false, vw, vh);
        m_dVisibleWidth = w * scale;
        m_dVisibleHeight = h * scale;
        // The fraction runs down from the picture's top while the view counts up from the bottom,
        // hence the subtraction. With a view height of 600, a picture height of 400, zoom 200 and
        // a top fraction of 0.25, the belt is 100 and the bottom is 100 + 400 * 0.25 = 200.
        m_dVisibleBottom = (vh - h) * 0.5 + h * (1 - topFraction - scale);
        m_dVisibleLeft = (vw - w) * 0.5 + leftFraction * w;
        return;
    }
    // The visible rectangle follows the zoom position, inside the view.
    double w = vw, h = vh;
    GetFocusGridArea(&w, &h, vw, vh);
    const int columns = GetDefaultGridColumns(), rows = GetDefaultGridRows();
    const double cellWidth = columns > 0 ? w / columns : 0, cellHeight = rows > 0 ? h / rows : 0;
    // Position 0 centres the rectangle. With a view 600 wide, cells of 20, a visible width of 300
    // and position 5, the left edge is 100 - 150 + 300 = 250, which puts the centre 100 right of
    // the middle. The vertical term is negated, so positive positions lie below the centre.
    m_dVisibleLeft = m_nZoomPosX * cellWidth - m_dVisibleWidth / 2 + vw / 2;
    m_dVisibleBottom = -m_nZoomPosY * cellHeight - m_dVisibleHeight / 2 + vh / 2;
    // A rectangle that crosses an edge is slid back, not shrunk, so its size still matches the
    // zoom.
    if (m_dVisibleLeft < 0)
        m_dVisibleLeft = 0;
    else if (m_dVisibleLeft + m_dVisibleWidth > vw)
        m_dVisibleLeft = vw - m_dVisibleWidth;
    if (m_dVisibleBottom < 0)
        m_dVisibleBottom = 0;
    else if (m_dVisibleBottom + m_dVisibleHeight > vh)
        m_dVisibleBottom = vh - m_dVisibleHeight;
}

// Gives the size of the picture without its belts inside a view of the given size. False means the
// camera's answer is unknown; the outputs then hold the last known ratios applied to the view, or
// stay untouched if keepOutputs is set.
bool KVTCtrlLiveview::GetImageAreaSize(double* width, double* height, bool keepOutputs, double viewWidth,
                                       double viewHeight)
{
    if (!width || !height)
        return false;
    auto unknown = [&] {
        if (!keepOutputs) {
            *width = m_dImageAreaRatioX * viewWidth;
            *height = m_dImageAreaRatioY * viewHeight;
        }
        return false;
    };
    if (!m_pCamera)
        return unknown();
    const long imageSize = GetImageSizeCode();
    if (imageSize == -1)
        return unknown();
    long liveViewSize = 0;
    // For a QM1 model the size is not read, and the belts are looked up with 0.
    if (!m_pCamera->IsQM1() && !ReadLong("LiveViewImageSize", &liveViewSize))
        return unknown();
    long frameWidth = liveview::kDefaultFrameWidth, frameHeight = liveview::kDefaultFrameHeight, left = 0, right = 0,
         top = 0, bottom = 0;
    GetBlackBelts(imageSize, liveViewSize, &frameWidth, &frameHeight, &left, &right, &top, &bottom);
    // A frame the model's table gives no size answers "unknown" rather than dividing by it.
    if (frameWidth <= 0 || frameHeight <= 0)
        return unknown();
    // A 640 by 480 frame with belts of 60 above and below gives 1.0 and 360 / 480 = 0.75. The
    // ratios are kept in members because later unknown answers fall back on them.
    m_dImageAreaRatioX = static_cast<double>(frameWidth - left - right) / frameWidth;
    m_dImageAreaRatioY = static_cast<double>(frameHeight - top - bottom) / frameHeight;
    *width = m_dImageAreaRatioX * viewWidth;
    *height = m_dImageAreaRatioY * viewHeight;
    return true;
}

// Needs a camera; both callers check for one first. The small point count stands in when the cache
// still has no value after the refill.
long KVTCtrlLiveview::CachedNumberFocusPoint()
{
    long cached = -1;
    {
        // Held over the insertion, the refill and the read, so that the value returned belongs to
        // this refill.
        SectionGuard hold(m_csValueCache);
        // An entry the cache lacks is read by the refill that follows.
        m_ValueCache.try_emplace("NumberFocusPoint");
        m_pCamera->GetDeviceProps(m_ValueCache, true);
        cached = GetPropValue("NumberFocusPoint");
    }
    return cached != -1 ? cached : m_pCamera->GetNumberFocusPointSmall();
}

// Gives the area the focus grid covers. The factors shrink it only while the navigator shows the
// camera's zoom; otherwise the grid fills the view.
bool KVTCtrlLiveview::GetFocusGridArea(double* width, double* height, double viewWidth, double viewHeight)
{
    if (!width || !height)
        return false;
    double factorX = kGridAreaFactor, factorY = kGridAreaFactor;
    long aspectX = liveview::TruncToLong(m_fAspectX), aspectY = liveview::TruncToLong(m_fAspectY);
    long numberFocusPoint = 0;
    // In live view or an area mode the grid follows the picture's aspect and the point count for
    // the current state. Outside them it follows the host view's aspect and the cached count.
    if (m_pCamera && (IsLiveViewRunning() || m_bFocusAreaMode || m_bOperationAreaMode)) {
        numberFocusPoint = NumberFocusPointForState();
        if (m_pCamera->IsSportsFinderModeOn() && m_nZoom == kZoomUnzoomed) {
            aspectX = 3;
            aspectY = 2;
        }
    } else if (m_pCamera) {
        aspectX = liveview::TruncToLong(m_fViewAspectX);
        aspectY = liveview::TruncToLong(m_fViewAspectY);
        numberFocusPoint = CachedNumberFocusPoint();
    }
    // The result is not tested here, so the factors are used as the call leaves them;
    // GetFocusGridScaleArea gives up instead.
    if (m_pCamera)
        GetValidateAFArea(aspectX, aspectY, numberFocusPoint, &factorX, &factorY);
    if (NavigatorShowsCameraZoom()) {
        *width = viewWidth * factorX;
        *height = viewHeight * factorY;
    } else {
        *width = viewWidth;
        *height = viewHeight;
    }
    return true;
}

// Unlike GetFocusGridArea, this uses the large point count and applies the factors whatever the
// navigator shows. On false the outputs are untouched.
bool KVTCtrlLiveview::GetFocusGridScaleArea(double* width, double* height, double viewWidth, double viewHeight)
{
    if (!m_pCamera)
        return false;
    double factorX = kGridAreaFactor, factorY = kGridAreaFactor;
    if (!GetValidateAFArea(liveview::TruncToLong(m_fAspectX), liveview::TruncToLong(m_fAspectY),
                           m_pCamera->GetNumberFocusPointLarge(), &factorX, &factorY))
        return false;
    if (width)
        *width = viewWidth * factorX;
    if (height)
        *height = viewHeight * factorY;
    return true;
}

int KVTCtrlLiveview::GetDefaultGridColumns()
{
    // The host's override counts only outside live view and while the navigator does not show the
    // camera's zoom.
    if (m_nFocusGridColumns > 0 && !IsLiveViewRunning() && !NavigatorShowsCameraZoom())
        return m_nFocusGridColumns;
    // Worked out on each call and not stored, because the current point count can change between
    // calls.
    if (m_pCamera && m_pCamera->IsLiveviewSeamlessSupport())
        return m_pCamera->m_afNumberFocusPoint == m_pCamera->GetNumberFocusPointSmall() ? 13 : 25;
    // Zero marks a default not chosen yet; once set, the member is returned as it is.
    if (m_nDefaultGridColumns == 0)
        m_nDefaultGridColumns = m_pCamera && m_pCamera->IsQM1() ? 7 : 25;
    return m_nDefaultGridColumns;
}

// Unlike the columns, the default is worked out anew on each call. A seamless model on the small
// count has 13 columns, with 9 rows if it has the extended large count and 13 rows if not.
int KVTCtrlLiveview::GetDefaultGridRows()
{
    if (m_nFocusGridRows > 0 && !IsLiveViewRunning() && !NavigatorShowsCameraZoom())
        return m_nFocusGridRows;
    int rows = 13;
    if (m_pCamera && m_pCamera->IsQM1()) {
        rows = 7;
    } else if (m_pCamera && m_pCamera->IsNumberFocusPointLargeEx()) {
        const bool small = m_pCamera->m_afNumberFocusPoint == m_pCamera->GetNumberFocusPointSmall();
        rows = m_pCamera->IsLiveviewSeamlessSupport() && small ? 9 : 17;
    }
    m_nDefaultGridRows = rows;
    return rows;
}

// Returns the size actually stored, which may differ from the request: 10 becomes 11. A negative
// size removes the override, while 0 sets a grid of one column.
int KVTCtrlLiveview::SetFocusGridColumns(int n) { return m_nFocusGridColumns = OddGridSize(n); }

int KVTCtrlLiveview::SetFocusGridRows(int n) { return m_nFocusGridRows = OddGridSize(n); }

// The members hold the last point read, so a failed read or a missing camera returns the earlier
// point, not an error.
void KVTCtrlLiveview::GetAFAreaPoint(int* x, int* y)
{
    if (m_pCamera) {
        const bool running = IsLiveViewRunning() || m_bFocusAreaMode;
        long numberFocusPoint = 0;
        if (running) {
            numberFocusPoint = NumberFocusPointForState();
        } else {
            numberFocusPoint = CachedNumberFocusPoint();
        }
        const long afMode = m_pCamera->IsLiveviewSeamlessSupport() ? static_cast<long>(m_pCamera->m_afMode) : m_lAFMode;
        long aspectX = liveview::TruncToLong(m_fAspectX), aspectY = liveview::TruncToLong(m_fAspectY);
        // The 3:2 aspect applies only while running and unzoomed; GetSinglePointAFAreaPoint
        // applies it on the finder mode alone.
        if (running && m_pCamera->IsSportsFinderModeOn() && m_nZoom == kZoomUnzoomed) {
            aspectX = 3;
            aspectY = 2;
        }
        std::map<std::string, long> answer;
        if (ReadMap("AFAreaPoint", {numberFocusPoint, afMode, aspectX, aspectY, FirstFocusSize(afMode)}, &answer)) {
            // A key missing from the answer is added by the subscript and reads as 0.
            m_nAFAreaPointX = liveview::Saturate32(answer["AFAREA_POINT_X"]);
            m_nAFAreaPointY = liveview::Saturate32(answer["AFAREA_POINT_Y"]);
        }
    }
    if (x)
        *x = m_nAFAreaPointX;
    if (y)
        *y = m_nAFAreaPointY;
}

// Asks for single-point AF on the large point count whatever the current mode, and leaves the
// members of GetAFAreaPoint alone. Both outputs are set to -1 first, so each early return reports
// "no point".
void KVTCtrlLiveview::GetSinglePointAFAreaPoint(int* x, int* y)
{
    if (x)
        *x = -1;
    if (y)
        *y = -1;
    if (!m_pCamera)
        return;
    long aspectX = liveview::TruncToLong(m_fAspectX), aspectY = liveview::TruncToLong(m_fAspectY);
    if (m_pCamera->IsSportsFinderModeOn()) {
        aspectX = 3;
        aspectY = 2;
    }
    std::map<std::string, long> answer;
    if (!ReadMap(
            "AFAreaPoint",
            {m_pCamera->GetNumberFocusPointLarge(), kAFModeSingle, aspectX, aspectY, FirstFocusSize(kAFModeSingle)},
            &answer))
        return;
    if (x)
        *x = liveview::Saturate32(answer["AFAREA_POINT_X"]);
    if (y)
        *y = liveview::Saturate32(answer["AFAREA_POINT_Y"]);
}

// Moves a copy of the session's focus area by one cell and applies it. The answer is 1 when
// applied, 0 when ApplyFocusArea fails and -1 when there is no camera, no AF-area role or no cell
// at the new place.
long KVTCtrlLiveview::MoveFocusAreaByKey(int direction)
{
    LiveViewAFAreaRole* afArea = AFArea();
    if (!m_pCamera || !afArea)
        return -1;
    FocusAreaRecord area = m_pCamera->m_afFocusArea;
    // value[0] is the horizontal position and value[1] the vertical one. Another direction leaves
    // the area where it is, and it is applied again unchanged.
    switch (direction) {
    case 0: ++area.value[1]; break;
    case 1: --area.value[1]; break;
    case 2: --area.value[0]; break;
    case 3: ++area.value[0]; break;
    default: break;
    }
    // Checked before anything is written, so a step off the grid leaves the camera as it was.
    if (afArea->FindFocusCell(static_cast<long>(area.value[0]), static_cast<long>(area.value[1])) == -1)
        return -1;
    if (m_pCamera->IsFocusAreaSizeLimitSupport())
        ApplyFocusSizeLimit(&area);
    // No notification is asked for, since this path never disabled the controls.
    return ApplyFocusArea(&area, false) ? 1 : 0;
}

void KVTCtrlLiveview::GetDisplaySize(double* width, double* height) const
{
    if (width)
        *width = m_dViewWidth;
    if (height)
        *height = m_dViewHeight;
}

void KVTCtrlLiveview::GetViewAspect(float* x, float* y) const
{
    if (x)
        *x = m_fViewAspectX;
    if (y)
        *y = m_fViewAspectY;
}

// Returns what the last LayoutImage stored; nothing is recalculated here, and null outputs are
// skipped.
void KVTCtrlLiveview::GetVisibleRect(double* bottom, double* left, double* width, double* height) const
{
    if (bottom)
        *bottom = m_dVisibleBottom;
    if (left)
        *left = m_dVisibleLeft;
    if (width)
        *width = m_dVisibleWidth;
    if (height)
        *height = m_dVisibleHeight;
}

void KVTCtrlLiveview::GetNavRatios(double* top, double* left) const
{
    if (top)
        *top = m_dNavTopRatio;
    if (left)
        *left = m_dNavLeftRatio;
}

// These are the ratios of the last successful GetImageAreaSize, which may be older than the
// current image size.
void KVTCtrlLiveview::GetImageAreaRatios(double* x, double* y) const
{
    if (x)
        *x = m_dImageAreaRatioX;
    if (y)
        *y = m_dImageAreaRatioY;
}
