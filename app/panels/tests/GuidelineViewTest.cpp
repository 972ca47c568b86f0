// The guideline view's geometry without a camera session: the thirds over a rectangle, magnified about its centre
// by the hub's zoom, the hit test's reach, the drag held inside the grid, and what it refuses.
#include <cmath>
#include <limits>

#include "AidsTestSupport.h"
#include "panels/aids/KVTCtrlGuidelineView.h"
#include "session/PropKeyRecord.h"

namespace {

// The view is made after WithHub::SetUp and released before WithHub::TearDown, so it lives only
// while the base's set-up is in place. The tests steer it in two ways: directly, and through the
// zoom they set on m_hub.
class GuidelineView : public aidstest::WithHub {
protected:
    void SetUp() override
    {
        WithHub::SetUp();
        m_view = RefHolder<KVTCtrlGuidelineView>::Adopt(new KVTCtrlGuidelineView());
    }
    void TearDown() override
    {
        m_view.reset();
        WithHub::TearDown();
    }
    // Sixteen numbers are four segments of x1, y1, x2, y2: the two vertical lines first, then the
    // two horizontal ones. They are copied out, so a test can hold them against the lines after a
    // later calculation.
    std::vector<double> Lines() const
    {
        return std::vector<double>(m_view->GetGuideLines(), m_view->GetGuideLines() + 16);
    }
    // Left, top, width and height, in that order.
    std::vector<double> Rect() const { return std::vector<double>(m_view->GetGuideRect(), m_view->GetGuideRect() + 4); }

    RefHolder<KVTCtrlGuidelineView> m_view;
};

// The wanted values are written to two decimals, hence the tolerance: 66.67 stands for 66.6667,
// which is 0.0033 off. A difference in size ends the helper before the loop could read past the
// shorter list.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 0.005) << what << " [" << i << "]";
}

}  // namespace

TEST_F(GuidelineView, TheThirdsLieOverThePictureAndAZoomMagnifiesItAboutItsCentre)
{
    m_view->SetOffsetScale(10, 10);
    m_view->CalcGuideGrid(0, 0, 300, 200);
    EXPECT_DOUBLE_EQ(m_view->GetZoomScale(), 1.0);
    ExpectNear(Lines(), {100, 0, 100, 200, 200, 0, 200, 200, 0, 66.67, 300, 66.67, 0, 133.33, 300, 133.33}, "unzoomed");
    // The comparison is with the rectangle of the last CalcGuideGrid. One unit of height is enough
    // to count as a change, and so is a bound that is no number.
    EXPECT_FALSE(m_view->IsRectChanged(0, 0, 300, 200));
    EXPECT_TRUE(m_view->IsRectChanged(0, 0, 300, 201));
    EXPECT_TRUE(m_view->IsRectChanged(std::nan(""), 0, 300, 200));

    // Twice the size about the centre (150, 100) gives 600 x 400 from 150 - 300 = -150 and 100 -
    // 200 = -100. The first vertical third then lies at -150 + 600 / 3 = 50. An offset scale of 0
    // keeps the zoom position from shifting the result.
    m_hub->SetZoom(200, false, false, false, 0);
    m_view->SetOffsetScale(0, 0);
    m_view->CalcGuideGrid(0, 0, 300, 200);
    EXPECT_DOUBLE_EQ(m_view->GetZoomScale(), 2.0);
    ExpectNear(Rect(), {-150, -100, 600, 400}, "zoom 200");
    ExpectNear(Lines(), {50, -100, 50, 300, 250, -100, 250, 300, -150, 33.33, 450, 33.33, -150, 166.67, 450, 166.67},
               "zoom 200");
}

TEST_F(GuidelineView, AGridWithoutAreaOrAZoomOf0IsRefusedAndTheGridStays)
{
    m_view->CalcGuideGrid(10, 20, 300, 200);
    const std::vector<double> before = Lines();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // One case for each way a rectangle can lack an area: no width, no height, a negative width,
    // and bounds that are not finite.
    const double refused[][4] = {{0, 0, 0, 200},     {0, 0, 300, 0},   {0, 0, -300, 200},
                                 {nan, 0, 300, 200}, {0, 0, inf, 200}, {0, 0, 300, nan}};
    for (const auto& r : refused) {
        m_view->CalcGuideGrid(r[0], r[1], r[2], r[3]);
        EXPECT_EQ(Lines(), before) << r[0] << " " << r[1] << " " << r[2] << " " << r[3];
    }
    // The rectangle itself is good here, so only the zoom can be the reason for refusing it. The
    // scale stays at the 1.0 of the last accepted grid.
    m_hub->SetZoom(0, false, false, false, 0);
    m_view->CalcGuideGrid(0, 0, 600, 400);
    EXPECT_EQ(Lines(), before) << "zoom 0";
    EXPECT_DOUBLE_EQ(m_view->GetZoomScale(), 1.0);

    // Before any grid a drag has no length to take a fraction of.
    auto fresh = RefHolder<KVTCtrlGuidelineView>::Adopt(new KVTCtrlGuidelineView());
    // Until a first grid is calculated the scale reads 100, not 1.
    EXPECT_DOUBLE_EQ(fresh->GetZoomScale(), 100.0);
    fresh->HitTest(0, 0);
    EXPECT_EQ(fresh->GetDragState(), KVTCtrlGuidelineView::kDragBoth);
    fresh->DragGuideline(1, 1);
    EXPECT_DOUBLE_EQ(fresh->GetVerticalRatio(), 0.5);
    EXPECT_DOUBLE_EQ(fresh->GetHorizontalRatio(), 0.5);
}

TEST_F(GuidelineView, ALineIsHeldFromFiveUnitsAwayNotFurther)
{
    // The cross at (150, 100) in the grid (0, 0, 300, 200).
    m_view->CalcGuideGrid(0, 0, 300, 200);
    struct Case {
        double x, y;
        std::uint32_t state;
    };
    // The reach of 5 includes its end: x = 155 still holds the vertical line at 150, 155.01 does
    // not. Each line is judged by its own axis, so (145, 40) holds the vertical one although the
    // horizontal is 60 away.
    const Case cases[] = {
        {150, 100, KVTCtrlGuidelineView::kDragBoth},       {155, 105, KVTCtrlGuidelineView::kDragBoth},
        {145, 40, KVTCtrlGuidelineView::kDragVertical},    {155.01, 40, KVTCtrlGuidelineView::kDragNone},
        {20, 95, KVTCtrlGuidelineView::kDragHorizontal},   {20, 94.99, KVTCtrlGuidelineView::kDragNone},
        {144.99, 105.01, KVTCtrlGuidelineView::kDragNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_view->GetHitState(c.x, c.y), c.state) << c.x << ", " << c.y;
        EXPECT_EQ(m_view->GetDragState(), KVTCtrlGuidelineView::kDragNone) << "asking holds nothing";
    }
    // HitTest replaces what was held before, so a miss that follows a hit lets the line go.
    for (const Case& c : cases) {
        m_view->HitTest(c.x, c.y);
        EXPECT_EQ(m_view->GetDragState(), c.state) << c.x << ", " << c.y;
    }
    m_view->ClearDragState();
    EXPECT_EQ(m_view->GetDragState(), KVTCtrlGuidelineView::kDragNone);
}

TEST_F(GuidelineView, ADragMovesOnlyTheHeldLinesAndNeverOffTheGrid)
{
    m_view->CalcGuideGrid(0, 0, 300, 200);
    m_view->HitTest(150, 30);  // the vertical line
    // 30 of 300 units is 0.1, so the ratio goes from 0.5 to 0.6 and the line to 0.6 * 300 = 180.
    m_view->DragGuideline(30, 50);
    EXPECT_DOUBLE_EQ(m_view->GetVerticalRatio(), 0.6);
    EXPECT_DOUBLE_EQ(m_view->GetHorizontalRatio(), 0.5) << "not held";
    EXPECT_DOUBLE_EQ(m_view->GetVerticalLineOffset(), 180);

    m_view->HitTest(40, 100);  // the horizontal line
    m_view->DragGuideline(0, 40);
    EXPECT_DOUBLE_EQ(m_view->GetHorizontalRatio(), 0.3) << "a move up brings it nearer the top edge";
    // The line is 0.3 * 200 = 60 units below the top. A move of 60.5 is dropped whole, not cut
    // down to the edge, while exactly 60 is accepted.
    m_view->DragGuideline(0, 60.5);
    EXPECT_DOUBLE_EQ(m_view->GetHorizontalRatio(), 0.3) << "beyond the top edge: stays";
    m_view->DragGuideline(0, 60);
    EXPECT_DOUBLE_EQ(m_view->GetHorizontalRatio(), 0.0) << "onto the edge";
    m_view->DragGuideline(0, -200.5);
    EXPECT_DOUBLE_EQ(m_view->GetHorizontalRatio(), 0.0) << "beyond the bottom edge: stays";
    m_view->DragGuideline(0, -200);
    EXPECT_DOUBLE_EQ(m_view->GetHorizontalRatio(), 1.0);

    // The lines now cross at (180, 200). Each axis is accepted or refused by itself: the
    // horizontal line still moves by 10 / 200 to 0.95.
    m_view->HitTest(180, 200);  // both
    m_view->DragGuideline(-500, 10);
    EXPECT_DOUBLE_EQ(m_view->GetVerticalRatio(), 0.6) << "off the left edge: stays";
    EXPECT_DOUBLE_EQ(m_view->GetHorizontalRatio(), 0.95);
    m_view->ResetGuidelinePos();
    EXPECT_DOUBLE_EQ(m_view->GetVerticalLineOffset(), 150);
    EXPECT_DOUBLE_EQ(m_view->GetHorizontalLineOffset(), 100) << "back at the centre";
}

TEST_F(GuidelineView, ItWatchesTheFrameGuideAndPictureSizesOnlyWhileShown)
{
    PropKeyList watched;
    m_view->CollectMonitorProperties(watched);
    EXPECT_TRUE(watched.empty());
    m_view->SetShowCtrl(true);
    // The same list is passed again, so the five names below, in this order, come from the shown
    // view alone.
    m_view->CollectMonitorProperties(watched);
    std::vector<std::string> names;
    for (const PropKeyRecord& record : watched)
        names.push_back(record.name);
    EXPECT_EQ(names, (std::vector<std::string>{"FrameGuideMode", "FrameGuideGridInfo", "CropAreaFrameInfo",
                                               "LiveViewImageSize", "ImageSize"}));
    m_view->SetAuxScale(2, 3);
    double a = 0, b = 0;
    m_view->GetAuxScale(&a, &b);
    EXPECT_EQ(a + b, 5) << "kept for the host";
}
