// The live-view hub's picture, display and zoomed-area geometry against model tables of the test's own, on the
// real session connected to camsim: the answers the hub works out from the rows, and the cases where a row answers
// nothing or something no picture can have.
#include "PanelFixture.h"
#include "TestProfile.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "ptp/Codes.h"

using namespace panelstest;

namespace {

// Each test connects a simulated camera, replaces its capability profile with rows written in the
// test, and checks the hub's answers against numbers worked out by hand. Connect does the setup in
// a fixed order: camera properties, profile rows, hub, then a session round that lets the hub read
// them. After that a test changes a property and calls Refresh, or moves the zoom position, and
// asks the hub again. Codes collects what the hub announces in m_codes, and TearDown stops live
// view before the panels and the session go.
constexpr int kSeamlessBit = 64;
constexpr std::uint16_t kImageSize = 0x5003, kLiveViewSize = 0xD174, kNumberFocusPoint = 0xD025;
constexpr std::uint16_t kFocusArea = 0xD347;

CapabilityRow Row(std::initializer_list<long> selectors, const std::vector<std::pair<const char*, long>>& values)
{
    return ProfileRow(selectors, values);
}

// Takes the frame's width and height, then the left, right, top and bottom belts. Belts(640, 480,
// 80, 80, 0, 0) describes a 640x480 frame whose picture is the middle 480x480.
std::vector<std::pair<const char*, long>> Belts(long w, long h, long l, long r, long t, long b)
{
    return {{"LIVEVIEW_SIZE_H", w}, {"LIVEVIEW_SIZE_V", h}, {"BLACKBELT_LEFT", l},
            {"BLACKBELT_RIGHT", r}, {"BLACKBELT_TOP", t},   {"BLACKBELT_BOTTOM", b}};
}

class LiveViewGeometry : public PanelFixture {
protected:
    // A Q-M2 on the small grid (1), image size 7 and live-view size 1, with the test's profile.
    void Connect(std::initializer_list<int> bits, const std::function<void(TestProfile&)>& rows)
    {
        camsim::Simulator& camera = Connected("Q-M2");
        m_camera = &camera;
        // The properties are set before the hub exists, so the session round at the end already
        // reads image size 7 and live-view size 1, the selectors the tests' rows use.
        ASSERT_TRUE(camera.setProperty(kNumberFocusPoint, 1));
        ASSERT_TRUE(camera.setProperty(kImageSize, 7));
        ASSERT_TRUE(camera.setProperty(kLiveViewSize, 1));
        auto* profile = new TestProfile(bits);
        // The image sizes the profile knows, so that "ImageSize" reads as a code.
        std::vector<CapabilityRow> sizes;
        for (long code = 1; code <= 9; ++code)
            sizes.push_back(Row({code}, {}));
        profile->rows("ImageSize", sizes);
        // A test's own rows go in before the session is given the profile, so the hub never works
        // from a half-filled one.
        rows(*profile);
        CKVCameraTestAccess::replaceProfile(Session(), profile);
        m_hub = RefHolder<KVTCtrlLiveview>::Adopt(new KVTCtrlLiveview());
        m_hub->SetCallback(&Codes, &m_codes);
        // The session reads what the hub watches, as a host has it do.
        SessionRound({m_hub.get()}, {});
    }
    void Refresh() { ReadCameraCondition(); }
    void TearDown() override
    {
        // Live view has to stop while the hub and the connected session still exist; the base
        // class takes the session down last.
        if (m_hub && m_hub->IsLiveViewRunning())
            m_hub->StopLiveView(false, 0, true, 0, 0);
        m_nav.reset();
        m_hub.reset();
        PanelFixture::TearDown();
    }
    // The answer 0 matters: a callback that answers below zero ends the hub's fan-out of that
    // code.
    static long Codes(long code, void* context, long, long)
    {
        static_cast<std::vector<long>*>(context)->push_back(code);
        return 0;
    }

    camsim::Simulator* m_camera = nullptr;
    RefHolder<KVTCtrlLiveview> m_hub;
    RefHolder<KVTCtrlLiveviewNav> m_nav;
    std::vector<long> m_codes;
};

}  // namespace

TEST_F(LiveViewGeometry, PictureGeometryFromTheRowsAndUnknownWhereARowGivesNoFrame)
{
    Connect({}, [](TestProfile& p) {
        p.rows("BlackBeltSize", {Row({7, 1}, Belts(640, 480, 80, 80, 0, 0)), Row({8, 1}, Belts(0, 0, 0, 0, 0, 0))});
        p.rows("ValidateAFArea", {Row({3, 2, 1}, {{"VALIDATE_AFAREA_W", 5000000}, {"VALIDATE_AFAREA_H", 7500000}})});
    });
    float x = 0, y = 0, w = 0, h = 0;
    // The view is 800/640 = 1.25 times the frame, so the 80-pixel left belt becomes x = 100 and
    // the 480-pixel picture becomes 600 wide. There are no belts above or below, so the height is
    // the full 600.
    ASSERT_TRUE(m_hub->GetImageDisplayRect(&x, &y, &w, &h, 800, 600));
    EXPECT_FLOAT_EQ(x, 100);
    EXPECT_FLOAT_EQ(y, 0);
    EXPECT_FLOAT_EQ(w, 600);
    EXPECT_FLOAT_EQ(h, 600);
    double areaW = 0, areaH = 0;
    // The same picture as a share of the view: 480/640 = 0.75 of 800 is 600, and the whole of 600
    // in height.
    ASSERT_TRUE(m_hub->GetImageAreaSize(&areaW, &areaH, false, 800, 600));
    EXPECT_DOUBLE_EQ(areaW, 600);
    EXPECT_DOUBLE_EQ(areaH, 600);
    double frameW = 0, frameH = 0;
    m_hub->GetLiveViewFrameSize(&frameW, &frameH);
    EXPECT_EQ(frameW, 640);

    double fw = 0, fh = 0;
    // The row's values are ten-millionths of the whole: 5000000 gives 0.5 and 7500000 gives 0.75.
    ASSERT_TRUE(m_hub->GetValidateAFArea(3, 2, 1, &fw, &fh));
    EXPECT_DOUBLE_EQ(fw, 0.5);
    EXPECT_DOUBLE_EQ(fh, 0.75);
    EXPECT_FALSE(m_hub->GetValidateAFArea(4, 3, 1, &fw, &fh)) << "no row";

    // A row that gives the frame no size answers "unknown" instead of dividing by it; the ratios stay.
    ASSERT_TRUE(m_camera->setProperty(kImageSize, 8));
    Refresh();
    EXPECT_FALSE(m_hub->GetImageDisplayRect(&x, &y, &w, &h, 800, 600));
    // The -1 shows whether an output was written. With the flag false the call fails but still
    // fills in 0.75 * 800 = 600 from the earlier row; with it true the outputs stay untouched.
    areaW = areaH = -1;
    EXPECT_FALSE(m_hub->GetImageAreaSize(&areaW, &areaH, false, 800, 600));
    EXPECT_DOUBLE_EQ(areaW, 600) << "the last known ratio";
    areaW = -1;
    EXPECT_FALSE(m_hub->GetImageAreaSize(&areaW, &areaH, true, 800, 600));
    EXPECT_EQ(areaW, -1) << "kept outputs";
    // An image size that cannot be read: the hub answers -1 and the frame size is left alone.
    m_camera->failPropertyRead(kImageSize, ptp::rc::DeviceBusy, 100);
    Refresh();
    EXPECT_EQ(m_hub->GetImageSizeCode(), -1);
    frameW = -5;
    m_hub->GetLiveViewFrameSize(&frameW, &frameH);
    EXPECT_EQ(frameW, -5);
    m_camera->failPropertyRead(kImageSize, 0, 0);
}

TEST_F(LiveViewGeometry, LayoutFollowsTheMarkerWhileLiveViewRunsAndTheViewAngleScaleTheDescription)
{
    Connect({}, [](TestProfile& p) {
        p.rows("BlackBeltSize", {Row({7, 1}, Belts(600, 400, 0, 0, 0, 0))});
        p.rows("ViveAngleRatio", {Row({200000000}, {})});
    });
    m_hub->SetZoom(200, false, false, true, 0);
    ASSERT_EQ(m_hub->StartLiveView(0), 0);
    m_hub->SetDisplaySize(600, 400);
    // Zoom 200 shows half of 600x400, which is 300x200. An offset of a quarter puts the left edge
    // at 0.25 * 600 = 150 and leaves 0.25 * 400 = 100 below.
    m_hub->LayoutImage(0.25, 0.25);
    double bottom = 0, left = 0, w = 0, h = 0;
    m_hub->GetVisibleRect(&bottom, &left, &w, &h);
    EXPECT_DOUBLE_EQ(w, 300);
    EXPECT_DOUBLE_EQ(h, 200);
    EXPECT_DOUBLE_EQ(left, 150);
    EXPECT_DOUBLE_EQ(bottom, 100);

    EXPECT_EQ(m_hub->GetViewAngleScale(), 1.0) << "no description yet";
    // The ratio row is only taken up with this code. Its selector 200000000 stands for 200 %, and
    // the scale is the inverse, 100/200 = 0.5.
    m_hub->OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    EXPECT_DOUBLE_EQ(m_hub->GetViewAngleScale(), 0.5) << "a ratio of 200 %";

    m_hub->SetFocusGridColumns(9);
    EXPECT_EQ(m_hub->GetDefaultGridColumns(), 25) << "live view running: the model's default, not the override";
}

TEST_F(LiveViewGeometry, TheZoomPositionIsClampedIntoTheRangeAndStepsAtLeastOneUnitEitherWay)
{
    Connect({}, [](TestProfile& p) {
        p.rows("ZoomAFAreaRange", {Row({7, 100}, {{"AFAREA_RANGE_X", 12}, {"AFAREA_RANGE_Y", 8}})});
    });
    // Without the navigator's camera-zoom display the range is the grid override (unset: the centre only).
    m_hub->SetZoomPositionFromFocusArea(FocusAreaRecord{{9, -3, 1}}, 7);
    EXPECT_EQ(m_hub->GetZoomPosX(), 0);
    // The step answers true even though the position cannot move, so the return value does not
    // tell whether x changed.
    EXPECT_TRUE(m_hub->IncreaseZoomPosX(false));
    EXPECT_EQ(m_hub->GetZoomPosX(), 0) << "an unset grid override leaves x where it is";

    m_nav = RefHolder<KVTCtrlLiveviewNav>::Adopt(new KVTCtrlLiveviewNav());
    m_nav->SetCameraZoomDisplay(true);
    // The row's range of 12 by 8 is halved around the centre, giving -6 to 6 and -4 to 4. The last
    // case needs the clamp to happen in 64 bits: cut to 32 bits first, INT64_MAX would become -1
    // and INT64_MIN would become 0, both inside the range.
    const struct {
        std::int64_t x, y;
        int clampedX, clampedY;
    } clamps[] = {{9, 0, 6, 0}, {-9, 5, -6, 4}, {3, -2, 3, -2}, {INT64_MAX, INT64_MIN, 6, -4}};
    for (const auto& c : clamps) {
        m_hub->SetZoomPositionFromFocusArea(FocusAreaRecord{{c.x, c.y, 1}}, 7);
        EXPECT_EQ(m_hub->GetZoomPosX(), c.clampedX) << c.x;
        EXPECT_EQ(m_hub->GetZoomPosY(), c.clampedY) << c.y;
    }
    EXPECT_GT(std::count(m_codes.begin(), m_codes.end(), long{LV_NOTIFY_ZOOM_POSITION_CHANGED}), 0);

    // A 13-column override steps 0.65 of a unit: the step is still one unit, up and down alike.
    m_nav->SetCameraZoomDisplay(false);
    m_hub->SetFocusGridColumns(13);
    // The last clamp case left the position at 6, -4, so it goes back to the centre before steps
    // are counted.
    m_hub->SetZoomPosition(0, 0);
    ASSERT_EQ(m_hub->GetZoomPosX(), 0);
    EXPECT_TRUE(m_hub->IncreaseZoomPosX(false));
    EXPECT_EQ(m_hub->GetZoomPosX(), 1);
    EXPECT_TRUE(m_hub->DecreaseZoomPosX(false));
    EXPECT_TRUE(m_hub->DecreaseZoomPosX(false));
    EXPECT_EQ(m_hub->GetZoomPosX(), -1);
    // Five of these steps lead from -1 to -6, and the other five must change nothing. Thirteen
    // columns reach (13 - 1) / 2 = 6 either side.
    for (int i = 0; i < 10; ++i)
        m_hub->DecreaseZoomPosX(false);
    EXPECT_EQ(m_hub->GetZoomPosX(), -6) << "held at the range's edge";

    // Larger overrides step the whole units of their share: 31 columns step 1 unit (1.55), 41 step 2 (2.05).
    for (const auto& [columns, step] : std::vector<std::pair<int, int>>{{31, 1}, {41, 2}}) {
        m_hub->SetFocusGridColumns(columns);
        m_hub->SetZoomPosition(0, 0);
        ASSERT_EQ(m_hub->GetZoomPosX(), 0);
        EXPECT_TRUE(m_hub->IncreaseZoomPosX(false));
        EXPECT_EQ(m_hub->GetZoomPosX(), step) << columns;
        EXPECT_TRUE(m_hub->DecreaseZoomPosX(false));
        EXPECT_TRUE(m_hub->DecreaseZoomPosX(false));
        // Two steps down from +step must end at -step, so the share is cut towards zero in both
        // directions. Rounding -1.55 downwards would give 2 units on the way down and 1 on the way
        // up.
        EXPECT_EQ(m_hub->GetZoomPosX(), -step) << columns;
    }
}

TEST_F(LiveViewGeometry, InsideTheCameraZoomAreaAMoveIsTold2AndAFailedFocusAreaWriteIsUndone)
{
    Connect({kSeamlessBit}, [](TestProfile& p) {
        p.rows("ZoomAFAreaRange", {Row({7, 400, 1}, {{"AFAREA_RANGE_X", 8}, {"AFAREA_RANGE_Y", 6}})});
    });
    // The zoom is set before live view starts, so the hub is inside the camera-side zoom from the
    // first moment, as the check below requires.
    m_hub->SetZoom(400, false, false, true, 0);
    ASSERT_EQ(m_hub->StartLiveView(0), 0);
    ASSERT_TRUE(m_hub->IsCameraZoomArea());
    // The range of 8 puts the edges at -4 and 4. The answer is 2 for a real move that ends within
    // them, the edge included (-4 from -3), and 1 for a position outside (5 from 4) or one that
    // has not moved (2 from 2).
    const struct {
        int position, old, answer;
    } inside[] = {{3, 2, 2}, {5, 4, 1}, {2, 2, 1}, {-4, -3, 2}, {-5, -4, 1}};
    for (const auto& c : inside)
        EXPECT_EQ(m_hub->IsZoomPosInsideX(c.position, c.old), c.answer) << c.position << " from " << c.old;

    // Live view runs seamlessly: a move writes the focus area; one the camera refuses puts the old position back.
    m_nav = RefHolder<KVTCtrlLiveviewNav>::Adopt(new KVTCtrlLiveviewNav());
    m_nav->SetCameraZoomDisplay(true);
    m_camera->clearHistory();
    ASSERT_EQ(m_hub->MoveZoomPosition(2, 1, true, true), 0);
    bool written = false;
    // The written value starts with x and y; what follows them is left open. Response 0x2001 is
    // PTP's OK, so a refused write does not count.
    for (const camsim::HistoryEntry& e : m_camera->history())
        written = written || (e.property == kFocusArea && e.value.rfind("2,1,", 0) == 0 && e.response == 0x2001);
    EXPECT_TRUE(written) << "the focus area goes to the camera: " << m_camera->command("history");
    m_camera->failPropertyWrite(kFocusArea, ptp::rc::InvalidDevicePropValue, 10);
    m_codes.clear();
    // The position before this move was 2, 1, and both coordinates must return to it. The codes
    // were cleared just before, so the single announcement counted below belongs to this failed
    // move.
    EXPECT_EQ(m_hub->MoveZoomPosition(3, 2, true, true), -1);
    EXPECT_EQ(m_hub->GetZoomPosX(), 2);
    EXPECT_EQ(m_hub->GetZoomPosY(), 1);
    EXPECT_EQ(std::count(m_codes.begin(), m_codes.end(), long{LV_NOTIFY_ZOOM_POSITION_CHANGED}), 1)
        << "the undo is announced so the view redraws";
    m_camera->failPropertyWrite(kFocusArea, 0, 0);
}

TEST_F(LiveViewGeometry, TheLiveViewImageSizeFollowsTheViewWidthAndARefusedWriteKeepsTheRequest)
{
    Connect({}, [](TestProfile&) {});
    // Widths above 640 ask for size 1 and widths from 321 to 640 for size 2, so 800 gives 1 and
    // 500 gives 2.
    EXPECT_EQ(m_hub->SelectLiveViewImageSize(800), 1);
    EXPECT_EQ(m_camera->property(kLiveViewSize), 1);
    EXPECT_EQ(m_hub->SelectLiveViewImageSize(500), 2);
    EXPECT_EQ(m_camera->property(kLiveViewSize), 2);
    m_camera->failPropertyWrite(kLiveViewSize, ptp::rc::InvalidDevicePropValue, 10);
    // A width of 300 would ask for size 3. The camera refuses it, so the answer, the stored
    // request and the session's own value all stay at 2.
    EXPECT_EQ(m_hub->SelectLiveViewImageSize(300), 2) << "the request the camera took stays";
    EXPECT_EQ(m_hub->GetLiveViewImageSizeRequest(), 2);
    EXPECT_EQ(Session().m_liveViewImageSize, 2);
    m_camera->failPropertyWrite(kLiveViewSize, 0, 0);
}
