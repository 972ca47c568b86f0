#pragma once
// The process-wide AF-area panel: where focus can be placed on the live-view picture. It keeps a table of focus
// cells laid over the picture rectangle of the view (each cell's place relative to the grid's centre and, on
// cameras with custom white balance, in the camera's own area space), finds cells by grid position or by a view
// point, works out the on-screen frames of the focus area and of the custom white-balance area from the focus-size
// scales the camera model publishes, and clamps AF points and zone centres into the model's ranges.
//
// Every geometry question goes to the camera session as a derived-property request with its parameters; a request
// that is not answered leaves the caller's outputs as they were.
//
// Threads: the value cache is read under its lock; the cell table and the frames belong to the host's main thread.
//
// Lifetime: the first panel made (by the host, or by GetInstance) becomes the process-wide one and registers with
// the live-view hub; destroying it clears that record and withdraws the registration.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "panels/framework/KVTController.h"
#include "panels/liveview/LiveViewPanelRoles.h"

struct FocusCell {
    float left = 0, top = 0, width = 0, height = 0;
    float centreX = 0, centreY = 0;
    std::int32_t col = 0, row = 0;      // relative to the grid's centre cell (0, 0)
    std::int32_t areaX = 0, areaY = 0;  // the cell's corner in the camera's area space (custom white balance only)
    float normWidth = 0, normHeight = 0;
    std::int32_t normCentreX = 0, normCentreY = 0;  // in the 1024-unit space of the custom white-balance point
};

struct FocusFrame {
    std::int64_t col = 0, row = 0, size = 0;
    float left = 0, top = 0, width = 0, height = 0;
    std::int64_t x = 0, y = 0;
};

class PANELS_API KVTCtrlAFArea : public KVTController, public LiveViewAFAreaRole {
public:
    static KVTCtrlAFArea* GetInstance();
    // The process-wide panel, or null.
    static KVTCtrlAFArea* Current();

    KVTCtrlAFArea();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    void CollectMonitorProperties(PropKeyList& watched) override;

    // ---- The camera's focus settings, from the value cache ----
    // 4:3 on the common model profile; otherwise by "ImageSize"; nothing written while it is not valid.
    void GetAspectRatio(float* width, float* height) override;
    // The cached "FocusArea" result; the record is copied when it is 0.
    long GetFocusArea(FocusAreaRecord* out);
    // Writes the area (the session's when null) with 1030 before and 1031 after, whatever the write's result.
    void SetFocusArea(const FocusAreaRecord* value);
    // 1 when not valid.
    long GetFocusMode();
    // The session's AF mode while live view runs; else the cached one, single point when not valid.
    long GetAFMode();

    // ---- Cells and the focus frame ----
    void SetFrameScale(float scale) { m_fFrameScale = scale; }
    float GetFrameScale() const { return m_fFrameScale; }
    // Columns and rows of 1 to 99 build a table; other counts leave it empty.
    void BuildFocusCells(std::int32_t cols, std::int32_t rows, std::int32_t pointsX, std::int32_t pointsY, float left,
                         float top, float width, float height);
    void SetAFPoint(long col, long row, long size);
    void UpdateFocusFrame();
    const FocusFrame* GetFocusFrame() const { return m_pFocusFrame.get(); }
    std::int32_t GetCellCount() const { return m_nCellCount; }
    // The index-th cell, or null outside the table.
    const FocusCell* GetCell(std::int32_t index) const;
    std::int32_t FindCellIndex(long col, long row) const;
    std::int32_t FindCellIndexAt(double x, double y) const;
    void FindCellAt(long* col, long* row, float x, float y) const;
    long FindFocusCell(long col, long row) override;

    // ---- Focus sizes and ranges from the model's tables ----
    void GetFocusSizeSingleScale(long size, float* scale) override;
    float GetFocusSizeSingleScaleValue(long size);
    void GetFocusSizeZoneScale(long code, float* w, float* h) override;
    void GetFocusSizeZoneCells(long code, long* h, long* v);
    void GetPhaseDiffrenceSize(long p1, long p2, long* v, long* h);
    bool GetAFAreaPointRange(long points, long afMode, long aspectW, long aspectH, long code,
                             LiveViewAFAreaRange* range) override;
    bool GetAFAreaPointZoneCustomRange(long cells, long aspectW, long aspectH, long* maxX, long* minX, long* maxY,
                                       long* minY);
    bool GetFocusAreaBounds(long code, long aspectW, long aspectH, LiveViewAFAreaRange* range) override;
    void ClampAFAreaPoint(long* x, long* y, long code, const LiveViewAFAreaRange& range) override;
    void ClampZoneCenter(long* x, long* y, long code);

    // ---- The custom white-balance frame ----
    long SetCustomWBFrame(float scale);
    void RescaleCustomWBFrame(float scale);
    FocusFrame* GetCustomWBFrame();

    void StartFocusAreaMode();
    void EndFocusAreaMode();

protected:
    ~KVTCtrlAFArea() override;

private:
    // A derived-property request; false unless it was answered with every key asked for.
    bool Request(const char* name, std::initializer_list<long> params, std::initializer_list<const char*> keys,
                 std::map<std::string, long>* answer);
    // The cell whose custom white-balance box holds the point, or null.
    const FocusCell* FindCustomWBCell(std::int64_t x, std::int64_t y) const;
    void PlaceCustomWBFrame(const FocusCell& cell, float scale);
    void RaiseFocusAreaCode(std::uint64_t code);

    float m_fFrameScale = 0;
    std::int32_t m_nCellCount = 0;
    std::unique_ptr<FocusFrame> m_pFocusFrame;
    std::unique_ptr<FocusCell[]> m_pCells;
    std::unique_ptr<FocusFrame> m_pCustomWBFrame;
};
