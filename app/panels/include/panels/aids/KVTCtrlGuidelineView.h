#pragma once
// The guideline view's geometry: a rule-of-thirds grid over the live-view picture that follows the live view's
// magnification and the position of the magnified area, and a movable cross of one vertical and one horizontal
// line that the user drags, kept as fractions of the picture's width and height. The host gives the picture's
// rectangle, the pointer's positions and movements, and draws. View units, the y axis growing upwards.
//
// One thread: no locks.
#include <cstdint>
#include <memory>

#include "panels/framework/KVTController.h"

class PANELS_API KVTCtrlGuidelineView : public KVTController {
public:
    // Which movable line a drag holds.
    enum DragState : std::uint32_t {
        kDragNone = 0,
        kDragVertical = 1,
        kDragHorizontal = 2,
        kDragBoth = 3,
    };
    // How near, in view units, a point must be to a movable line to hold it.
    static constexpr double kHitDistance = 5.0;

    KVTCtrlGuidelineView();

    // Every code to the host.
    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    // While shown: the frame-guide and picture-size properties.
    void CollectMonitorProperties(PropKeyList& watched) override;
    void RegisterSettings() override;
    // A stored ratio is kept only when it is a finite fraction from 0 to 1; else the line is back at the middle.
    void LoadSettings() override;

    // The grid over the picture rectangle: eight points, each pair one line (the two vertical thirds from top to
    // bottom, then the two horizontal ones from left to right). A rectangle without area, or a zoom of 0, leaves the
    // grid as it was.
    const double* CalcGuideGrid(double x, double y, double width, double height);
    // Whether the rectangle differs from the grid's (NaN counts as different).
    bool IsRectChanged(double x, double y, double width, double height) const;
    void ResetGuidelinePos();
    double GetVerticalLineOffset() const;
    double GetHorizontalLineOffset() const;
    void HitTest(double px, double py);
    std::uint32_t GetHitState(double px, double py) const;
    // Moves the held lines by the pointer's movement; a line stays where a move would take it off the grid.
    void DragGuideline(double dx, double dy);
    void ClearDragState() { m_nDragState = kDragNone; }
    std::uint32_t GetDragState() const { return m_nDragState; }
    void SetOffsetScale(double sx, double sy);
    void SetAuxScale(double a, double b);

    const double* GetGuideRect() const { return m_pGuideRect.get(); }
    const double* GetGuideLines() const { return m_pGuideLines.get(); }
    double GetZoomScale() const { return m_dZoomScale; }
    double GetVerticalRatio() const { return m_GuidelineVStartPosRatio; }
    double GetHorizontalRatio() const { return m_GuidelineHStartPosRatio; }
    void GetAuxScale(double* a, double* b) const;

protected:
    ~KVTCtrlGuidelineView() override;

private:
    std::unique_ptr<double[]> m_pGuideRect;   // x, y, width, height
    std::unique_ptr<double[]> m_pGuideLines;  // eight points (x, y)
    double m_GuidelineHStartPosRatio = 0.5;
    double m_GuidelineVStartPosRatio = 0.5;
    double m_dZoomScale = 100.0;
    std::uint32_t m_nDragState = kDragNone;
    double m_dOffsetScaleX = 0, m_dOffsetScaleY = 0;
    double m_dAuxScaleX = 0, m_dAuxScaleY = 0;
};
