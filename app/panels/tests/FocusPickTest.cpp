// Focusing and shooting at a picked point on camsim through the application's controller, hub and focus panel:
// the release codes the camera sees, the picture that lands, and nothing released for a point off the grid.
#include "CameraControllerFixture.h"
#include "CamsimBodies.h"
#include "camsim/VendorCodes.h"
#include "panels/focus/KVTCtrlAFArea.h"
#include "panels/focus/KVTCtrlFocusSetting.h"
#include "panels/liveview/KVTCtrlLiveview.h"

using namespace panelstest;

namespace {

class FocusPick : public CameraControllerFixture {
protected:
    // The session follows the properties of the controller and the focus panel too, as a host showing them has
    // it; with shown false it follows only the hub's.
    KVTCtrlCamera& Panels(const std::string& model, bool shown = true)
    {
        KVTCtrlCamera& controller = Controller(model, {"LiveViewImageSize"});
        m_hub = RefHolder<KVTCtrlLiveview>::Adopt(new KVTCtrlLiveview());
        m_focus = RefHolder<KVTCtrlFocusSetting>::Adopt(new KVTCtrlFocusSetting());
        m_focus->SetShowCtrl(shown);
        if (shown)
            SessionRound({&controller, m_hub.get(), m_focus.get()}, {m_focus.get()});
        else
            SessionRound({m_hub.get(), m_focus.get()}, {m_focus.get()});
        m_camera->clearHistory();
        return controller;
    }
    void TearDown() override
    {
        m_focus.reset();
        m_hub.reset();
        CameraControllerFixture::TearDown();
    }
    // Until the camera runs live view again and the bridge knows it (after a pick's shot the bridge restarts it
    // at its next look for pictures).
    bool WaitLiveViewBack()
    {
        return waitUntil([&] {
            return CameraValue(camsim::prop::LiveViewState) != 0 && Session().m_pRavel->IsAppStartLiveView() &&
                   !Session().m_pRavel->IsAppReStartLiveView();
        });
    }
    RefHolder<KVTCtrlLiveview> m_hub;
    RefHolder<KVTCtrlFocusSetting> m_focus;
};

}  // namespace

TEST_F(FocusPick, ShootingAtAPointReleasesWithTheLockStateAndThePictureLands)
{
    KVTCtrlCamera& controller = Panels("Q-M4");
    // What the camera sees of the session's own releases in each mode.
    long status = 0;
    ASSERT_EQ(Session().Shoot(0x104, &status, false, false, 0), 0);
    const std::vector<std::uint32_t> plain = Releases();
    m_camera->clearHistory();
    ASSERT_EQ(Session().Shoot(0x304, &status, false, false, 0), 0);
    const std::vector<std::uint32_t> locked = Releases();
    ASSERT_NE(plain, locked);
    ASSERT_EQ(WaitForFiles(2, destination()).size(), 2u);

    m_camera->clearHistory();
    const FocusAreaRecord centre{{0, 0, 1}};
    ASSERT_TRUE(m_hub->ShootAtArea(&centre));
    EXPECT_EQ(Releases(), plain);
    EXPECT_EQ(WaitForFiles(3, destination()).size(), 3u) << "the picture landed";

    controller.ToggleAFLock();
    ASSERT_TRUE(controller.IsAFLocked());
    ReadCameraCondition();
    m_camera->clearHistory();
    ASSERT_TRUE(m_hub->ShootAtArea(&centre));
    EXPECT_EQ(Releases(), locked) << "under the AF lock";

    // A point the grid does not hold releases nothing.
    m_camera->clearHistory();
    const FocusAreaRecord outside{{400, 0, 1}};
    EXPECT_FALSE(m_hub->ShootAtArea(&outside));
    EXPECT_TRUE(Releases().empty());
}

TEST_F(FocusPick, FocusingAtAPointReleasesTheFocusPairOfTheFocusMode)
{
    Panels("Q-M4");
    const FocusAreaRecord centre{{0, 0, 1}};
    m_hub->FocusAtArea(&centre);
    const std::vector<std::uint32_t> released = Releases();

    ASSERT_FALSE(released.empty());
    EXPECT_EQ(released.front(), 0x9300u) << "single AF";

    // The camera in continuous AF: the hub has read no other focus mode than single AF and focuses as there.
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::FocusMode, 0x8002));
    ASSERT_TRUE(WaitFor([&] {
        ReadCameraCondition();
        DevicePropValueMap props;
        props["FocusMode"].SetEmptyAlloc();
        Session().GetDeviceProps(props, true);
        return props["FocusMode"].m_lResult == 0 && props["FocusMode"].GetLong() == 0x8002;
    }));
    m_camera->clearHistory();
    EXPECT_TRUE(m_hub->FocusAtArea(&centre));
    const std::vector<std::uint32_t> continuous = Releases();
    ASSERT_EQ(continuous.size(), 2u);
    EXPECT_EQ(continuous.front(), 0x9300u);

    m_camera->clearHistory();
    const FocusAreaRecord outside{{400, 0, 1}};
    EXPECT_FALSE(m_hub->FocusAtArea(&outside));
    EXPECT_TRUE(Releases().empty());
}

// A pick from a live view zoomed on the camera: the camera leaves its zoom for the point, then returns to it with
// the zoom position written as the focus area of every focus mode (the plain entry and the slots 0, 1, 2 and 4).
TEST_F(FocusPick, APickFromACameraSideZoomWritesThePointThenReturnsWithTheAreaInEveryFocusMode)
{
    constexpr std::uint16_t kThroughImageZoom = 0xD01B;
    Panels("Q-M4");
    // The host's choice of picture aspect: the camera's 3:2 pictures.
    m_hub->SetAspect(3, 2);
    ASSERT_EQ(m_hub->StartLiveView(0), 0);
    m_hub->SetZoom(250, false, false, true, 0);
    ASSERT_EQ(m_hub->GetZoom(), 250);
    const std::int64_t zoomed = CameraValue(kThroughImageZoom);
    ASSERT_GT(zoomed, 1);
    m_camera->clearHistory();

    ASSERT_TRUE(m_hub->BeginFocusPick(0, 3));
    EXPECT_EQ(CameraValue(kThroughImageZoom), 1) << "out of the camera's zoom for the pick";
    const FocusAreaRecord point{{2, -1, 3}};
    EXPECT_TRUE(m_hub->WriteFocusArea(&point));

    std::size_t zoomBack = 0, pointAt = 0;
    const std::vector<camsim::HistoryEntry> history = m_camera->history();
    for (std::size_t i = 0; i < history.size(); ++i) {
        const camsim::HistoryEntry& e = history[i];
        if (e.response != 0x2001)
            continue;
        if (e.property == camsim::prop::FocusArea && e.index == 0 && e.value == "2,-1,3" && pointAt == 0)
            pointAt = i + 1;
        if (e.property == kThroughImageZoom && e.value == std::to_string(zoomed) && pointAt != 0 && zoomBack == 0)
            zoomBack = i + 1;
    }
    ASSERT_NE(pointAt, 0u) << m_camera->command("history");
    ASSERT_GT(zoomBack, pointAt) << m_camera->command("history");
    const std::string area = std::to_string(m_hub->GetZoomPosX()) + "," + std::to_string(m_hub->GetZoomPosY()) + ",3";
    std::vector<std::uint32_t> slots;
    for (std::size_t i = zoomBack; i < history.size(); ++i)
        if (history[i].property == camsim::prop::FocusArea && history[i].response == 0x2001 && history[i].value == area)
            slots.push_back(history[i].index);
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<std::uint32_t>{0, 0, 1, 2, 4})) << m_camera->command("history");
    EXPECT_EQ(CameraValue(kThroughImageZoom), zoomed);
    EXPECT_EQ(m_hub->GetZoom(), 250);
    EXPECT_TRUE(Session().m_pRavel->IsAppStartLiveView());
    EXPECT_FALSE(Session().IsAFSettingsBackupFlag());
    m_hub->StopLiveView(false, 0, true, 0, 0);
}

// At the camera-side limit (the zoom just below the one the camera zooms for) the area is written without its
// AF-mode index and the zoomed area follows the point: one to one on the large grid in single point, doubled on
// the small one; a point the camera refuses leaves the zoom position where it was.
TEST_F(FocusPick, AtTheCameraSideLimitTheZoomPositionFollowsTheWrittenPoint)
{
    Panels("Q-M4");
    m_hub->SetAspect(3, 2);
    m_hub->SetFocusGridColumns(25);
    m_hub->SetFocusGridRows(17);
    ASSERT_EQ(m_hub->StartLiveView(0), 0);
    m_hub->SetZoom(160, false, false, true, 0);
    ASSERT_TRUE(Session().IsThroughZoomAtLimit(m_hub->GetZoom()));
    ASSERT_FALSE(Session().IsThroughZoomOverLimit(m_hub->GetZoom()));
    const long large = Session().GetNumberFocusPointLarge(), small = Session().GetNumberFocusPointSmall();
    ASSERT_EQ(CameraValue(camsim::prop::NumberFocusPoint), large);

    const struct {
        long grid;
        FocusAreaRecord point;
        int zoomX, zoomY;
    } cases[] = {{large, {{3, -2, 3}}, 3, -2}, {small, {{2, 1, 3}}, 4, 2}, {small, {{-3, -4, 3}}, -6, -8}};
    for (const auto& c : cases) {
        ASSERT_TRUE(m_camera->setProperty(camsim::prop::NumberFocusPoint, c.grid));
        Session().m_afNumberFocusPoint = c.grid;
        m_camera->clearHistory();
        EXPECT_TRUE(m_hub->ApplyFocusArea(&c.point, false)) << c.grid;
        const std::string text = std::to_string(c.point.value[0]) + "," + std::to_string(c.point.value[1]) + ",3";
        EXPECT_EQ(m_camera->propertyText(camsim::prop::FocusArea, 0), text);
        EXPECT_EQ(m_hub->GetZoomPosX(), c.zoomX) << text;
        EXPECT_EQ(m_hub->GetZoomPosY(), c.zoomY) << text;
    }
    m_camera->failPropertyWrite(camsim::prop::FocusArea, ptp::rc::InvalidDevicePropValue, 1);
    const FocusAreaRecord refused{{1, 1, 3}};
    EXPECT_FALSE(m_hub->ApplyFocusArea(&refused, false)) << "the camera's refusal is no success";
    EXPECT_EQ(m_hub->GetZoomPosX(), -6) << "the saved position is back";
    EXPECT_EQ(m_hub->GetZoomPosY(), -8);

    // Unzoomed the point is written with its AF-mode index; a refusal there is no success either.
    m_hub->SetZoom(100, false, false, true, 0);
    const std::string kept = m_camera->propertyText(camsim::prop::FocusArea, 0).value_or("?");
    m_camera->failPropertyWrite(camsim::prop::FocusArea, ptp::rc::InvalidDevicePropValue, 5);
    EXPECT_FALSE(m_hub->ApplyFocusArea(&refused, false));
    EXPECT_EQ(m_camera->propertyText(camsim::prop::FocusArea, 0), kept);
    m_camera->failPropertyWrite(camsim::prop::FocusArea, 0, 0);
    m_hub->StopLiveView(false, 0, true, 0, 0);
}

// A pick's shot from running live view, with a point the grid holds and with one it does not: either way live
// view runs again afterwards, on a body that stops it for the shot and on a seamless one.
class PickShot : public FocusPick, public testing::WithParamInterface<const char*> {};

TEST_P(PickShot, LeavesLiveViewRunningWhetherOrNotItReleased)
{
    Panels(GetParam());
    m_hub->SetAspect(3, 2);
    ASSERT_EQ(m_hub->StartLiveView(0), 0);
    const FocusAreaRecord centre{{0, 0, 3}};
    ASSERT_TRUE(m_hub->BeginFocusPick(2, 3));
    ASSERT_TRUE(m_hub->ShootAtArea(&centre));
    EXPECT_EQ(WaitForFiles(1, destination()).size(), 1u) << "the picture landed";
    EXPECT_TRUE(WaitLiveViewBack()) << m_camera->command("history");
    EXPECT_TRUE(m_hub->IsLiveViewRunning());

    m_camera->clearHistory();
    const FocusAreaRecord outside{{400, 0, 3}};
    ASSERT_TRUE(m_hub->BeginFocusPick(2, 3));
    EXPECT_FALSE(m_hub->ShootAtArea(&outside));
    EXPECT_TRUE(Releases().empty());
    EXPECT_TRUE(WaitLiveViewBack()) << m_camera->command("history");
    m_hub->StopLiveView(false, 0, true, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Bodies, PickShot, testing::Values("Q-M4", "Q-V2"), ModelName);

// An off-centre point picked with the controller and the focus-setting panel hidden, whose lists of focus sizes are
// then unread: the hub asks the model's grid with the model's own first focus size (0 on some bodies), and the
// point goes to the camera as its focus area in use, also on the first body, which takes its one area at index 1.
struct OffCentrePoint {
    const char* model;
    std::int64_t x;  // a column off the centre of the body's single-point grid
};

void PrintTo(const OffCentrePoint& p, std::ostream* os) { *os << p.model; }

class OffCentrePick : public FocusPick, public testing::WithParamInterface<OffCentrePoint> {};

TEST_P(OffCentrePick, GoesToTheCameraAsItsFocusAreaWithTheFocusPanelsHidden)
{
    Panels(GetParam().model, false);
    m_hub->SetAspect(3, 2);
    ASSERT_EQ(m_hub->StartLiveView(0), 0);
    const FocusAreaRecord point{{GetParam().x, 0, 3}};
    EXPECT_TRUE(m_hub->IsFocusPointInGrid(&point, false));
    ASSERT_TRUE(m_hub->BeginFocusPick(0, 3));
    EXPECT_TRUE(m_hub->WriteFocusArea(&point));
    EXPECT_EQ(m_camera->propertyText(camsim::prop::FocusArea, 0), std::to_string(GetParam().x) + ",0,3")
        << m_camera->command("history");
    m_hub->StopLiveView(false, 0, true, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Bodies, OffCentrePick,
                         testing::Values(OffCentrePoint{"Q-M1", 2}, OffCentrePoint{"Q-M3", 6},
                                         OffCentrePoint{"Q-Ar2", 6}, OffCentrePoint{"Q-V1", 6}),
                         [](const testing::TestParamInfo<OffCentrePoint>& info) {
                             return ModelTestName(info.param.model);
                         });
