// The AF-area panel against model tables of the test's own on the real session connected to camsim: the picture's
// aspect, the cell table, the focus frames with their size limits, the zone and AF-point clamps and the focus-area
// write.
#include <cmath>

#include "PanelFixture.h"
#include "TestProfile.h"
#include "camsim/VendorCodes.h"
#include "panels/controller/KVTCtrlCamera.h"
#include "panels/focus/KVTCtrlAFArea.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "ptp/Codes.h"

using namespace panelstest;

namespace {

constexpr int kFocusAreaSizeLimitBit = 9, kCustomWBBit = 14, kFocusAreaCustomBit = 74;
constexpr std::uint16_t kImageSize = 0x5003, kNumberFocusPoint = 0xD025;
constexpr long kSinglePoint = 0x8001, kZone = 0x8002;
// The AF-setting slot this model's focus-area writes go to.
constexpr std::uint32_t kAreaSlot = 1;

// The geometry rows answer for the keys a request reads, all of them: a row lacking the last is no answer.
std::vector<std::pair<const char*, long>> SingleScale(long perMille)
{
    return {{"FOCUSSIZE_SCALE_W", perMille}, {"FOCUSSIZE_SCALE_H", perMille}};
}
std::vector<std::pair<const char*, long>> ZoneScale(long w, long h)
{
    return {{"FOCUSSIZE_SCALE_W", w}, {"FOCUSSIZE_SCALE_H", h}, {"FOCUSSIZE_H", 5}, {"FOCUSSIZE_V", 3}};
}
// Each axis takes its maximum before its minimum. A caller that gives the points alone leaves the
// ranges at 0.
std::vector<std::pair<const char*, long>> PointGrid(long x, long y, long maxX = 0, long minX = 0, long maxY = 0,
                                                    long minY = 0)
{
    return {{"AFAREA_POINT_X", x}, {"AFAREA_RANGE_MAX_X", maxX}, {"AFAREA_RANGE_MIN_X", minX},
            {"AFAREA_POINT_Y", y}, {"AFAREA_RANGE_MAX_Y", maxY}, {"AFAREA_RANGE_MIN_Y", minY}};
}

class AspectProfile : public TestProfile {
public:
    // Sets m_aspectParam after the base is built, because the TestProfile constructor used here
    // does not take it.
    AspectProfile(std::initializer_list<int> bits, std::int64_t aspectParam, std::int64_t common = 0)
        : TestProfile(bits, common)
    {
        m_aspectParam = aspectParam;
    }
};

class AFArea : public PanelFixture {
protected:
    // A Q-M2 on the small grid with the test's profile; the panel watches what it shows.
    void Connect(std::initializer_list<int> bits, const std::function<void(TestProfile&)>& rows,
                 std::int64_t aspectParam = 1, std::int64_t common = 0)
    {
        // A second Connect() in the same test keeps the camera, hub and panel and replaces the
        // profile, so one test can compare two models.
        if (!m_camera) {
            m_camera = &Connected("Q-M2");
            ASSERT_TRUE(m_camera->setProperty(kNumberFocusPoint, 1));
        }
        auto* profile = new AspectProfile(bits, aspectParam, common);
        std::vector<CapabilityRow> sizes;
        for (long code = 0; code <= 22; ++code)
            sizes.push_back(ProfileRow({code}, {}));
        profile->rows("ImageSize", sizes);
        rows(*profile);
        CKVCameraTestAccess::replaceProfile(Session(), profile);
        if (!m_hub)
            m_hub = RefHolder<KVTCtrlLiveview>::Adopt(new KVTCtrlLiveview());
        if (!m_panel) {
            m_panel = RefHolder<KVTCtrlAFArea>::Adopt(new KVTCtrlAFArea());
            m_panel->SetCallback(&Codes, &m_codes);
            m_panel->SetShowCtrl(true);
        }
        Refresh();
    }
    // The camera's settings read again, and 101 to the panel.
    void Refresh() { SessionRound({m_hub.get(), m_panel.get()}, {m_panel.get()}); }
    void TearDown() override
    {
        // The panel goes first because its callback context is m_codes. Members are destroyed in
        // reverse order, so without this the vector would be gone before the panel's holder.
        m_panel.reset();
        m_hub.reset();
        PanelFixture::TearDown();
    }
    static long Codes(long code, void* context, long, long)
    {
        static_cast<std::vector<long>*>(context)->push_back(code);
        return 0;
    }
    // The AF mode in use and in the slot this model reads.
    void SetAFMode(long mode)
    {
        ASSERT_TRUE(m_camera->setPropertyText(camsim::prop::AFMode, std::to_string(mode), 0));
        ASSERT_TRUE(m_camera->setPropertyText(camsim::prop::AFMode, std::to_string(mode), kAreaSlot));
        Refresh();
    }
    std::vector<std::pair<long, long>> Positions()
    {
        std::vector<std::pair<long, long>> positions;
        for (std::int32_t i = 0; i < m_panel->GetCellCount(); ++i)
            positions.emplace_back(m_panel->GetCell(i)->col, m_panel->GetCell(i)->row);
        return positions;
    }

    camsim::Simulator* m_camera = nullptr;
    RefHolder<KVTCtrlLiveview> m_hub;
    RefHolder<KVTCtrlAFArea> m_panel;
    std::vector<long> m_codes;
};

}  // namespace

TEST_F(AFArea, AspectFollowsTheImageSizeAndIsFourToThreeOnTheCommonProfile)
{
    Connect({}, [](TestProfile&) {});
    struct Case {
        long imageSize;
        float w, h;
    };
    // Size 1 gives 3:2 and size 14 gives 4:3. Sizes 0 and 22, the two ends of the range Connect()
    // fills with rows, both give 16:9.
    const Case cases[] = {{1, 3, 2},  {5, 16, 9}, {9, 1, 1},  {14, 4, 3}, {11, 65, 24},
                          {20, 5, 4}, {13, 7, 6}, {0, 16, 9}, {22, 16, 9}};
    for (const Case& c : cases) {
        ASSERT_TRUE(m_camera->setProperty(kImageSize, c.imageSize)) << c.imageSize;
        Refresh();
        float w = 0, h = 0;
        m_panel->GetAspectRatio(&w, &h);
        EXPECT_EQ(w, c.w) << c.imageSize;
        EXPECT_EQ(h, c.h) << c.imageSize;
    }
    // An image size the camera does not answer leaves the outputs alone.
    m_camera->failPropertyRead(kImageSize, ptp::rc::DeviceBusy, 100);
    // Cleared so that the size read in the last case cannot answer in place of the failing read.
    Session().ClearCameraConditionCache();
    Refresh();
    // -1 is no possible ratio, so finding it again shows that the outputs were not written at all.
    float w = -1, h = -1;
    m_panel->GetAspectRatio(&w, &h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    m_camera->failPropertyRead(kImageSize, ptp::rc::DeviceBusy, 0);

    Connect(
        {}, [](TestProfile&) {}, 1, 1);
    // The same size 1 gave 3:2 above; with the common profile it gives 4:3.
    ASSERT_TRUE(m_camera->setProperty(kImageSize, 1));
    Refresh();
    m_panel->GetAspectRatio(&w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
}

TEST_F(AFArea, CellsAreLaidRowAfterRowAroundTheCentreAndRefusedOutsideOneToNinetyNine)
{
    Connect({}, [](TestProfile&) {});
    // Five columns over 500 and three rows over 300 make cells of 100 x 100 starting at (10, 20),
    // so the first centre is (60, 70). Columns run from -2 to 2 and rows from -1 to 1: index 4
    // ends the first row and index 14 is the last cell.
    m_panel->BuildFocusCells(5, 3, 13, 7, 10, 20, 500, 300);
    const std::vector<std::pair<long, long>> five = Positions();
    ASSERT_EQ(five.size(), 15u);
    EXPECT_EQ(five.front(), std::make_pair(-2L, -1L));
    EXPECT_EQ(five[4], std::make_pair(2L, -1L));
    EXPECT_EQ(five.back(), std::make_pair(2L, 1L));
    const FocusCell& first = *m_panel->GetCell(0);
    EXPECT_FLOAT_EQ(first.left, 10);
    EXPECT_FLOAT_EQ(first.top, 20);
    EXPECT_FLOAT_EQ(first.centreX, 60);
    EXPECT_FLOAT_EQ(first.centreY, 70);
    EXPECT_EQ(first.areaX, 0) << "no custom white balance";

    // The hit tests are half open: a cell's right and bottom edges belong to the next one.
    long col = 9, row = 9;
    // The first cell spans 10 to 110 and 20 to 120. The point (110, 120) is on both of its far
    // edges and so falls to column -1, row 0, while (109.999, 119.999) is still cell 0. At 510 the
    // grid has ended and there is no next cell.
    m_panel->FindCellAt(&col, &row, 110, 120);
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(-1L, 0L));
    EXPECT_EQ(m_panel->FindCellIndexAt(109.999, 119.999), 0);
    EXPECT_EQ(m_panel->FindCellIndexAt(510, 100), -1);
    col = row = 9;
    m_panel->FindCellAt(&col, &row, 510, 100);
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(9L, 9L)) << "no cell holds it: nothing written";
    // Row 1 is the third row and column 2 the fifth column: 2 * 5 + 4 = 14.
    EXPECT_EQ(m_panel->FindCellIndex(2, 1), 14);
    EXPECT_EQ(m_panel->FindCellIndex(3, 0), -1);

    // An even count has no middle column, so the extra one lies on the negative side: four columns
    // run from -2 to 1.
    m_panel->BuildFocusCells(4, 1, 13, 7, 0, 0, 400, 100);
    EXPECT_EQ(Positions(), (std::vector<std::pair<long, long>>{{-2, 0}, {-1, 0}, {0, 0}, {1, 0}}));

    for (const auto& [cols, rows] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{100, 1}, std::pair{1, -5}}) {
        // A refused size leaves an empty table, not the 4 x 1 one built before. With no cells
        // FindCellAt() writes (-1, -1), unlike a miss in a filled table, which writes nothing.
        m_panel->BuildFocusCells(cols, rows, 13, 7, 0, 0, 400, 100);
        EXPECT_EQ(m_panel->GetCellCount(), 0) << cols << " x " << rows;
        col = row = 9;
        m_panel->FindCellAt(&col, &row, 1, 1);
        EXPECT_EQ(std::make_pair(col, row), std::make_pair(-1L, -1L));
        EXPECT_EQ(m_panel->FindFocusCell(0, 0), -1);
    }
}

// The area place needs kCustomWBBit: without it areaX stays 0, as the cell test above expects.
TEST_F(AFArea, CustomWhiteBalanceCellsCarryTheCameraAreaPlace)
{
    struct Case {
        std::int64_t aspectParam;
        float normHeight;
        std::int32_t areaY, normCentreY;
    };
    // The area space is 6827 units high, or 7680 for the second aspect kind; rows count up from the bottom.
    const Case cases[] = {{1, 53, 2160 + 5 * 358, 619}, {2, 47, 2587 + 5 * 358, 607}};
    for (const Case& c : cases) {
        Connect(
            {kCustomWBBit}, [](TestProfile&) {}, c.aspectParam);
        m_panel->BuildFocusCells(7, 5, 13, 7, 0, 0, 700, 500);
        const FocusCell& first = *m_panel->GetCell(0);
        EXPECT_EQ(first.areaX, 1074 + 2793);
        EXPECT_EQ(first.normCentreX, 404);
        EXPECT_FLOAT_EQ(first.normWidth, 35);
        // A cell is 358 area units high. In the 1024-unit space that is 358 * 1024 / 6827 = 53.7
        // for the first kind and 358 * 1024 / 7680 = 47.7 for the second; the expected 53 and 47
        // drop the fraction.
        EXPECT_FLOAT_EQ(first.normHeight, c.normHeight);
        EXPECT_EQ(first.areaY, c.areaY) << c.aspectParam;
        EXPECT_EQ(first.normCentreY, c.normCentreY);
        EXPECT_EQ(m_panel->GetCell(1)->areaX, first.areaX + 358);
        // With seven columns, index 7 is the first cell of the second row.
        EXPECT_EQ(m_panel->GetCell(7)->areaY, first.areaY - 358) << "the second row lies lower in the camera";
    }
}

TEST_F(AFArea, FocusFrameFromTheSizeScalesWithTheLimitAtTheGridEdges)
{
    Connect({kFocusAreaSizeLimitBit}, [](TestProfile& p) {
        p.rows("FocusSizeSingle",
               {ProfileRow({3}, SingleScale(250)), ProfileRow({5}, SingleScale(500)), ProfileRow({6}, {})});
        p.rows("FocusSizeZone", {ProfileRow({2}, ZoneScale(1500, 900))});
        p.rows("FocusAreaSizeLimit", {ProfileRow({1, kSinglePoint}, {{"FOCUS_AREA_SIZE_LIMIT_MAX_X", 2},
                                                                     {"FOCUS_AREA_SIZE_LIMIT_MIN_X", 0},
                                                                     {"FOCUS_AREA_SIZE_LIMIT_MAX_Y", 0},
                                                                     {"FOCUS_AREA_SIZE_LIMIT_MIN_Y", -1},
                                                                     {"FOCUS_AREA_SIZE_LIMIT_SIZE", 3}})});
    });
    // A frame's side is the row's per-mille value of this scale: 500 gives 50 and 250 gives 25.
    m_panel->SetFrameScale(100);
    m_panel->BuildFocusCells(5, 3, 13, 7, 0, 0, 500, 300);
    // Both are set straight on the session to match the row key {1, kSinglePoint} of the size
    // limit, with no round to the camera.
    Session().m_afNumberFocusPoint = 1;
    Session().m_afMode = kSinglePoint;
    struct Case {
        long col, row, size;
        float side;  // the frame's width and height; centred in the cell
        const char* what;
    };
    // A limit acts where the position reaches a bound other than zero: column 2 meets the maximum
    // 2, so size 5 is drawn as size 3 and its side falls from 50 to 25. Column -2 has a minimum of
    // 0 and keeps 50.
    const Case cases[] = {
        {0, 0, 5, 50, "inside: the size's own scale"},
        {2, 0, 5, 25, "on the limited right edge: the limit's size"},
        {-2, 0, 5, 50, "a zero minimum limits nothing"},
        {1, -1, 5, 25, "on the limited top edge"},
        {2, 0, 3, 25, "already within the limit"},
        {0, 0, 6, 0, "a row without the scale key: no scale"},
        {0, 0, 9, 0, "no row: no scale"},
    };
    for (const Case& c : cases) {
        m_panel->SetAFPoint(c.col, c.row, c.size);
        const FocusFrame& frame = *m_panel->GetFocusFrame();
        const FocusCell& cell = *m_panel->GetCell(m_panel->FindCellIndex(c.col, c.row));
        EXPECT_FLOAT_EQ(frame.width, c.side) << c.what;
        EXPECT_FLOAT_EQ(frame.height, c.side) << c.what;
        // Holds for a width of 0 too: a frame without a scale is still placed on the centre of its
        // cell.
        EXPECT_FLOAT_EQ(frame.left + frame.width / 2, cell.centreX) << c.what;
        EXPECT_FLOAT_EQ(frame.top + frame.height / 2, cell.centreY) << c.what;
    }
    // A position outside the table leaves the frame as it was.
    m_panel->SetAFPoint(0, 0, 5);
    // Column 7 is outside the five columns. The call before it gave a side of 50, so the 0 below
    // comes from this call clearing the size.
    m_panel->SetAFPoint(7, 0, 5);
    EXPECT_FLOAT_EQ(m_panel->GetFocusFrame()->width, 0) << "cleared by the new point, never recomputed";

    // Zone AF: the zone's two scales, centred on the cell, of the session's focus size.
    Session().m_afMode = kZone;
    // The third number, 2, picks the zone row. The 99 passed below has no row, so a frame of the
    // right size shows that the session's number was used.
    Session().m_afFocusArea = {{0, 0, 2}};
    m_panel->SetAFPoint(1, 1, 99);
    const FocusFrame& zone = *m_panel->GetFocusFrame();
    // 1500 and 900 per mille of 100 give 150 x 90. Cell (1, 1) has its centre at (350, 250), hence
    // the offsets of 75 and 45.
    EXPECT_FLOAT_EQ(zone.width, 150);
    EXPECT_FLOAT_EQ(zone.height, 90);
    EXPECT_FLOAT_EQ(zone.left, 350 - 75);
    EXPECT_FLOAT_EQ(zone.top, 250 - 45);
}

TEST_F(AFArea, ZoneCellsAndCentresAreKeptInsideTheGrid)
{
    Connect({}, [](TestProfile& p) {
        p.rows("AFAreaPoint", {ProfileRow({1, kSinglePoint, 4, 3, 1}, PointGrid(13, 7))});
    });
    int pointsX = 0, pointsY = 0;
    m_hub->GetAFAreaPoint(&pointsX, &pointsY);
    ASSERT_EQ(pointsX, 13);
    m_panel->BuildFocusCells(13, 7, 13, 7, 0, 0, 1300, 700);
    SetAFMode(kZone);
    struct Case {
        long code, col, row, expectCol, expectRow;
    };
    // 5 x 3, 5 x 5, 7 x 7 and 3 x 3 zones on 13 x 7 points.
    const Case cases[] = {{2, 6, 3, 4, 2}, {3, -6, 3, -4, 1}, {20, 6, -3, 3, 0}, {1, 6, 3, 5, 2}, {2, 1, -1, 1, -1}};
    for (const Case& c : cases) {
        Session().m_afFocusArea = {{0, 0, c.code}};
        // A zone has to fit whole. Thirteen columns reach 6 and seven rows reach 3, so the centre
        // of a 5 x 3 zone stops at 6 - 2 = 4 and 3 - 1 = 2. The last case already fits and comes
        // back unchanged.
        EXPECT_EQ(m_panel->FindFocusCell(c.col, c.row), m_panel->FindCellIndex(c.expectCol, c.expectRow)) << c.code;
    }
    SetAFMode(kSinglePoint);
    EXPECT_EQ(m_panel->FindFocusCell(6, 3), m_panel->FindCellIndex(6, 3)) << "single point: no clamp";

    // Zone centres on a model without custom zones, by the picture's aspect.
    struct Centre {
        long imageSize, code, x, y, expectX, expectY;
    };
    // The limits move with the picture: code 20 stops at column 1 for image size 3 but at column
    // -3 for image size 1. Code 2 is not clamped here, so (9, 9) comes back as it went in.
    const Centre centres[] = {
        {3, 20, 5, 2, 1, 0}, {1, 20, -5, 2, -3, 0}, {3, 19, 5, 5, 2, 1}, {1, 19, -5, -5, -4, -1}, {1, 2, 9, 9, 9, 9}};
    for (const Centre& c : centres) {
        ASSERT_TRUE(m_camera->setProperty(kImageSize, c.imageSize));
        Refresh();
        long x = c.x, y = c.y;
        m_panel->ClampZoneCenter(&x, &y, c.code);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.expectX, c.expectY)) << c.imageSize << "/" << c.code;
    }

    // The maximum stands before the minimum on each axis, so x has a maximum of -2 below its
    // minimum of 2. x = 7 passes the minimum and is lowered to -2; y = -7 is raised to -1, which
    // is under the maximum of 1.
    LiveViewAFAreaRange inverted{-2, 2, 1, -1};
    long x = 7, y = -7;
    m_panel->ClampAFAreaPoint(&x, &y, 1, inverted);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(-2L, -1L)) << "raised to the minimum, then lowered to the maximum";
}

TEST_F(AFArea, ZoneCentresOnCustomZoneModelsFollowTheRangeTables)
{
    Connect({kFocusAreaCustomBit}, [](TestProfile& p) {
        p.rows("AFAreaPoint", {ProfileRow({1, kZone, 3, 2, 2}, PointGrid(13, 7, 4, -4, 2, -2)),
                               ProfileRow({1, kZone, 3, 2, 3}, {{"AFAREA_RANGE_MAX_X", 4}})});
    });
    // Image size 1 is a 3:2 picture, matching the 3, 2 in the row keys; the last key is the zone
    // code given to ClampZoneCenter().
    ASSERT_TRUE(m_camera->setProperty(kImageSize, 1));
    Refresh();
    long x = 9, y = -9;
    m_panel->ClampZoneCenter(&x, &y, 2);
    // The row for code 2 allows columns -4 to 4 and rows -2 to 2, so 9 is lowered to 4 and -9 is
    // raised to -2.
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(4L, -2L));
    x = 9;
    y = -9;
    m_panel->ClampZoneCenter(&x, &y, 3);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(9L, -9L)) << "a row lacking range keys clamps nothing";
    LiveViewAFAreaRange range;
    EXPECT_FALSE(m_panel->GetFocusAreaBounds(30, 3, 2, &range)) << "no custom size read";
}

TEST_F(AFArea, FocusAreaWriteReachesTheCameraBetweenItsTwoCodes)
{
    Connect({}, [](TestProfile&) {});
    // Drops codes sent while connecting, so that the comparison below sees those of the write
    // alone.
    m_codes.clear();
    const FocusAreaRecord area{{2, -1, 3}};
    m_panel->SetFocusArea(&area);
    EXPECT_EQ(m_camera->propertyText(camsim::prop::FocusArea, kAreaSlot), "2,-1,3");
    EXPECT_EQ(m_codes, (std::vector<long>{LV_NOTIFY_FOCUS_AREA_CHANGING, LV_NOTIFY_FOCUS_AREA_CHANGED}));
    Refresh();
    FocusAreaRecord read{};
    ASSERT_EQ(m_panel->GetFocusArea(&read), 0);
    EXPECT_EQ(read.value[0], 2);
    EXPECT_EQ(read.value[1], -1);

    // A write the camera refuses still ends with the second code.
    m_camera->failPropertyWrite(camsim::prop::FocusArea, ptp::rc::InvalidDevicePropValue, 100);
    m_codes.clear();
    const FocusAreaRecord other{{0, 0, 3}};
    m_panel->SetFocusArea(&other);
    // The old text shows that the write was refused. The two codes are the same as for a success,
    // so a listener has to read the area to learn the outcome.
    EXPECT_EQ(m_camera->propertyText(camsim::prop::FocusArea, kAreaSlot), "2,-1,3");
    EXPECT_EQ(m_codes, (std::vector<long>{LV_NOTIFY_FOCUS_AREA_CHANGING, LV_NOTIFY_FOCUS_AREA_CHANGED}));
    m_camera->failPropertyWrite(camsim::prop::FocusArea, ptp::rc::InvalidDevicePropValue, 0);
}

// The custom white-balance frame: the cell whose box holds the camera's custom white-balance point, a square of the
// record's focus size at the scale given, centred in that cell; nothing placed for a point in no cell.
TEST_F(AFArea, TheCustomWhiteBalanceFrameSitsOnTheCellOfTheCamerasPoint)
{
    Connect({kCustomWBBit}, [](TestProfile& p) {
        p.rows("FocusSizeSingle", {ProfileRow({2}, SingleScale(250)), ProfileRow({3}, SingleScale(500))});
    });
    auto controller = RefHolder<KVTCtrlCamera>::Adopt(new KVTCtrlCamera());
    constexpr long kCustom1 = 0x8008;
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::WhiteBalance, kCustom1));
    controller->SetShowCtrl(true);
    SessionRound({controller.get(), m_panel.get()}, {controller.get()});
    ASSERT_EQ(controller->GetWBMode(), kCustom1);
    // 7 x 5 cells of 100 x 100: the first cell's box in the 1024-unit space is centred on (404, 619).
    m_panel->BuildFocusCells(7, 5, 13, 7, 0, 0, 700, 500);

    // Size 3 at scale 100 has a side of 50 and starts at (100 - 50) / 2 = 25; size 2 has 25 and
    // starts at 37.5. The point (410, 630) is 6 and 11 away from the first cell's centre, within
    // half its box of 35 x 53, so it still belongs to that cell.
    const struct {
        std::int64_t x, y, size;
        float scale, left, side;
    } cases[] = {
        {404, 619, 3, 100, 25, 50},
        {404, 619, 2, 100, 37.5f, 25},
        {410, 630, 3, 200, 0, 100},
        {0, 0, 2, 100, 0, 100},  // in no cell: the frame stays where it was
    };
    for (const auto& c : cases) {
        CustomWBModeRecord record{};
        // The record holds x, y and size as 64-bit numbers at byte offsets 0, 8 and 16.
        for (const auto& [word, value] : {std::pair{0, c.x}, {1, c.y}, {2, c.size}})
            std::memcpy(record.bytes + word * sizeof value, &value, sizeof value);
        ASSERT_EQ(controller->SetCustomWBMode(kCustom1, &record), 0);
        // 0 comes back even for the point in no cell, so the result does not tell whether the
        // frame moved.
        EXPECT_EQ(m_panel->SetCustomWBFrame(c.scale), 0);
        const FocusFrame* frame = m_panel->GetCustomWBFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_FLOAT_EQ(frame->width, c.side) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(frame->height, c.side);
        EXPECT_FLOAT_EQ(frame->left, c.left);
        // The left value serves for the top as well, because the first cell is square and starts
        // at (0, 0).
        EXPECT_FLOAT_EQ(frame->top, c.left);
    }
    // A new scale keeps the frame on its cell.
    m_panel->RescaleCustomWBFrame(50);
    // The size of the last placed frame counts, 3, not the 2 of the record that hit no cell: 500
    // per mille of 50 is 25, where size 2 would give 12.5.
    EXPECT_FLOAT_EQ(m_panel->GetCustomWBFrame()->width, 25);
    EXPECT_FLOAT_EQ(m_panel->GetCustomWBFrame()->left, 37.5f);
}
