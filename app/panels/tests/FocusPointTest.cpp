// The live-view hub's focus point under a view position, on the real session connected to camsim with model
// tables of the test's own: the grid laid over the picture at each zoom and zoom position, the limits, the focus
// frame, and what the pick does without its collaborators.
#include <limits>

#include "PanelFixture.h"
#include "TestProfile.h"
#include "panels/focus/KVTCtrlAFArea.h"
#include "panels/focus/KVTCtrlFocusSetting.h"
#include "panels/liveview/KVTCtrlLiveview.h"

using namespace panelstest;

namespace {

constexpr int kFocusAreaSizeLimitBit = 9;
constexpr std::uint16_t kImageSize = 0x5003, kNumberFocusPoint = 0xD025;
constexpr long kSinglePoint = 0x8001, kLargeGrid = 2;
constexpr std::int64_t kNoPoint = std::numeric_limits<std::int64_t>::min();

std::vector<std::pair<const char*, long>> PointGrid(long x, long y)
{
    return {{"AFAREA_POINT_X", x}, {"AFAREA_RANGE_MAX_X", 0}, {"AFAREA_RANGE_MIN_X", 0},
            {"AFAREA_POINT_Y", y}, {"AFAREA_RANGE_MAX_Y", 0}, {"AFAREA_RANGE_MIN_Y", 0}};
}

class FocusPoint : public PanelFixture {
protected:
    // A Q-M2 on the large grid at single point, the hub's grid area 600 x 400 at the view's origin, a grid of
    // 13 x 9 points.
    void Connect(std::initializer_list<int> bits, const std::function<void(TestProfile&)>& rows = {})
    {
        m_camera = &Connected("Q-M2");
        ASSERT_TRUE(m_camera->setProperty(kNumberFocusPoint, kLargeGrid));
        ASSERT_TRUE(m_camera->setProperty(kImageSize, 1));
        m_hub = RefHolder<KVTCtrlLiveview>::Adopt(new KVTCtrlLiveview());
        m_focus = RefHolder<KVTCtrlFocusSetting>::Adopt(new KVTCtrlFocusSetting());
        m_afArea = RefHolder<KVTCtrlAFArea>::Adopt(new KVTCtrlAFArea());
        Refresh();
        const long firstSize = m_focus->GetFocusSizeValue(kSinglePoint, 1);
        auto* profile = new TestProfile(bits);
        std::vector<CapabilityRow> sizes;
        for (long code = 1; code <= 9; ++code)
            sizes.push_back(ProfileRow({code}, {}));
        profile->rows("ImageSize", sizes);
        profile->rows("AFAreaPoint", {ProfileRow({kLargeGrid, kSinglePoint, 4, 3, firstSize}, PointGrid(13, 9))});
        // The zoomed area's range at each zoom, so that a zoom position is kept.
        profile->rows("ZoomAFAreaRange", {ProfileRow({1, 100}, {{"AFAREA_RANGE_X", 13}, {"AFAREA_RANGE_Y", 9}}),
                                          ProfileRow({1, 200}, {{"AFAREA_RANGE_X", 13}, {"AFAREA_RANGE_Y", 9}})});
        if (rows)
            rows(*profile);
        CKVCameraTestAccess::replaceProfile(Session(), profile);
        Session().m_afNumberFocusPoint = kLargeGrid;
        Session().m_afMode = kSinglePoint;
        m_hub->SetGridArea(0, 0, 600, 400);
    }
    void Refresh()
    {
        m_focus->SetShowCtrl(true);
        SessionRound({m_hub.get(), m_focus.get()}, {m_focus.get()});
    }
    void TearDown() override
    {
        m_afArea.reset();
        m_focus.reset();
        m_hub.reset();
        PanelFixture::TearDown();
    }
    // The point under (x, y), both axes preset to no point.
    std::pair<std::int64_t, std::int64_t> Pick(float x, float y, bool separateAxes = false)
    {
        FocusAreaRecord area{{kNoPoint, kNoPoint, 0}};
        m_hub->HitTestFocusPoint(&area, false, separateAxes, y, x);
        return {area.value[0], area.value[1]};
    }

    camsim::Simulator* m_camera = nullptr;
    RefHolder<KVTCtrlLiveview> m_hub;
    RefHolder<KVTCtrlFocusSetting> m_focus;
    RefHolder<KVTCtrlAFArea> m_afArea;
};

using Point = std::pair<std::int64_t, std::int64_t>;

}  // namespace

TEST_F(FocusPoint, AViewPositionGivesThePointOfTheGridAtEachZoomAndPosition)
{
    Connect({});
    // Without a grid override and without the camera's zoomed grid shown, the grid has no cells.
    EXPECT_EQ(Pick(300, 200), Point(kNoPoint, kNoPoint));
    m_hub->SetFocusGridColumns(13);
    m_hub->SetFocusGridRows(9);

    struct Case {
        int zoom, posX, limitX;
        float x, y;
        Point expect;
    };
    const Case cases[] = {
        {100, 0, 0, 300, 200, {0, 0}},    {100, 0, 0, 10, 10, {-6, -4}},
        {100, 0, 0, 599, 399, {6, 4}},    {100, 0, 0, 600.5f, 200, {kNoPoint, kNoPoint}},
        {200, 2, 0, 300, 200, {2, 0}},    {200, 2, 0, 300 + 92.4f, 200, {3, 0}},
        {200, 5, 10, 300, 200, {5, 0}},   {200, 6, 10, 300, 200, {4, 0}},
        {200, -6, 10, 300, 200, {-4, 0}}, {200, -6, 0, 300, 200, {-6, 0}},
    };
    for (const Case& c : cases) {
        m_hub->SetZoom(c.zoom, false, false, true, 0);
        m_hub->SetZoomPosition(c.posX, 0);
        m_hub->SetZoomPosLimit(c.limitX, 0);
        ASSERT_EQ(m_hub->GetZoomPosX(), c.posX);
        EXPECT_EQ(Pick(c.x, c.y), c.expect)
            << "zoom " << c.zoom << " at " << c.posX << " limit " << c.limitX << ": " << c.x << ", " << c.y;
    }
    m_hub->SetZoom(100, false, false, true, 0);
    m_hub->SetZoomPosition(0, 0);
    m_hub->SetZoomPosLimit(0, 0);
    // Each axis on its own: above the grid the row keeps its preset value.
    EXPECT_EQ(Pick(10, -5, true), Point(-6, kNoPoint));
    EXPECT_EQ(Pick(10, -5, false), Point(kNoPoint, kNoPoint));

    // The size is written even when the picture's image size cannot be read; the point is not.
    Session().m_afFocusArea = {{0, 0, 4}};
    m_camera->failPropertyRead(kImageSize, 0x2019, 100);
    Session().ClearCameraConditionCache();
    FocusAreaRecord area{{kNoPoint, kNoPoint, 0}};
    EXPECT_FALSE(m_hub->LocateFocusPoint(&area, false, false, false, 200, 300));
    EXPECT_EQ(area.value[2], 4);
    EXPECT_EQ(area.value[0], kNoPoint);
    m_camera->failPropertyRead(kImageSize, 0x2019, 0);
}

TEST_F(FocusPoint, TheFrameFollowsTheSizeLimitAtTheEdgesAndIsRefusedWithoutTheFocusPanel)
{
    Connect({kFocusAreaSizeLimitBit}, [](TestProfile& p) {
        p.rows("FocusAreaSizeLimit", {ProfileRow({kLargeGrid, kSinglePoint}, {{"FOCUS_AREA_SIZE_LIMIT_MAX_X", 6},
                                                                              {"FOCUS_AREA_SIZE_LIMIT_MIN_X", 0},
                                                                              {"FOCUS_AREA_SIZE_LIMIT_MAX_Y", 0},
                                                                              {"FOCUS_AREA_SIZE_LIMIT_MIN_Y", 0},
                                                                              {"FOCUS_AREA_SIZE_LIMIT_SIZE", 3}})});
        p.rows("FocusSizeSingle", {ProfileRow({3}, {{"FOCUSSIZE_SCALE_W", 100}, {"FOCUSSIZE_SCALE_H", 100}}),
                                   ProfileRow({5}, {{"FOCUSSIZE_SCALE_W", 200}, {"FOCUSSIZE_SCALE_H", 200}})});
    });
    m_hub->SetFocusGridColumns(13);
    m_hub->SetFocusGridRows(9);
    const float cellW = 600.0f / 13, cellH = 400.0f / 9;
    float x = 0, y = 0, w = 0, h = 0;

    // No frame unit yet: a frame without size at the hit cell's centre.
    Session().m_afFocusArea = {{0, 0, 5}};
    FocusAreaRecord area{{kNoPoint, kNoPoint, 0}};
    ASSERT_TRUE(m_hub->LocateFocusPoint(&area, false, false, false, 200, 300));
    m_hub->GetFocusFrame(&x, &y, &w, &h);
    EXPECT_FLOAT_EQ(w, 0);
    EXPECT_FLOAT_EQ(x, 300);
    EXPECT_FLOAT_EQ(y, 200);

    // The fixed size is the next to last single-point candidate.
    const long count = m_focus->GetFocusSizeCount(kSinglePoint);
    FocusAreaRecord fixedArea{{kNoPoint, kNoPoint, 0}};
    ASSERT_TRUE(m_hub->LocateFocusPoint(&fixedArea, false, false, true, 200, 300));
    EXPECT_EQ(fixedArea.value[2], m_focus->GetFocusSizeValue(kSinglePoint, count - 1));

    m_hub->SetFocusFrameUnit(100);
    // At the limited right edge a size 5 is cut to 3 and remembered.
    area = {{kNoPoint, kNoPoint, 0}};
    ASSERT_TRUE(m_hub->LocateFocusPoint(&area, false, false, false, 200, 599));
    EXPECT_EQ(Point(area.value[0], area.value[2]), Point(6, 3));
    EXPECT_EQ(Session().m_focusSizeBeforeLimit, 5);
    m_hub->GetFocusFrame(&x, &y, &w, &h);
    EXPECT_FLOAT_EQ(w, 10);
    EXPECT_FLOAT_EQ(x + w / 2, 12 * cellW + cellW / 2);
    EXPECT_FLOAT_EQ(y + h / 2, 4 * cellH + cellH / 2);
    // Off the edge, with the session now at 3, the size grows back.
    Session().m_afFocusArea = {{6, 0, 3}};
    area = {{kNoPoint, kNoPoint, 0}};
    ASSERT_TRUE(m_hub->LocateFocusPoint(&area, false, false, false, 200, 599 - cellW));
    EXPECT_EQ(Point(area.value[0], area.value[2]), Point(5, 5));
    m_hub->GetFocusFrame(&x, &y, &w, &h);
    EXPECT_FLOAT_EQ(w, 20);

    // Without the focus-setting panel the pick is refused and nothing is written.
    m_focus.reset();
    area = {{kNoPoint, kNoPoint, 7}};
    EXPECT_FALSE(m_hub->HitTestFocusPoint(&area, false, false, 200, 300));
    EXPECT_FALSE(m_hub->LocateFocusPoint(&area, false, false, false, 200, 300));
    EXPECT_EQ(area.value[2], 7);
    EXPECT_EQ(area.value[0], kNoPoint);
}
