// The live-view hub: the camera's focus point under a position in the host's view. The model's focus-point grid is
// laid over the picture as the host shows it (zoom, zoomed-area position and the camera's own zoomed grid taken
// into account) for the one call, and the position is hit-tested against its cells.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "liveview/LiveViewSupport.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "props/PropValueCodes.h"

namespace {

// Caps both axes, so one layout builds at most 99 x 99 = 9801 cells whatever the model or the
// hub's own grid says.
constexpr long kMaxGridPoints = 99;
// Marks a coordinate that no cell was hit for. LayFocusPointGrid does not write it: the caller
// puts it into value[0] and value[1] beforehand, and LocateFocusPoint takes both still holding it
// as a miss.
constexpr std::int64_t kNoPoint = std::numeric_limits<std::int64_t>::min();

bool ValidGridAxis(long points) { return points >= 1 && points <= kMaxGridPoints; }

// A zoom position beyond half the limit is pulled inside: to one less than half (a position of exactly half
// stays), as the camera's own zoomed area has it.
long LimitZoomPosition(long position, int limit)
{
    // The limit is the whole span, so half of it lies on either side of the centre; a limit of 0
    // means unlimited.
    const long half = limit / 2;
    if (limit == 0 || std::abs(position) <= half)
        return position;
    // With a limit of 640, half is 320: a position of 320 stays, 321 becomes 319 and -400 becomes
    // -319.
    return position > 0 ? half - 1 : 1 - half;
}

}  // namespace

// What one LayFocusPointGrid call works out, kept on the caller's stack. Lengths and corners are
// in the view's coordinates with the zoom already applied, while col and row count from the grid's
// centre, as the focus area's own x and y do.
struct KVTCtrlLiveview::FocusPointGrid {
    struct Cell {
        float x, y, width, height, centreX, centreY;
        std::int32_t col, row;
    };
    // Stored row by row from the top left. Stays empty when the grid's size is out of range, so
    // later lookups simply find nothing.
    std::vector<Cell> cells;
    float cellW = 0, cellH = 0;
    // The zoomed sizes are the grid area times the zoom. The centre is that of the unzoomed area,
    // since the zoom spreads the cells around it.
    float zoomedW = 0, zoomedH = 0, centreX = 0, centreY = 0;
    // Set when the camera's own zoomed grid was read. The cells then keep the size of the ordinary
    // grid, but the zoom position is counted in steps of camCols by camRows.
    bool cameraGrid = false;
    long camCols = 0, camRows = 0;
    // The zoom range in focus-area units; stays 0 when the model gives no answer. LocateFocusPoint
    // uses half of it on each side of the centre.
    long rangeX = 0, rangeY = 0;
};

// The area is given without zoom: LayFocusPointGrid multiplies its size by the zoom itself, so
// passing a zoomed size would apply the zoom twice.
void KVTCtrlLiveview::SetGridArea(float x, float y, float width, float height)
{
    m_fGridAreaX = x;
    m_fGridAreaY = y;
    m_fGridAreaWidth = width;
    m_fGridAreaHeight = height;
}

// Both limits are whole spans around the centre, of which LimitZoomPosition allows half each way;
// 0 switches an axis's limit off.
void KVTCtrlLiveview::SetZoomPosLimit(int x, int y)
{
    m_nZoomPosLimitX = x;
    m_nZoomPosLimitY = y;
}

// LocateFocusPoint stores these four values as its last step, so after a call that failed this
// still gives the earlier frame. Null outputs are skipped.
void KVTCtrlLiveview::GetFocusFrame(float* x, float* y, float* width, float* height) const
{
    if (x)
        *x = m_fFocusFrameX;
    if (y)
        *y = m_fFocusFrameY;
    if (width)
        *width = m_fFocusFrameWidth;
    if (height)
        *height = m_fFocusFrameHeight;
}

void KVTCtrlLiveview::GetGridArea(float* x, float* y, float* width, float* height) const
{
    if (x)
        *x = m_fGridAreaX;
    if (y)
        *y = m_fGridAreaY;
    if (width)
        *width = m_fGridAreaWidth;
    if (height)
        *height = m_fGridAreaHeight;
}

// A model without seamless live view remembers its focus state (focus area, AF mode, focus-point grid) from the AF
// backup, which live view's start takes: before that the remembered size is 0 and the grid a default the model may
// not have, so the camera's own state is read instead. While such a model's live view runs the remembered state is
// the backup's, which a camera-side zoom must not overwrite with the zoom's single point.
void KVTCtrlLiveview::ReadFocusStateOnce()
{
    // A remembered size of 1 or more counts as already read, so the camera is asked again only
    // while the size is still below 1.
    if (!m_pCamera || m_pCamera->m_afFocusArea.value[2] >= 1 || !m_pCamera->m_pRavel)
        return;
    if (m_pCamera->IsBridgeLiveViewOn() && !m_pCamera->IsLiveviewSeamlessSupport())
        return;
    DevicePropValue area, afMode, points;
    m_pCamera->GetDeviceProp("FocusArea", &area, false);
    // Without a usable focus area nothing is stored at all: the size stays below 1 and the next
    // call tries again.
    if (area.m_lResult != 0 || area.Kind() != kPropKindFocusArea)
        return;
    m_pCamera->GetDeviceProp("AFMode", &afMode, false);
    m_pCamera->GetDeviceProp("NumberFocusPoint", &points, false);
    m_pCamera->m_afFocusArea = *area.GetFocusArea();
    // AF mode and point count are optional. A failed read keeps the old value and does not undo
    // the focus area just stored.
    if (afMode.m_lResult == 0 && afMode.Kind() == kPropKindLong)
        m_pCamera->m_afMode = afMode.GetLong();
    if (points.m_lResult == 0 && points.Kind() == kPropKindLong)
        m_pCamera->m_afNumberFocusPoint = points.GetLong();
}

// Needs a camera: ReadFocusStateOnce returns quietly without one, but the line after it
// dereferences the pointer. The result refers to the camera's own record, so later changes to that
// record show through it.
const FocusAreaRecord& KVTCtrlLiveview::RememberedFocusArea()
{
    ReadFocusStateOnce();
    return m_pCamera->m_afFocusArea;
}

// Builds the cells for the current zoom and writes the col and row under the view position into
// area. False means that a precondition failed (no camera, area, focus setting, size list or image
// size). A position outside the cells, or a grid that can't be laid out, still returns true and
// leaves value[0] and value[1] as the caller set them.
bool KVTCtrlLiveview::LayFocusPointGrid(FocusAreaRecord* area, bool fixedSinglePoint, bool separateAxes, bool fixedSize,
                                        float viewY, float viewX, FocusPointGrid* grid)
{
    LiveViewFocusSettingRole* focus = FocusSetting();
    if (!m_pCamera || !area || !focus)
        return false;
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    const float z = static_cast<float>(m_nZoom) / 100.0f;

    std::int64_t size = RememberedFocusArea().value[2];
    if (fixedSize) {
        // The next to last single-point size: a list of fewer than two has none.
        const long count = focus->GetFocusSizeCount(kAFModeSingle);
        if (count < 2)
            return false;
        // The panel's list counts from 1, so with four sizes this takes number 3.
        size = focus->GetFocusSizeValue(kAFModeSingle, count - 1);
    }
    // Stored before the image size is checked, so a false return from there on has already changed
    // the caller's size.
    area->value[2] = size;

    // Limited copies for this layout; the hub's stored zoom position is left alone.
    long posX = LimitZoomPosition(m_nZoomPosX, m_nZoomPosLimitX);
    long posY = LimitZoomPosition(m_nZoomPosY, m_nZoomPosLimitY);

    const long imageSize = GetImageSizeCode();
    if (imageSize == -1)
        return false;
    GetZoomAreaSize(imageSize, m_nZoom, &grid->rangeX, &grid->rangeY);

    // The default grid holds unless the AFAreaPoint query below is answered.
    long cols = GetDefaultGridColumns(), rows = GetDefaultGridRows();
    const long sessionAFMode = static_cast<long>(m_pCamera->m_afMode);
    long numberFocusPoint = m_pCamera->GetNumberFocusPointLarge();
    // The large grid serves the fixed-size request and a fixed single point on a model without
    // seamless live view. Otherwise single-point AF takes the remembered point count and the other
    // modes the small grid.
    if (!fixedSize && !(fixedSinglePoint && !seamless)) {
        numberFocusPoint = sessionAFMode == kAFModeSingle ? static_cast<long>(m_pCamera->m_afNumberFocusPoint)
                                                          : m_pCamera->GetNumberFocusPointSmall();
    }
    // The order of the cases matters: a fixed size forces single-point AF even on a seamless
    // model, whereas fixedSinglePoint alone gives way to the session's mode there.
    const long afMode = fixedSize          ? kAFModeSingle
                        : seamless         ? sessionAFMode
                        : fixedSinglePoint ? kAFModeSingle
                                           : static_cast<long>(m_lAFMode);
    const long firstSize = FirstFocusSize(afMode);
    long aspectX = 0, aspectY = 0;
    AspectForRequest(&aspectX, &aspectY);
    std::map<std::string, long> answer;
    if (ReadMap("AFAreaPoint", {numberFocusPoint, afMode, aspectX, aspectY, firstSize}, &answer)) {
        // Without the camera's zoom shown, the hub's own grid replaces the answer. An unset grid
        // of -1 becomes 0 here, fails ValidGridAxis below and yields no cells.
        if (!NavigatorShowsCameraZoom()) {
            cols = std::max(m_nFocusGridColumns, 0);
            rows = std::max(m_nFocusGridRows, 0);
        } else {
            cols = answer["AFAREA_POINT_X"];
            rows = answer["AFAREA_POINT_Y"];
        }
    }
    // Past the camera's through-zoom limit the large grid is read as well, for the steps. Both
    // axes must be valid, otherwise cameraGrid stays false and the ordinary cell size is used as
    // the step.
    if (seamless && NavigatorShowsCameraZoom() && m_pCamera->IsThroughZoomOverLimit(m_nZoom) &&
        ReadMap("AFAreaPoint", {m_pCamera->GetNumberFocusPointLarge(), afMode, aspectX, aspectY, firstSize}, &answer)) {
        grid->camCols = answer["AFAREA_POINT_X"];
        grid->camRows = answer["AFAREA_POINT_Y"];
        grid->cameraGrid = ValidGridAxis(grid->camCols) && ValidGridAxis(grid->camRows);
    }
    // A grid no model has is not laid out: nothing is hit.
    if (!ValidGridAxis(cols) || !ValidGridAxis(rows))
        return true;

    // An area 600 wide at 200 % is 1200 wide; with 15 columns a cell is 80 wide.
    grid->zoomedW = z * m_fGridAreaWidth;
    grid->zoomedH = z * m_fGridAreaHeight;
    grid->cellW = grid->zoomedW / static_cast<float>(cols);
    grid->cellH = grid->zoomedH / static_cast<float>(rows);
    const float halfW = grid->cellW / 2, halfH = grid->cellH / 2;
    grid->centreX = m_fGridAreaX + m_fGridAreaWidth / 2;
    grid->centreY = m_fGridAreaY + m_fGridAreaHeight / 2;
    // The corner of a cell centred in the grid area. The zoom position's cell is put here, and the
    // others are laid out from it.
    float originX = grid->centreX - halfW, originY = grid->centreY - halfH;
    if (numberFocusPoint == m_pCamera->GetNumberFocusPointSmall() && !seamless) {
        // The zoom position counts in points of the large grid: an odd one sits half a small cell off.
        if (posX % 2 != 0)
            originX += posX > 0 ? -halfW : halfW;
        if (posY % 2 != 0)
            originY += posY > 0 ? -halfH : halfH;
        // Halved only after the odd test above. A position of 3 moves the origin half a cell left
        // and leaves 1, together 1.5 small cells; -3 does the same to the right, since the
        // division truncates toward zero.
        posX /= 2;
        posY /= 2;
    }
    float stepX = grid->cellW, stepY = grid->cellH;
    // Truncation toward zero makes the first column of 15 number -7, the same number its cell gets
    // below.
    long firstCol = static_cast<long>(std::trunc(-cols * 0.5)), firstRow = static_cast<long>(std::trunc(-rows * 0.5));
    // This case requires seamless live view, so the half-cell shift above has not run. The origin
    // is worked out again because half a camera step differs from half a cell.
    if (grid->cameraGrid) {
        double px = static_cast<double>(posX), py = static_cast<double>(posY);
        ScaleOffsetForEqualZoom(&px, &py);
        posX = static_cast<long>(px);
        posY = static_cast<long>(py);
        stepX = grid->zoomedW / static_cast<float>(grid->camCols);
        stepY = grid->zoomedH / static_cast<float>(grid->camRows);
        originX = grid->centreX - stepX / 2;
        originY = grid->centreY - stepY / 2;
        firstCol = static_cast<long>(std::trunc(-grid->camCols * 0.5));
        firstRow = static_cast<long>(std::trunc(-grid->camRows * 0.5));
    }
    // The first column's corner lies as many steps before the zoom position's cell as the position is past the
    // grid's first column: worked out at once, whatever the position.
    const float x0 = posX > firstCol ? originX - static_cast<float>(posX - firstCol) * stepX : originX;
    // With 15 rows and a position of 2, the first row starts 2 - (-7) = 9 steps above the origin.
    // Row index 9, whose number is 9 - 7 = 2, then lands exactly on the origin. A position at or
    // before the first row puts that row itself there.
    const float y0 = posY > firstRow ? originY - static_cast<float>(posY - firstRow) * stepY : originY;

    grid->cells.reserve(static_cast<std::size_t>(cols * rows));
    for (long j = 0; j < rows; ++j) {
        for (long i = 0; i < cols; ++i) {
            FocusPointGrid::Cell cell{};
            cell.x = x0 + static_cast<float>(i) * grid->cellW;
            cell.y = y0 + static_cast<float>(j) * grid->cellH;
            cell.width = grid->cellW;
            cell.height = grid->cellH;
            cell.centreX = cell.x + halfW;
            cell.centreY = cell.y + halfH;
            // Numbers run outward from the centre: 15 columns give -7 to 7, 10 columns give -5 to
            // 4.
            cell.col = static_cast<std::int32_t>(i - cols / 2);
            cell.row = static_cast<std::int32_t>(j - rows / 2);
            grid->cells.push_back(cell);
        }
    }

    // The left and top edges belong to a cell, the right and bottom ones do not, so a position on
    // a shared border counts for the cell that begins there.
    const auto insideX = [&](const FocusPointGrid::Cell& c) { return c.x <= viewX && viewX < c.x + c.width; };
    const auto insideY = [&](const FocusPointGrid::Cell& c) { return c.y <= viewY && viewY < c.y + c.height; };
    // The axes are searched apart, so a position beside the grid but level with a row still sets
    // that row while the column keeps the caller's value. The first match is enough, as x is the
    // same in all rows and y in all columns.
    if (separateAxes) {
        const auto hitX = std::find_if(grid->cells.begin(), grid->cells.end(), insideX);
        if (hitX != grid->cells.end())
            area->value[0] = hitX->col;
        const auto hitY = std::find_if(grid->cells.begin(), grid->cells.end(), insideY);
        if (hitY != grid->cells.end())
            area->value[1] = hitY->row;
    } else {
        const auto hit = std::find_if(grid->cells.begin(), grid->cells.end(),
                                      [&](const FocusPointGrid::Cell& c) { return insideX(c) && insideY(c); });
        if (hit != grid->cells.end()) {
            area->value[0] = hit->col;
            area->value[1] = hit->row;
        }
    }
    return true;
}

// The grid is thrown away and only area carries the result. True does not mean a hit, so the
// caller has to recognise untouched coordinates itself.
bool KVTCtrlLiveview::HitTestFocusPoint(FocusAreaRecord* area, bool fixedSinglePoint, bool separateAxes, float viewY,
                                        float viewX)
{
    FocusPointGrid grid;
    return LayFocusPointGrid(area, fixedSinglePoint, separateAxes, false, viewY, viewX, &grid);
}

// Shrinks the focus size while the point sits on an edge where the model limits it, and brings the
// larger size back once the point has left. The camera must be set.
void KVTCtrlLiveview::ApplyFocusSizeLimit(FocusAreaRecord* area)
{
    std::map<std::string, long> limit;
    const bool answered = ReadMap(
        "FocusAreaSizeLimit",
        {static_cast<long>(m_pCamera->m_afNumberFocusPoint), static_cast<long>(m_pCamera->m_afMode)}, &limit);
    // An edge of 0 means the model names none, which is also what a missing key yields. Without
    // that test the centre would count as an edge.
    const auto onEdge = [](std::int64_t at, long edge) { return edge != 0 && at == edge; };
    const bool edge = answered && (onEdge(area->value[0], limit["FOCUS_AREA_SIZE_LIMIT_MAX_X"]) ||
                                   onEdge(area->value[0], limit["FOCUS_AREA_SIZE_LIMIT_MIN_X"]) ||
                                   onEdge(area->value[1], limit["FOCUS_AREA_SIZE_LIMIT_MAX_Y"]) ||
                                   onEdge(area->value[1], limit["FOCUS_AREA_SIZE_LIMIT_MIN_Y"]));
    if (edge) {
        const long limitSize = limit["FOCUS_AREA_SIZE_LIMIT_SIZE"];
        if (limitSize != 0 && area->value[2] > limitSize) {
            // With a limit of 2, a size of 3 on the edge is remembered and becomes 2; at the next
            // point off the edge 3 > 2 holds and 3 returns.
            m_pCamera->m_focusSizeBeforeLimit = area->value[2];
            area->value[2] = limitSize;
        }
    } else if (m_pCamera->m_focusSizeBeforeLimit > area->value[2]) {
        area->value[2] = m_pCamera->m_focusSizeBeforeLimit;
    }
}

// Lays the grid, settles which cell is meant and stores the focus frame for it. True is returned
// only once the frame is stored, but area may have been changed on the way to a false as well.
bool KVTCtrlLiveview::LocateFocusPoint(FocusAreaRecord* area, bool fixedSinglePoint, bool separateAxes, bool fixedSize,
                                       float viewY, float viewX)
{
    FocusPointGrid grid;
    if (!LayFocusPointGrid(area, fixedSinglePoint, separateAxes, fixedSize, viewY, viewX, &grid))
        return false;
    // Both coordinates must still hold the marker. A point the caller passed in survives a miss,
    // and its frame is then located instead.
    if (area->value[0] == kNoPoint && area->value[1] == kNoPoint)
        return false;
    const bool zone = m_pCamera->m_afMode == kAFModeZone;
    if (!fixedSinglePoint && zone) {
        // The clamp may move the point, so it runs before the cell is looked up; the frame then
        // belongs to the point that area reports.
        long x = liveview::Saturate32(area->value[0]), y = liveview::Saturate32(area->value[1]);
        ClampZoneFocusPoint(&x, &y, static_cast<long>(area->value[2]));
        area->value[0] = x;
        area->value[1] = y;
    }
    // Searched by number rather than by view position, so clamped and kept points find their cell
    // too.
    const auto cell = std::find_if(grid.cells.begin(), grid.cells.end(), [&](const FocusPointGrid::Cell& c) {
        return c.col == area->value[0] && c.row == area->value[1];
    });
    if (cell == grid.cells.end())
        return false;

    LiveViewAFAreaRole* afArea = AFArea();
    const float unit = static_cast<float>(m_lFocusFrameUnit);
    const long sessionSize = static_cast<long>(RememberedFocusArea().value[2]);
    float x = 0, y = 0, width = 0, height = 0;
    // A zone frame has its own width and height scale and is centred on the cell. Without the
    // AF-area role the scales stay 0 and the frame is empty, yet the call succeeds.
    if (zone) {
        float sw = 0, sh = 0;
        if (afArea)
            afArea->GetFocusSizeZoneScale(sessionSize, &sw, &sh);
        width = sw * unit;
        height = sh * unit;
        x = cell->centreX - width / 2;
        y = cell->centreY - height / 2;
    } else {
        long scaleSize = sessionSize;
        if (m_pCamera->IsFocusAreaSizeLimitSupport()) {
            // This may change the size in area, so the frame is scaled from that size and not from
            // the remembered one.
            ApplyFocusSizeLimit(area);
            scaleSize = static_cast<long>(area->value[2]);
        }
        float scale = 0;
        if (afArea)
            afArea->GetFocusSizeSingleScale(scaleSize, &scale);
        width = height = scale * unit;
        if (!grid.cameraGrid) {
            x = cell->x + (grid.cellW - width) * 0.5f;
            y = cell->y + (grid.cellH - height) * 0.5f;
        } else {
            // Up to half the range the picture follows the point and the frame stays central;
            // beyond it the frame moves by the excess. With a range of 100 and no scaling for
            // equal zoom, a point at 53 is clamped to 50 and the frame sits 3 steps right of the
            // centre.
            const double hx = grid.rangeX / 2.0, hy = grid.rangeY / 2.0;
            double px = std::clamp(static_cast<double>(area->value[0]), -hx, hx);
            double py = std::clamp(static_cast<double>(area->value[1]), -hy, hy);
            ScaleOffsetForEqualZoom(&px, &py);
            double dx = static_cast<double>(area->value[0]), dy = static_cast<double>(area->value[1]);
            // The camera steps come from the large grid, so a point counted in the small grid is
            // worth two of them.
            if (m_pCamera->m_afNumberFocusPoint == m_pCamera->GetNumberFocusPointSmall()) {
                dx *= 2;
                dy *= 2;
            }
            x = static_cast<float>((grid.centreX - width * 0.5) +
                                   (grid.zoomedW / static_cast<double>(grid.camCols)) * (dx - px));
            y = static_cast<float>((grid.centreY - height * 0.5) +
                                   (grid.zoomedH / static_cast<double>(grid.camRows)) * (dy - py));
        }
    }
    // Grows the frame about its own centre: at 200 % a width of 40 becomes 80 and x moves left by
    // 20. The position already includes the zoom, so only the size is scaled.
    if (m_nZoom != kZoomUnzoomed) {
        const float z = static_cast<float>(m_nZoom) / 100.0f;
        x += width * (1 - z) * 0.5f;
        y += height * (1 - z) * 0.5f;
        width *= z;
        height *= z;
    }
    m_fFocusFrameX = x;
    m_fFocusFrameY = y;
    m_fFocusFrameWidth = width;
    m_fFocusFrameHeight = height;
    return true;
}
