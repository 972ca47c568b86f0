// The controller's 19 x 19 grid of focus cells over an area of the host's view.
#include "panels/controller/KVTCtrlCamera.h"

namespace {

// With a side of 19 this is 9, so columns and rows run from -9 to 9 around a centre cell at 0, 0.
// The side has to stay odd for that.
constexpr int kHalfSide = KVTCtrlCamera::kFocusGridSide / 2;

}  // namespace

// Cells are stored row by row from the lower left: index 0 is column -9, row -9, and the centre is
// 9 * 19 + 9 = 180. Later builds overwrite the same array, so cell pointers stay valid but their
// contents change.
void KVTCtrlCamera::BuildFocusGrid(float x, float y, float width, float height)
{
    m_nGridCellCount = kFocusGridCellCount;
    if (!m_pGridCells)
        m_pGridCells = std::make_unique<FocusGridCell[]>(kFocusGridCellCount);
    const float cellWidth = width / kFocusGridSide;
    const float cellHeight = height / kFocusGridSide;
    for (int row = 0; row < kFocusGridSide; ++row) {
        for (int column = 0; column < kFocusGridSide; ++column) {
            const float left = x + column * cellWidth;
            const float bottom = y + row * cellHeight;
            m_pGridCells[row * kFocusGridSide + column] = FocusGridCell{left,
                                                                        bottom,
                                                                        cellWidth,
                                                                        cellHeight,
                                                                        left + cellWidth / 2,
                                                                        bottom + cellHeight / 2,
                                                                        column - kHalfSide,
                                                                        row - kHalfSide};
        }
    }
}

// Null before the grid is built or outside its range; the searches below rely on that to end their
// loops.
const FocusGridCell* KVTCtrlCamera::GetGridCell(long index) const
{
    return m_pGridCells && index >= 0 && index < m_nGridCellCount ? &m_pGridCells[index] : nullptr;
}

// Takes offsets from the centre, not array positions: column -9, row 9 gives 18 * 19 = 342.
long KVTCtrlCamera::FindGridCell(long column, long row) const
{
    for (long i = 0; const FocusGridCell* cell = GetGridCell(i); ++i) {
        if (cell->column == column && cell->row == row)
            return i;
    }
    return -1;
}

long KVTCtrlCamera::HitTestGrid(double x, double y) const
{
    // Half open: a cell holds its left and lower edges, its neighbour the others.
    for (long i = 0; const FocusGridCell* cell = GetGridCell(i); ++i) {
        if (x >= cell->x && x < cell->x + cell->width && y >= cell->y && y < cell->y + cell->height)
            return i;
    }
    return -1;
}

// The result is one shared record that the next call overwrites. An unknown cell gives a rectangle
// of zero size, not null.
const FocusGridCellRect* KVTCtrlCamera::GetGridCellRect(long column, long row)
{
    if (!m_pGridCellRect)
        m_pGridCellRect = std::make_unique<FocusGridCellRect>();
    *m_pGridCellRect = FocusGridCellRect{column, row, 0, 0, 0, 0};
    if (const FocusGridCell* cell = GetGridCell(FindGridCell(column, row))) {
        // The rectangle is a square of the cell's height, centred across its width: x 100, width
        // 30 and height 20 give x 105 and side 20.
        m_pGridCellRect->x = cell->x + (cell->width - cell->height) / 2;
        m_pGridCellRect->y = cell->y;
        m_pGridCellRect->width = cell->height;
        m_pGridCellRect->height = cell->height;
    }
    return m_pGridCellRect.get();
}
