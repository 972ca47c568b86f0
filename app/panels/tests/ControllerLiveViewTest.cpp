// The camera-operation controller's paths through the live-view hub, with both made by the panel host over the
// tether service, the real bridge, SDK and model modules and camsim: live view around a shot and a bulb exposure,
// the live-view state and zoom around a zoomed shot, a mode change and an AF lock, the operation-area mode of a
// custom white-balance measurement, focus now's zoom and navigator update, and the controller's registration with
// the hub.
#include <algorithm>
#include <sstream>

#include "CameraControllerFixture.h"
#include "CamsimBodies.h"
#include "notify/NotifyCodes.h"
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "panels/liveview/LiveViewNotifyCodes.h"

namespace panelstest {
namespace {

constexpr std::uint16_t kThroughImageZoom = 0xD01B, kFocusPosition = 0xD171;
constexpr std::int64_t kBulb = 0xFFFFFFFF;

class ControllerWithHub : public CameraControllerFixture {
protected:
    // The service with a USB camera of that model and a host that makes the live-view hub, its navigator and
    // switch panel, then the camera-operation container with the controller.
    KVTCtrlCamera& Make(const std::string& model)
    {
        m_camera = &Connected(model);
        Host({PanelEntry{"liveview", [] { return PanelRef::Adopt(new KVTCtrlLiveview()); }, 0, 0},
              PanelEntry{"liveview-nav", [] { return PanelRef::Adopt(new KVTCtrlLiveviewNav()); }, 0, 0, false},
              PanelEntry{"liveview-switch", [] { return PanelRef::Adopt(new KVTCtrlLiveViewSwitchAndZoom()); }, 0, 0,
                         false},
              Entry("camera-operation", [] { return new KVTContainerCameraOperation(); }),
              Entry(
                  "camera", [] { return new KVTCtrlCamera(); }, PANEL_ID_CONTAINER_CAMERA_OPERATION,
                  kControllerEvents)});
        m_hub = dynamic_cast<KVTCtrlLiveview*>(m_host->FindPanel(PANEL_ID_LIVEVIEW));
        m_switch = dynamic_cast<KVTCtrlLiveViewSwitchAndZoom*>(m_host->FindPanel(PANEL_ID_LIVEVIEW_SWITCH_AND_ZOOM));
        auto* controller = dynamic_cast<KVTCtrlCamera*>(m_host->FindPanel(PANEL_ID_CAMERA));
        EXPECT_TRUE(m_hub && m_switch && controller);
        m_host->SetReportSink([this](std::uint32_t id, long code) {
            std::lock_guard<std::mutex> hold(m_lock);
            if (id == PANEL_ID_CAMERA)
                m_reports.push_back(code);
            if (id == PANEL_ID_LIVEVIEW_NAV)
                m_navCodes.push_back(code);
            if (id == PANEL_ID_LIVEVIEW)
                m_hubCodes.push_back(code);
        });
        return Follow(controller, [this] { return m_hub->GetImageSizeCode() != -1; });
    }

    void StartLiveView(int zoom = 100)
    {
        ASSERT_EQ(m_switch->StartLiveView(), 0);
        if (zoom != 100)
            m_switch->SetZoom(zoom);
        ASSERT_EQ(m_hub->GetZoom(), zoom);
        ClearRecords();
    }

    // camsim's history as marks: "state 1" (a live-view state write), "zoom 2 off" (a through-image zoom
    // written while live view was off), "release 0x104" (a release function performed); "mode" and "ae mode"
    // for writes of the mode and the AE mode.
    std::vector<std::string> Marks()
    {
        std::vector<std::string> marks;
        for (const camsim::HistoryEntry& e : m_camera->history()) {
            if (e.kind == camsim::HistoryEntry::Kind::Release) {
                std::ostringstream text;
                text << "release 0x" << std::hex << e.function;
                marks.push_back(text.str());
            } else if (e.response != 0x2001) {
                continue;
            } else if (e.property == camsim::prop::LiveViewState) {
                marks.push_back("state " + e.value);
            } else if (e.property == kThroughImageZoom) {
                marks.push_back("zoom " + e.value + (e.liveViewRunning.value_or(false) ? " on" : " off"));
            } else if (e.property == camsim::prop::ShootingMode) {
                marks.push_back("mode");
            } else if (e.property == camsim::prop::ExposureProgram) {
                marks.push_back("ae mode");
            }
        }
        return marks;
    }
    // The index of the first (or last) such mark; marks.size() without one.
    static std::size_t At(const std::vector<std::string>& marks, const std::string& mark, bool last = false)
    {
        std::size_t found = marks.size();
        for (std::size_t i = 0; i < marks.size(); ++i) {
            if (marks[i] == mark) {
                found = i;
                if (!last)
                    break;
            }
        }
        return found;
    }
    static bool HasPrefix(const std::vector<std::string>& marks, const std::string& prefix)
    {
        return std::any_of(marks.begin(), marks.end(), [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
    }
    // Until the camera runs live view again (the bridge restarts it once it has read the picture).
    bool WaitLiveViewAtCamera(std::int64_t state)
    {
        return WaitFor([&] {
            Pump(0.02);
            return CameraValue(camsim::prop::LiveViewState) == state;
        });
    }
    // What the navigator and the hub reported since the last ClearPanelCodes, counted.
    std::size_t NavCodeCount(std::uint64_t code)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return static_cast<std::size_t>(std::count(m_navCodes.begin(), m_navCodes.end(), static_cast<long>(code)));
    }
    std::size_t HubCodeCount(std::uint64_t code)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return static_cast<std::size_t>(std::count(m_hubCodes.begin(), m_hubCodes.end(), static_cast<long>(code)));
    }
    void ClearPanelCodes()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_navCodes.clear();
        m_hubCodes.clear();
    }

    KVTCtrlLiveview* m_hub = nullptr;
    KVTCtrlLiveViewSwitchAndZoom* m_switch = nullptr;
    std::vector<long> m_navCodes, m_hubCodes;
};

// ---- Live view around a single shot and a bulb exposure ----

struct ShotCase {
    const char* model;
    const char* release;  // the full press as camsim performs it
};

void PrintTo(const ShotCase& c, std::ostream* os) { *os << c.model; }

class LiveViewAroundAShot : public ControllerWithHub, public testing::WithParamInterface<ShotCase> {};

TEST_P(LiveViewAroundAShot, StopsForTheReleaseAndComesBackAfterItAndStaysOffWhenItWasOff)
{
    KVTCtrlCamera& controller = Make(GetParam().model);
    StartLiveView();
    ASSERT_EQ(controller.BulbShoot(), 0);
    ASSERT_EQ(WaitForFiles(1, destination()).size(), 1u);
    ASSERT_TRUE(WaitLiveViewAtCamera(1)) << m_camera->command("history");
    std::vector<std::string> marks = Marks();
    const std::size_t release = At(marks, GetParam().release);
    ASSERT_LT(release, marks.size()) << testing::PrintToString(marks);
    EXPECT_LT(At(marks, "state 0"), release) << testing::PrintToString(marks);
    EXPECT_GT(At(marks, "state 1", true), release) << testing::PrintToString(marks);
    EXPECT_LT(At(marks, "state 1", true), marks.size());
    EXPECT_TRUE(m_hub->IsLiveViewRunning());
    EXPECT_FALSE(controller.IsLiveViewOnAtShot()) << "the shot is over";
    EXPECT_EQ(m_hub->GetZoom(), 100);

    // Off before the shot: nothing starts it.
    ASSERT_EQ(m_switch->StopLiveView(), 0);
    ClearRecords();
    ASSERT_EQ(controller.BulbShoot(), 0);
    ASSERT_EQ(WaitForFiles(2, destination()).size(), 2u);
    Pump(0.5);
    marks = Marks();
    EXPECT_LT(At(marks, GetParam().release), marks.size());
    EXPECT_FALSE(HasPrefix(marks, "state")) << testing::PrintToString(marks);
    EXPECT_EQ(CameraValue(camsim::prop::LiveViewState), 0);
    EXPECT_FALSE(m_hub->IsLiveViewRunning());
}

// Without seamless live view and with it (and the extended release).
INSTANTIATE_TEST_SUITE_P(Models, LiveViewAroundAShot,
                         testing::Values(ShotCase{"Q-M3", "release 0x304"}, ShotCase{"Q-V2", "release 0x20000"}));

struct BulbCase {
    const char* model;
    const char* opening;  // the first release of the opening
};

void PrintTo(const BulbCase& c, std::ostream* os) { *os << c.model; }

class LiveViewAroundABulb : public ControllerWithHub, public testing::WithParamInterface<BulbCase> {};

TEST_P(LiveViewAroundABulb, StaysOffWhileTheExposureIsOpenAndComesBackAfterTheClose)
{
    KVTCtrlCamera& controller = Make(GetParam().model);
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::ExposureTime, kBulb));
    ASSERT_TRUE(WaitFor([&] { return controller.IsBulbMode(); }));
    StartLiveView();
    ASSERT_EQ(controller.BulbShoot(), 0);
    ASSERT_FALSE(controller.IsNotShooting());
    EXPECT_EQ(CameraValue(camsim::prop::LiveViewState), 0) << "no live view while the shutter is open";
    EXPECT_TRUE(controller.IsLiveViewOnAtShot());
    ASSERT_EQ(m_hub->GetCameraControllerPanel(), &controller) << "what the hub asks when it turns the picture";
    Pump(0.5);
    ASSERT_EQ(controller.StopShoot(false), 0);
    ASSERT_EQ(WaitForFiles(1, destination()).size(), 1u);
    ASSERT_TRUE(WaitLiveViewAtCamera(1)) << m_camera->command("history");
    const std::vector<std::string> marks = Marks();
    const std::size_t open = At(marks, GetParam().opening);
    std::size_t close = marks.size();
    for (std::size_t i = open; i < marks.size(); ++i)
        close = marks[i].rfind("release", 0) == 0 ? i : close;
    ASSERT_LT(close, marks.size()) << testing::PrintToString(marks);
    EXPECT_LT(At(marks, "state 0"), open) << testing::PrintToString(marks);
    EXPECT_GT(At(marks, "state 1", true), close) << testing::PrintToString(marks);
    for (std::size_t i = open; i < close; ++i)
        EXPECT_NE(marks[i], "state 1") << "live view ran during the exposure: " << testing::PrintToString(marks);
    EXPECT_FALSE(controller.IsLiveViewOnAtShot());
    EXPECT_TRUE(m_hub->IsLiveViewRunning());

    // Off at the opening: the close starts nothing.
    ASSERT_EQ(m_switch->StopLiveView(), 0);
    ClearRecords();
    ASSERT_EQ(controller.BulbShoot(), 0);
    EXPECT_FALSE(controller.IsLiveViewOnAtShot());
    ASSERT_EQ(controller.StopShoot(false), 0);
    ASSERT_EQ(WaitForFiles(2, destination()).size(), 2u);
    Pump(0.5);
    EXPECT_FALSE(HasPrefix(Marks(), "state")) << testing::PrintToString(Marks());
    EXPECT_FALSE(m_hub->IsLiveViewRunning());
}

INSTANTIATE_TEST_SUITE_P(Models, LiveViewAroundABulb,
                         testing::Values(BulbCase{"Q-M3", "release 0x200"}, BulbCase{"Q-V2", "release 0x10000"}));

// ---- The zoom around a shot and a mode change ----

TEST_F(ControllerWithHub, AZoomedShotLeavesTheCameraZoomForTheReleaseAndGetsItBackWithTheHubsZoomKept)
{
    KVTCtrlCamera& controller = Make("Q-M3");
    StartLiveView(400);
    ASSERT_EQ(CameraValue(kThroughImageZoom), 2);
    ASSERT_EQ(controller.BulbShoot(), 0);
    ASSERT_EQ(WaitForFiles(1, destination()).size(), 1u);
    ASSERT_TRUE(WaitLiveViewAtCamera(1));
    const std::vector<std::string> marks = Marks();
    const std::size_t release = At(marks, "release 0x304");
    ASSERT_LT(release, marks.size()) << testing::PrintToString(marks);
    EXPECT_LT(At(marks, "zoom 1 off"), release) << testing::PrintToString(marks);
    EXPECT_GT(At(marks, "zoom 2 off", true), release) << testing::PrintToString(marks);
    EXPECT_LT(At(marks, "zoom 2 off", true), marks.size());
    EXPECT_EQ(CameraValue(kThroughImageZoom), 2);
    EXPECT_EQ(m_hub->GetZoom(), 400);
}

// Without seamless live view the mode and AE-mode writes come with live view saved: stopped and out of the
// camera's zoom, which it gets back afterwards with the hub's zoom kept.
TEST_F(ControllerWithHub, AnAEModeChangeRunsWithLiveViewSavedAndRestoredAroundIt)
{
    KVTCtrlCamera& controller = Make("Q-M4");
    ASSERT_FALSE(Session().IsLiveviewSeamlessSupport());
    const std::vector<long> aeModes = controller.GetAEModeValues(false);
    ASSERT_GE(aeModes.size(), 2u);
    const long other = aeModes.front() != controller.GetAEMode() ? aeModes.front() : aeModes.back();
    StartLiveView(400);
    ASSERT_EQ(CameraValue(kThroughImageZoom), 2);
    controller.SetMode(controller.GetMode(), other);
    EXPECT_EQ(CameraValue(camsim::prop::ExposureProgram), other);
    const std::vector<std::string> marks = Marks();
    const std::size_t write = At(marks, "ae mode");
    ASSERT_LT(write, marks.size()) << testing::PrintToString(marks);
    EXPECT_EQ(marks.front(), "state 0") << testing::PrintToString(marks);
    EXPECT_LT(At(marks, "zoom 1 off"), write) << testing::PrintToString(marks);
    EXPECT_GT(At(marks, "zoom 2 off", true), write) << testing::PrintToString(marks);
    EXPECT_LT(At(marks, "zoom 2 off", true), marks.size());
    EXPECT_EQ(marks.back(), "state 1") << testing::PrintToString(marks);
    EXPECT_EQ(m_hub->GetZoom(), 400);
    EXPECT_EQ(CameraValue(kThroughImageZoom), 2);
    EXPECT_TRUE(m_hub->IsLiveViewRunning());
}

// Setting a lock on a zoomed live view takes the hub back to 100 and the camera out of its zoom; nothing brings
// the zoom back, not even the unlock.
TEST_F(ControllerWithHub, SettingTheAFLockOnAZoomedLiveViewResetsTheZoomTo100)
{
    KVTCtrlCamera& controller = Make("Q-M4");
    if (!Session().IsTempPCPriorityModeSupport()) {
        ASSERT_EQ(Session().SetAppCameraPriorityMode(2, 500, 0, 0), 0);
    }
    StartLiveView(400);
    ASSERT_EQ(CameraValue(kThroughImageZoom), 2);
    ClearPanelCodes();
    controller.ToggleAFLock();
    ASSERT_TRUE(controller.IsAFLocked());
    std::vector<std::string> marks = Marks();
    const std::size_t lock = At(marks, "release 0x9100");
    ASSERT_LT(lock, marks.size()) << testing::PrintToString(marks);
    EXPECT_LT(At(marks, "zoom 1 off"), lock) << testing::PrintToString(marks);
    EXPECT_EQ(marks.back(), "state 1") << testing::PrintToString(marks);
    EXPECT_EQ(m_hub->GetZoom(), 100);
    EXPECT_EQ(CameraValue(kThroughImageZoom), 1);
    EXPECT_TRUE(m_hub->IsLiveViewRunning());
    EXPECT_GE(NavCodeCount(LV_NOTIFY_ZOOM_POSITION_CHANGED), 1u);

    ClearRecords();
    controller.ToggleAFLock();
    EXPECT_FALSE(controller.IsAFLocked());
    marks = Marks();
    EXPECT_LT(At(marks, "release 0x1"), marks.size()) << testing::PrintToString(marks);
    EXPECT_EQ(m_hub->GetZoom(), 100);
    EXPECT_EQ(CameraValue(kThroughImageZoom), 1);
    EXPECT_TRUE(m_hub->IsLiveViewRunning());
}

// Seamless: live view runs on through the write, and the hub follows the zoom the camera leaves for it.
TEST_F(ControllerWithHub, OnASeamlessModelAModeChangeIsWrittenWithLiveViewRunning)
{
    KVTCtrlCamera& controller = Make("Q-V2");
    const std::vector<long> modes = controller.GetModeValues(false);
    ASSERT_GE(modes.size(), 2u);
    const long other = modes.front() != controller.GetMode() ? modes.front() : modes.back();
    StartLiveView(400);
    const std::int64_t step = CameraValue(kThroughImageZoom);
    ASSERT_NE(step, 1);
    controller.SetMode(other, controller.GetAEMode());
    const std::vector<std::string> marks = Marks();
    const std::size_t mode = At(marks, "mode");
    ASSERT_LT(mode, marks.size()) << testing::PrintToString(marks);
    for (std::size_t i = 0; i < mode; ++i)
        EXPECT_TRUE(marks[i].rfind("state", 0) != 0 && marks[i].find(" off") == std::string::npos)
            << testing::PrintToString(marks);
    EXPECT_TRUE(WaitFor([&] {
        Pump(0.02);
        return m_hub->GetZoom() == 100;
    })) << testing::PrintToString(marks);
    EXPECT_EQ(CameraValue(kThroughImageZoom), 1);
    EXPECT_TRUE(m_hub->IsLiveViewRunning());
    EXPECT_EQ(CameraValue(camsim::prop::LiveViewState), 1);
}

TEST_F(ControllerWithHub, OnASeamlessModelTheHubKeepsItsZoomOverAnOlderReadAndFollowsTheCamerasOwnChange)
{
    Make("Q-V2");
    StartLiveView();
    // The session's cached block was read with the camera unzoomed; a settings change handled right after the
    // hub's zoom write finds it still so.
    m_switch->SetZoom(400);
    m_hub->OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    EXPECT_EQ(m_hub->GetZoom(), 400);
    const std::int64_t step = CameraValue(kThroughImageZoom);
    EXPECT_GT(step, 1);
    // Once the camera has been read again the hub stays where it is, and a zoom the camera leaves by itself is
    // followed.
    Pump(0.5);
    m_hub->OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    EXPECT_EQ(m_hub->GetZoom(), 400);
    ASSERT_TRUE(m_camera->setProperty(kThroughImageZoom, 1));
    EXPECT_TRUE(WaitFor([&] {
        Pump(0.02);
        return m_hub->GetZoom() == 100;
    }));
    EXPECT_EQ(CameraValue(kThroughImageZoom), 1);
    EXPECT_TRUE(m_hub->IsLiveViewRunning());
}

// ---- Operation-area mode around a custom white-balance measurement ----

// The area of a custom white balance is placed in operation-area mode (live view unzoomed, no shooting, the
// controls off); the measurement follows once the mode has ended.
TEST_F(ControllerWithHub, TheCustomWhiteBalanceAreaIsPlacedInOperationAreaModeAndMeasuredAfterIt)
{
    KVTCtrlCamera& controller = Make("Q-M3");
    StartLiveView(400);
    auto busyCodes = [&] {
        std::vector<long> codes;
        for (const Raised& r : RaisedCodes())
            if (r.code == NOTIFY_CONTROLS_DISABLE || r.code == NOTIFY_CONTROLS_ENABLE)
                codes.push_back(r.code);
        return codes;
    };
    controller.SetOperationAreaMode(true);
    EXPECT_TRUE(m_hub->IsOperationAreaMode());
    EXPECT_EQ(m_hub->GetZoom(), 100) << "the mode runs unzoomed";
    EXPECT_EQ(CameraValue(kThroughImageZoom), 1);
    EXPECT_TRUE(m_hub->IsLiveViewRunning());
    EXPECT_FALSE(Session().m_pRavel->IsCanShoot());
    EXPECT_EQ(busyCodes(), std::vector<long>{NOTIFY_CONTROLS_DISABLE}) << "busy until the mode ends";
    const long size = controller.GetCustomWBSize(0x8008) == 2 ? 3 : 2;
    controller.SetCustomWBSize(0x8008, size);
    EXPECT_EQ(controller.GetCustomWBSize(0x8008), size);

    ClearRecords();
    ClearPanelCodes();
    controller.SetOperationAreaMode(false);
    EXPECT_FALSE(m_hub->IsOperationAreaMode());
    EXPECT_TRUE(Session().m_pRavel->IsCanShoot());
    EXPECT_EQ(busyCodes(), std::vector<long>{NOTIFY_CONTROLS_ENABLE});
    EXPECT_EQ(HubCodeCount(LV_NOTIFY_OPERATION_AREA_MODE_LEFT), 1u);
    EXPECT_EQ(m_hub->GetZoom(), 100) << "the zoom the mode left stays";
    EXPECT_TRUE(m_hub->IsLiveViewRunning()) << "live view ran before the mode: it goes on";

    ASSERT_TRUE(m_camera->setProperty(camsim::prop::WhiteBalance, 0x8008));
    CustomWBModeRecord record{};
    ASSERT_EQ(controller.GetCustomWBMode(0x8008, &record), 0);
    ClearRecords();
    EXPECT_NE(controller.CaptureCustomWB(0x8008, &record), -1);
    const std::vector<std::string> marks = Marks();
    const std::size_t release = At(marks, "release 0x8000");
    ASSERT_LT(release, marks.size()) << m_camera->command("history");
    EXPECT_LT(At(marks, "state 0"), release) << testing::PrintToString(marks);
    EXPECT_GT(At(marks, "state 1", true), release) << testing::PrintToString(marks);
    EXPECT_LT(At(marks, "state 1", true), marks.size());
    EXPECT_TRUE(m_hub->IsLiveViewRunning());
}

// Operation-area mode from a still camera, as a custom white-balance measurement enters it, on each body: the
// live view the mode started ends with it on a body that takes the computer's priority only for live view, whose
// priority goes back to the camera; another body keeps live view running.
class OperationAreaModeFromStill : public ControllerWithHub, public testing::WithParamInterface<CamsimBody> {};

TEST_P(OperationAreaModeFromStill, StartsLiveViewForTheModeAndEndsOnce)
{
    KVTCtrlCamera& controller = Make(GetParam().model);
    const std::int64_t cameraPriority = CameraValue(camsim::prop::PriorityMode);
    controller.SetOperationAreaMode(true);
    ASSERT_TRUE(m_hub->IsOperationAreaMode());
    EXPECT_NE(CameraValue(camsim::prop::LiveViewState), 0);
    ClearRecords();
    ClearPanelCodes();
    controller.SetOperationAreaMode(false);
    EXPECT_FALSE(m_hub->IsOperationAreaMode());
    EXPECT_EQ(HubCodeCount(LV_NOTIFY_OPERATION_AREA_MODE_LEFT), 1u);
    std::size_t enables = 0;
    for (const Raised& r : RaisedCodes())
        enables += r.code == NOTIFY_CONTROLS_ENABLE ? 1 : 0;
    EXPECT_EQ(enables, 1u) << "one 106 for the one 105 of the mode";
    EXPECT_TRUE(Session().m_pRavel->IsCanShoot());
    const bool stops = GetParam().takesPriorityForLiveView;
    EXPECT_EQ(CameraValue(camsim::prop::LiveViewState) != 0, !stops);
    EXPECT_EQ(m_hub->IsLiveViewRunning(), !stops);
    EXPECT_EQ(Session().GetAppCameraPriorityMode(0, 1), 1) << "camera priority again";
    EXPECT_TRUE(WaitFor([&] { return CameraValue(camsim::prop::PriorityMode) == cameraPriority; }));
}

INSTANTIATE_TEST_SUITE_P(Bodies, OperationAreaModeFromStill, testing::ValuesIn(CamsimBodies()), BodyName);

// ---- Focus now ----

struct FocusNowCase {
    const char* model;
    bool seamless;
    std::int64_t step;  // the camera's through-image zoom for the hub's 400
};

void PrintTo(const FocusNowCase& c, std::ostream* os) { *os << c.model; }

class FocusNowZoomed : public ControllerWithHub, public testing::WithParamInterface<FocusNowCase> {};

TEST_P(FocusNowZoomed, FocusesWithLiveViewStoppedThenRestoresTheZoomAndUpdatesTheNavigator)
{
    const FocusNowCase& c = GetParam();
    KVTCtrlCamera& controller = Make(c.model);
    ASSERT_EQ(Session().IsLiveviewSeamlessSupport(), c.seamless);
    if (!Session().IsTempPCPriorityModeSupport()) {
        ASSERT_EQ(Session().SetAppCameraPriorityMode(2, 500, 0, 0), 0);
    }
    ASSERT_EQ(m_camera->command("subject-focus 820"), "ok");
    StartLiveView(400);
    ASSERT_EQ(CameraValue(kThroughImageZoom), c.step);
    ClearPanelCodes();
    controller.FocusNow();
    EXPECT_TRUE(WaitFor([&] { return CameraValue(kFocusPosition) == 820; }));
    const std::vector<std::string> marks = Marks();
    std::size_t release = marks.size();
    for (std::size_t i = 0; i < marks.size() && release == marks.size(); ++i)
        release = marks[i].rfind("release", 0) == 0 ? i : release;
    ASSERT_LT(release, marks.size()) << testing::PrintToString(marks);
    EXPECT_LT(At(marks, "state 0"), release) << testing::PrintToString(marks);
    const std::string zoomBack = "zoom " + std::to_string(c.step) + " off";
    EXPECT_GT(At(marks, zoomBack, true), release) << testing::PrintToString(marks);
    EXPECT_LT(At(marks, zoomBack, true), marks.size()) << testing::PrintToString(marks);
    EXPECT_EQ(marks.back(), "state 1") << testing::PrintToString(marks);
    EXPECT_EQ(CameraValue(kThroughImageZoom), c.step);
    EXPECT_EQ(m_hub->GetZoom(), 400);
    EXPECT_TRUE(m_hub->IsLiveViewRunning());
    EXPECT_GE(NavCodeCount(LV_NOTIFY_ZOOM_POSITION_CHANGED), 1u) << "the navigator's marker follows";
    EXPECT_EQ(NavCodeCount(LV_NOTIFY_ZOOM_CHANGED) > 0, c.seamless) << "and, seamless, its zoom";
}

INSTANTIATE_TEST_SUITE_P(Models, FocusNowZoomed,
                         testing::Values(FocusNowCase{"Q-M4", false, 2}, FocusNowCase{"Q-V2", true, 4}));

// ---- Registration with the hub ----

TEST_F(ControllerWithHub, TheControllerMadeAfterTheHubRegistersAndWithdrawsWhenItGoesFirst)
{
    KVTCtrlCamera& controller = Make("Q-M3");
    EXPECT_EQ(m_hub->GetCameraControllerPanel(), &controller);
    // The host takes its panels down; the hub is kept a while longer.
    const RefHolder<KVTCtrlLiveview> hub = RefHolder<KVTCtrlLiveview>::Retain(m_hub);
    m_host.reset();
    EXPECT_EQ(KVTCtrlCamera::Current(), nullptr);
    EXPECT_EQ(hub->GetCameraControllerPanel(), nullptr);
    hub->RotateLiveView(false);  // asks the controller role, if any
    EXPECT_EQ(hub->GetDisplayRotation(), 1u);
}

TEST(ControllerHubRegistration, AHubMadeAfterTheControllerAndEitherGoingFirstLeaveNothingBehind)
{
    // No hub yet: the controller registers with none, and the hub made later takes it up; it withdraws when it
    // goes.
    PanelRef controller = PanelRef::Adopt(new KVTCtrlCamera());
    RefHolder<KVTCtrlLiveview> hub = RefHolder<KVTCtrlLiveview>::Adopt(new KVTCtrlLiveview());
    ASSERT_EQ(KVTCtrlLiveview::Current(), hub.get());
    EXPECT_EQ(hub->GetCameraControllerPanel(), controller.get());
    RefHolder<KVTCtrlLiveview> second = RefHolder<KVTCtrlLiveview>::Adopt(new KVTCtrlLiveview());
    EXPECT_EQ(second->GetCameraControllerPanel(), nullptr) << "only the process-wide hub";
    second.reset();
    controller.reset();
    hub->RotateLiveView(false);
    EXPECT_EQ(hub->GetCameraControllerPanel(), nullptr);

    // A controller made while the hub lives registers; a panel registered in its place is left when it goes.
    controller = PanelRef::Adopt(new KVTCtrlCamera());
    EXPECT_EQ(hub->GetCameraControllerPanel(), controller.get());
    PanelRef other = PanelRef::Adopt(new KVTCtrlCamera());
    EXPECT_EQ(hub->GetCameraControllerPanel(), controller.get()) << "only the process-wide controller registers";
    hub->SetCameraControllerPanel(other.get());
    controller.reset();
    EXPECT_EQ(hub->GetCameraControllerPanel(), other.get());
    hub->SetCameraControllerPanel(nullptr);
    other.reset();

    // The hub goes first: the controller's withdrawal finds no hub.
    controller = PanelRef::Adopt(new KVTCtrlCamera());
    hub.reset();
    EXPECT_EQ(KVTCtrlLiveview::Current(), nullptr);
    controller.reset();
    EXPECT_EQ(KVTCtrlCamera::Current(), nullptr);
}

}  // namespace
}  // namespace panelstest
