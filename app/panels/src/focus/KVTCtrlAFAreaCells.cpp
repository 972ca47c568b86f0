// The AF-area panel's cell table, focus frames, focus-size scales and clamps.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "panels/controller/KVTCtrlCamera.h"
#include "panels/focus/KVTCtrlAFArea.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"

namespace {

// Caps the grid at 99 by 99, or 9801 cells, so cols * rows cannot overflow.
constexpr int kMaxCellsPerAxis = 99;
// The camera's area space: 10240 units wide, one AF point 358 units.
constexpr int kAreaSpaceWidth = 10240;
constexpr int kAreaPointUnits = 358;
// Scales arrive as whole thousandths: an answer of 250 becomes 0.25.
constexpr float kPerMille = 1000.0f;

// Copies the bytes out because the record is a plain byte array that need not be aligned for
// 64-bit reads. Word 2, for example, is bytes 16 to 23; the caller must keep the index inside the
// record.
std::int64_t CustomWBWord(const CustomWBModeRecord& record, std::size_t word)
{
    std::int64_t value = 0;
    std::memcpy(&value, record.bytes + word * sizeof value, sizeof value);
    return value;
}

// Columns and rows of a zone that is not a custom one.
void ZoneCells(long code, long* w, long* h)
{
    // Codes 18 and 19 share the sizes of 2 and 3, and an unlisted code counts as 3 by 3.
    // FindFocusCell asks here only after ruling out the custom modes.
    switch (code) {
    case 2:
    case 18:
        *w = 5;
        *h = 3;
        break;
    case 3:
    case 19:
        *w = 5;
        *h = 5;
        break;
    case 20:
        *w = 7;
        *h = 7;
        break;
    default:
        *w = 3;
        *h = 3;
        break;
    }
}

// The left and top edges are cut to whole numbers, and the right and bottom edges are exclusive.
// With centre 512 and width 35 the left edge is 494.5, cut to 494, so 494 to 528 are inside and
// 529 is not.
bool InCustomWBBox(const FocusCell& cell, std::int64_t x, std::int64_t y)
{
    const double left = std::trunc(cell.normCentreX - static_cast<double>(cell.normWidth) * 0.5);
    const double top = std::trunc(cell.normCentreY - static_cast<double>(cell.normHeight) * 0.5);
    const double px = static_cast<double>(x), py = static_cast<double>(y);
    return px >= left && cell.normWidth + left > px && py >= top && cell.normHeight + top > py;
}

}  // namespace

// Rebuilds the grid row by row, with cell (r, c) at index r * cols + c, and then places the focus
// frame anew. A count outside 1 to 99 leaves no cells at all. A changed count replaces the array,
// so cell pointers handed out earlier become invalid.
void KVTCtrlAFArea::BuildFocusCells(std::int32_t cols, std::int32_t rows, std::int32_t pointsX, std::int32_t pointsY,
                                    float left, float top, float width, float height)
{
    // Counts from a profile or a host are checked before anything is allocated.
    const bool valid = cols >= 1 && cols <= kMaxCellsPerAxis && rows >= 1 && rows <= kMaxCellsPerAxis;
    const std::int32_t count = valid ? cols * rows : 0;
    if (count != m_nCellCount || !m_pCells) {
        m_pCells.reset(count > 0 ? new FocusCell[count] : nullptr);
        m_nCellCount = count;
    }
    if (valid) {
        const float cellW = width / static_cast<float>(cols), cellH = height / static_cast<float>(rows);
        // Cells are numbered from the middle: 5 columns run from -2 to 2, while 4 columns run from
        // -2 to 1.
        const int halfCols = cols / 2, halfRows = rows / 2;
        const bool areaFields = m_pCamera && m_pCamera->IsCustomWBSupport();
        // The height that goes with a width of 10240: 7680 is three quarters of it, 6827 is two
        // thirds rounded up.
        const std::int64_t areaHeight = m_pCamera && m_pCamera->GetAspectParam() == 2 ? 7680 : 6827;
        // Left edge of the first column, with the grid centred among pointsX points. For 25 points
        // the margin is (10240 - 8950) / 2 = 645; a grid of 13 columns skips 6 more points, so it
        // starts at 2148 + 645 = 2793.
        const std::int64_t hBase = static_cast<std::int64_t>((pointsX - cols) / 2) * kAreaPointUnits +
                                   static_cast<std::int64_t>(std::floor(
                                       (kAreaSpaceWidth - static_cast<double>(kAreaPointUnits) * pointsX) / 2.0));
        const std::int64_t vBase = (pointsY - rows) / 2 + rows;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                FocusCell& cell = m_pCells[r * cols + c];
                // The array may be reused from an earlier build, so this also wipes area fields
                // that the loop will not fill without custom white balance support.
                cell = FocusCell{};
                cell.left = left + static_cast<float>(c) * cellW;
                cell.top = top + static_cast<float>(r) * cellH;
                cell.width = cellW;
                cell.height = cellH;
                cell.centreX = cell.left + cellW / 2;
                cell.centreY = cell.top + cellH / 2;
                cell.col = c - halfCols;
                cell.row = r - halfRows;
                if (!areaFields)
                    continue;
                const std::int64_t areaX = hBase + static_cast<std::int64_t>(kAreaPointUnits) * c;
                // Area rows count the other way from screen rows. With 13 points, 13 rows and
                // height 6827, the top row gets 1086 + 12 * 358 = 5382 and the bottom row 1086.
                const std::int64_t areaY = (areaHeight - static_cast<std::int64_t>(kAreaPointUnits) * pointsY) / 2 +
                                           (vBase - 1 - r) * kAreaPointUnits;
                cell.areaX = static_cast<std::int32_t>(areaX);
                cell.areaY = static_cast<std::int32_t>(areaY);
                cell.normWidth = 35.0f;
                // 3665920 is 358 * 10240, one point scaled to the area height. Integer division
                // gives 536 and then 53 for height 6827, or 477 and then 47 for 7680.
                cell.normHeight = static_cast<float>((3665920u / static_cast<unsigned>(areaHeight)) / 10u);
                cell.normCentreX = static_cast<std::int32_t>((areaX + 179) / 10);
                // Adding 1832960, which is 179 * 10240, moves from the cell's edge to its middle
                // before scaling. An areaY of 5382 at height 6827 gives 8341 and then 834.
                cell.normCentreY = static_cast<std::int32_t>(((areaY * kAreaSpaceWidth + 1832960) / areaHeight) / 10);
            }
        }
    }
    UpdateFocusFrame();
}

// May be called before a grid exists; BuildFocusCells then places the frame later. The rectangle
// is zeroed first, so a point without a cell shows no frame at the old place.
void KVTCtrlAFArea::SetAFPoint(long col, long row, long size)
{
    if (!m_pFocusFrame)
        m_pFocusFrame = std::make_unique<FocusFrame>();
    m_pFocusFrame->col = col;
    m_pFocusFrame->row = row;
    m_pFocusFrame->size = size;
    m_pFocusFrame->left = m_pFocusFrame->top = m_pFocusFrame->width = m_pFocusFrame->height = 0;
    UpdateFocusFrame();
}

// Turns the frame's column and row into a rectangle around that cell. Without cells, frame, camera
// or a matching cell, the rectangle stays as it was.
void KVTCtrlAFArea::UpdateFocusFrame()
{
    if (!m_pCells || !m_pFocusFrame || m_nCellCount < 1 || !m_pCamera)
        return;
    FocusFrame& frame = *m_pFocusFrame;
    const std::int32_t index = FindCellIndex(static_cast<long>(frame.col), static_cast<long>(frame.row));
    if (index < 0)
        return;
    const FocusCell& cell = m_pCells[index];
    if (m_pCamera->m_afMode == kAFModeZone) {
        // In zone mode the size comes from the zone code in the camera's focus area, not from
        // frame.size. If the scale cannot be read, both sides stay 0.
        float w = 0, h = 0;
        GetFocusSizeZoneScale(static_cast<long>(m_pCamera->m_afFocusArea.value[2]), &w, &h);
        frame.width = m_fFrameScale * w;
        frame.height = m_fFrameScale * h;
        frame.left = cell.centreX - frame.width / 2;
        frame.top = cell.centreY - frame.height / 2;
        return;
    }
    long size = static_cast<long>(frame.size);
    std::map<std::string, long> limit;
    if (m_pCamera->IsFocusAreaSizeLimitSupport() &&
        Request("FocusAreaSizeLimit",
                {static_cast<long>(m_pCamera->m_afNumberFocusPoint), static_cast<long>(m_pCamera->m_afMode)},
                {"FOCUS_AREA_SIZE_LIMIT_MAX_X", "FOCUS_AREA_SIZE_LIMIT_MIN_X", "FOCUS_AREA_SIZE_LIMIT_MAX_Y",
                 "FOCUS_AREA_SIZE_LIMIT_MIN_Y", "FOCUS_AREA_SIZE_LIMIT_SIZE"},
                &limit)) {
        const long limitSize = limit["FOCUS_AREA_SIZE_LIMIT_SIZE"];
        // A limit of 0 never matches, so the middle column or row, which is numbered 0, is not
        // taken for an edge.
        const auto onEdge = [](std::int64_t at, long edge) { return edge != 0 && at == edge; };
        const bool edge = onEdge(frame.col, limit["FOCUS_AREA_SIZE_LIMIT_MAX_X"]) ||
                          onEdge(frame.col, limit["FOCUS_AREA_SIZE_LIMIT_MIN_X"]) ||
                          onEdge(frame.row, limit["FOCUS_AREA_SIZE_LIMIT_MAX_Y"]) ||
                          onEdge(frame.row, limit["FOCUS_AREA_SIZE_LIMIT_MIN_Y"]);
        // Shrinks the frame only on an edge. With a limit size of 3 and a MAX_X of 6, a frame of
        // size 5 becomes 3 in column 6 but stays 5 in column 5.
        if (limitSize != 0 && size > limitSize && edge)
            size = limitSize;
    }
    float scale = 0;
    GetFocusSizeSingleScale(size, &scale);
    frame.width = frame.height = m_fFrameScale * scale;
    frame.left = cell.left + (cell.width - frame.width) * 0.5f;
    frame.top = cell.top + (cell.height - frame.height) * 0.5f;
}

// The pointer belongs to the panel and holds only until the grid is rebuilt with another count.
const FocusCell* KVTCtrlAFArea::GetCell(std::int32_t index) const
{
    return m_pCells && index >= 0 && index < m_nCellCount ? &m_pCells[index] : nullptr;
}

// Looks for an exact match on the middle-based numbers; -1 means that there is no such cell.
std::int32_t KVTCtrlAFArea::FindCellIndex(long col, long row) const
{
    if (!m_pCells)
        return -1;
    for (std::int32_t i = 0; i < m_nCellCount; ++i) {
        if (m_pCells[i].col == col && m_pCells[i].row == row)
            return i;
    }
    return -1;
}

// The right and bottom edges are exclusive, so a point on a shared border belongs to the cell to
// its right or below it. Outside the grid the answer is -1.
std::int32_t KVTCtrlAFArea::FindCellIndexAt(double x, double y) const
{
    if (!m_pCells)
        return -1;
    for (std::int32_t i = 0; i < m_nCellCount; ++i) {
        const FocusCell& cell = m_pCells[i];
        if (cell.left <= x && x < static_cast<double>(cell.left) + cell.width && cell.top <= y &&
            y < static_cast<double>(cell.top) + cell.height)
            return i;
    }
    return -1;
}

// With no cells both outputs become -1, but a point that misses the existing cells leaves them
// untouched, so callers should preset them.
void KVTCtrlAFArea::FindCellAt(long* col, long* row, float x, float y) const
{
    if (!m_pCells) {
        if (col)
            *col = -1;
        if (row)
            *row = -1;
        return;
    }
    for (std::int32_t i = 0; i < m_nCellCount; ++i) {
        const FocusCell& cell = m_pCells[i];
        if (cell.left <= x && x < cell.left + cell.width && cell.top <= y && y < cell.top + cell.height) {
            if (col)
                *col = cell.col;
            if (row)
                *row = cell.row;
            return;
        }
    }
}

// In zone mode the requested centre is pulled in until the whole zone fits the point grid, and
// then the cell is looked up. If a custom zone's size cannot be read, the lookup is made without
// the pull.
long KVTCtrlAFArea::FindFocusCell(long col, long row)
{
    if (GetAFMode() != kAFModeZone || !m_pCamera)
        return FindCellIndex(col, row);
    const long code = static_cast<long>(m_pCamera->m_afFocusArea.value[2]);
    long zw = 0, zh = 0;
    if (CKVCamera::IsFocusAreaCustomMode(code)) {
        if (!m_pCamera->GetFocusAreaCustomSize(code, &zw, &zh))
            return FindCellIndex(col, row);
    } else {
        ZoneCells(code, &zw, &zh);
    }
    int pointsX = 0, pointsY = 0;
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->GetAFAreaPointCount(&pointsX, &pointsY);
    // 25 points and a zone 5 wide give a dx of 10, so column 12 becomes 10. The floor of 0 keeps
    // the bounds in order for std::clamp when no hub answers: (0 - 5) / 2 is -2 and would turn
    // them round.
    const long dx = std::max((pointsX - zw) / 2, 0L), dy = std::max((pointsY - zh) / 2, 0L);
    return FindCellIndex(std::clamp(col, -dx, dx), std::clamp(row, -dy, dy));
}

// Leaves the scale alone on failure, so callers start it at 0.
void KVTCtrlAFArea::GetFocusSizeSingleScale(long size, float* scale)
{
    std::map<std::string, long> answer;
    if (Request("FocusSizeSingle", {size}, {"FOCUSSIZE_SCALE_W"}, &answer) && scale)
        *scale = static_cast<float>(answer["FOCUSSIZE_SCALE_W"]) / kPerMille;
}

float KVTCtrlAFArea::GetFocusSizeSingleScaleValue(long size)
{
    float scale = 0;
    GetFocusSizeSingleScale(size, &scale);
    return scale;
}

// A custom zone is asked for twice, once by its width in cells and once by its height, so one side
// can succeed without the other. Other zones get both scales in one answer or none.
void KVTCtrlAFArea::GetFocusSizeZoneScale(long code, float* w, float* h)
{
    if (!m_pCamera)
        return;
    std::map<std::string, long> answer;
    if (m_pCamera->IsFocusAreaCustomSupport() && CKVCamera::IsFocusAreaCustomMode(code)) {
        long cellsW = 1, cellsH = 1;
        m_pCamera->GetFocusAreaCustomSize(code, &cellsW, &cellsH);
        if (Request("FocusSizeZoneCustom", {cellsW}, {"FOCUSSIZE_SCALE"}, &answer) && w)
            *w = static_cast<float>(answer["FOCUSSIZE_SCALE"]) / kPerMille;
        if (Request("FocusSizeZoneCustom", {cellsH}, {"FOCUSSIZE_SCALE"}, &answer) && h)
            *h = static_cast<float>(answer["FOCUSSIZE_SCALE"]) / kPerMille;
        return;
    }
    if (!Request("FocusSizeZone", {code}, {"FOCUSSIZE_SCALE_W", "FOCUSSIZE_SCALE_H"}, &answer))
        return;
    if (w)
        *w = static_cast<float>(answer["FOCUSSIZE_SCALE_W"]) / kPerMille;
    if (h)
        *h = static_cast<float>(answer["FOCUSSIZE_SCALE_H"]) / kPerMille;
}

// These are cell counts, not thousandths, so they are not divided.
void KVTCtrlAFArea::GetFocusSizeZoneCells(long code, long* h, long* v)
{
    if (!m_pCamera)
        return;
    if (CKVCamera::IsFocusAreaCustomMode(code)) {
        m_pCamera->GetFocusAreaCustomSize(code, h, v);
        return;
    }
    std::map<std::string, long> answer;
    if (!Request("FocusSizeZone", {code}, {"FOCUSSIZE_H", "FOCUSSIZE_V"}, &answer))
        return;
    if (h)
        *h = answer["FOCUSSIZE_H"];
    if (v)
        *v = answer["FOCUSSIZE_V"];
}

// v comes before h in the parameters here, the reverse of GetFocusSizeZoneCells.
void KVTCtrlAFArea::GetPhaseDiffrenceSize(long p1, long p2, long* v, long* h)
{
    std::map<std::string, long> answer;
    if (!Request("PhaseDiffrenceSize", {p1, p2}, {"PHASE_DIFFRENCE_SIZE_H", "PHASE_DIFFRENCE_SIZE_V"}, &answer))
        return;
    if (v)
        *v = answer["PHASE_DIFFRENCE_SIZE_V"];
    if (h)
        *h = answer["PHASE_DIFFRENCE_SIZE_H"];
}

// The range is filled only once all four keys are present, so false means that it was left
// untouched.
bool KVTCtrlAFArea::GetAFAreaPointRange(long points, long afMode, long aspectW, long aspectH, long code,
                                        LiveViewAFAreaRange* range)
{
    std::map<std::string, long> answer;
    if (!Request("AFAreaPoint", {points, afMode, aspectW, aspectH, code},
                 {"AFAREA_RANGE_MAX_X", "AFAREA_RANGE_MIN_X", "AFAREA_RANGE_MAX_Y", "AFAREA_RANGE_MIN_Y"}, &answer))
        return false;
    if (range) {
        range->maxX = answer["AFAREA_RANGE_MAX_X"];
        range->minX = answer["AFAREA_RANGE_MIN_X"];
        range->maxY = answer["AFAREA_RANGE_MAX_Y"];
        range->minY = answer["AFAREA_RANGE_MIN_Y"];
    }
    return true;
}

// Any output may be null; GetFocusAreaBounds uses this to take one axis from each of two calls.
bool KVTCtrlAFArea::GetAFAreaPointZoneCustomRange(long cells, long aspectW, long aspectH, long* maxX, long* minX,
                                                  long* maxY, long* minY)
{
    std::map<std::string, long> answer;
    if (!Request("AFAreaPointZoneCustom", {cells, aspectW, aspectH},
                 {"AFAREA_RANGE_MAX_X", "AFAREA_RANGE_MIN_X", "AFAREA_RANGE_MAX_Y", "AFAREA_RANGE_MIN_Y"}, &answer))
        return false;
    const std::pair<long*, const char*> outputs[] = {{maxX, "AFAREA_RANGE_MAX_X"},
                                                     {minX, "AFAREA_RANGE_MIN_X"},
                                                     {maxY, "AFAREA_RANGE_MAX_Y"},
                                                     {minY, "AFAREA_RANGE_MIN_Y"}};
    for (const auto& [out, key] : outputs) {
        if (out)
            *out = answer[key];
    }
    return true;
}

// The zone's width in cells gives the X bounds and its height the Y bounds. If the second request
// fails the X bounds are already written, so the range is usable only when this returns true.
bool KVTCtrlAFArea::GetFocusAreaBounds(long code, long aspectW, long aspectH, LiveViewAFAreaRange* range)
{
    if (!m_pCamera || !range || !CKVCamera::IsFocusAreaCustomMode(code))
        return false;
    long cellsW = 0, cellsH = 0;
    if (!m_pCamera->GetFocusAreaCustomSize(code, &cellsW, &cellsH))
        return false;
    if (!GetAFAreaPointZoneCustomRange(cellsW, aspectW, aspectH, &range->maxX, &range->minX, nullptr, nullptr))
        return false;
    return GetAFAreaPointZoneCustomRange(cellsH, aspectW, aspectH, nullptr, nullptr, &range->maxY, &range->minY);
}

// std::clamp is not usable here, since its result is undefined when the minimum exceeds the
// maximum.
void KVTCtrlAFArea::ClampAFAreaPoint(long* x, long* y, long, const LiveViewAFAreaRange& range)
{
    // Raised to the minimum first, then lowered to the maximum: a range whose minimum passes its maximum ends at
    // the maximum.
    if (x)
        *x = std::min(std::max(*x, range.minX), range.maxX);
    if (y)
        *y = std::min(std::max(*y, range.minY), range.maxY);
}

// One of three rule sets applies: fixed limits on a QM1 camera, limits asked from the camera where
// custom zones are supported, and otherwise a small table by zone code and aspect. A code without
// a rule leaves the point as it is.
void KVTCtrlAFArea::ClampZoneCenter(long* x, long* y, long code)
{
    if (!m_pCamera || !x || !y)
        return;
    if (m_pCamera->IsQM1()) {
        if (code == 3)
            *y = std::clamp(*y, -3L, 3L);
        else if (code == 2)
            *x = std::clamp(*x, -3L, 3L);
        return;
    }
    float aspectW = 0, aspectH = 0;
    GetAspectRatio(&aspectW, &aspectH);
    if (m_pCamera->IsFocusAreaCustomSupport()) {
        // In this mode the limits are asked for 3:2, whatever the picture's own aspect is.
        if (m_pCamera->IsSportsFinderModeOn()) {
            aspectW = 3;
            aspectH = 2;
        }
        const long w = static_cast<long>(aspectW), h = static_cast<long>(aspectH);
        LiveViewAFAreaRange range;
        const bool answered = CKVCamera::IsFocusAreaCustomMode(code)
                                  ? GetFocusAreaBounds(code, w, h, &range)
                                  : GetAFAreaPointRange(m_pCamera->GetNumberFocusPointSmall(), kAFModeZone, w, h, code,
                                                        &range);
        // Without an answer the point stays unclamped.
        if (answered)
            ClampAFAreaPoint(x, y, code, range);
        return;
    }
    // An exact comparison works because the aspects are small whole numbers set from constants.
    const bool square = aspectW == 1.0f && aspectH == 1.0f;
    // For x = 5, code 20 gives 1 on a square picture and 3 on any other, with y always in the
    // middle row; code 19 gives 2 and 4.
    if (code == 20) {
        *y = 0;
        *x = square ? std::clamp(*x, -1L, 1L) : std::clamp(*x, -3L, 3L);
    } else if (code == 19) {
        *x = square ? std::clamp(*x, -2L, 2L) : std::clamp(*x, -4L, 4L);
        *y = std::clamp(*y, -1L, 1L);
    }
}

// Made on first use and never null; the panel keeps ownership.
FocusFrame* KVTCtrlAFArea::GetCustomWBFrame()
{
    if (!m_pCustomWBFrame)
        m_pCustomWBFrame = std::make_unique<FocusFrame>();
    return m_pCustomWBFrame.get();
}

// Takes x and y in the units of the cells' norm fields. Where the truncated boxes overlap, the
// first cell in row order wins.
const FocusCell* KVTCtrlAFArea::FindCustomWBCell(std::int64_t x, std::int64_t y) const
{
    for (std::int32_t i = 0; m_pCells && i < m_nCellCount; ++i) {
        if (InCustomWBBox(m_pCells[i], x, y))
            return &m_pCells[i];
    }
    return nullptr;
}

// Needs the frame to exist already: SetCustomWBFrame creates it and RescaleCustomWBFrame checks
// for it.
void KVTCtrlAFArea::PlaceCustomWBFrame(const FocusCell& cell, float scale)
{
    FocusFrame& frame = *m_pCustomWBFrame;
    float s = 0;
    GetFocusSizeSingleScale(static_cast<long>(frame.size), &s);
    const float side = scale * s;
    frame.width = frame.height = side;
    frame.left = cell.centreX - side / 2;
    frame.top = cell.centreY - side / 2;
}

// Reads the position and size of the current white balance mode and puts the frame on the cell
// that contains it. No controller gives -1 and a failed read gives its own code. A position
// outside all cells gives 0 and leaves the frame as it was.
long KVTCtrlAFArea::SetCustomWBFrame(float scale)
{
    GetCustomWBFrame();
    KVTCtrlCamera* controller = KVTCtrlCamera::Current();
    if (!controller)
        return -1;
    CustomWBModeRecord record{};
    const long result = controller->GetCustomWBMode(controller->GetWBMode(), &record);
    if (result != 0)
        return result;
    const std::int64_t x = CustomWBWord(record, kCustomWBXWord), y = CustomWBWord(record, kCustomWBYWord);
    const FocusCell* cell = FindCustomWBCell(x, y);
    if (!cell)
        return 0;
    // Stored before placing because PlaceCustomWBFrame reads the size, and kept so that
    // RescaleCustomWBFrame can work without asking the controller again.
    m_pCustomWBFrame->size = CustomWBWord(record, kCustomWBSizeWord);
    m_pCustomWBFrame->x = x;
    m_pCustomWBFrame->y = y;
    PlaceCustomWBFrame(*cell, scale);
    return 0;
}

// Uses the cells as they are now, so after a change of layout the grid has to be rebuilt before
// this call.
void KVTCtrlAFArea::RescaleCustomWBFrame(float scale)
{
    if (!m_pCustomWBFrame)
        return;
    if (const FocusCell* cell = FindCustomWBCell(m_pCustomWBFrame->x, m_pCustomWBFrame->y))
        PlaceCustomWBFrame(*cell, scale);
}
