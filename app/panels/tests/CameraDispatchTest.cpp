// The camera-operation controller's core over the real stack and camsim: it follows the camera's settings, the
// watched properties, the shooting panel, the codes around the focus drives and the disconnection; and the
// limiter-state rules as a table.
#include "CameraControllerFixture.h"
#include "panels/controller/CameraShootingPanelRole.h"

namespace panelstest {
namespace {

// A shooting panel whose sequence only records what it was asked; its stop request returns at once and the
// sequence ends later, on its own.
class TestShootingPanel : public KVTController, public CameraShootingPanelRole {
public:
    // The test picks the id, and the controller's answers depend on it: with the
    // sequential-shooting id it reports a bracketing panel.
    explicit TestShootingPanel(std::uint32_t id) : KVTController(id) {}
    // Returning true tells the controller that the sequence has started. The flag then stays set,
    // as nothing in this class clears it.
    bool StartSequence() override
    {
        ++starts;
        running = true;
        return true;
    }
    // Counts the request and leaves running alone, so a test can tell being asked to stop from
    // having stopped.
    void RequestStopSequence() override { ++stopRequests; }

    int starts = 0;
    int stopRequests = 0;
    bool running = false;

private:
    // Private because the panel lives by its reference count: tests hold it through
    // PanelRef::Adopt, and neither a local object nor a plain delete would compile.
    ~TestShootingPanel() override = default;
};

// The camera's value of a property as a fresh read of the session gives it.
long SessionValue(CKVCamera& session, const char* name)
{
    // The map is both question and answer: an empty entry under the name asks for that property,
    // and the call fills in its value and result.
    DevicePropValueMap props;
    props[name].SetEmptyAlloc();
    session.GetDeviceProps(props, false);
    // A failed read or a value that is not a long gives -1, the same mark the controller's getters
    // use for a value not yet read.
    return props[name].m_lResult == 0 && props[name].Kind() == kPropKindLong ? props[name].GetLong() : -1;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class CameraDispatch : public CameraControllerFixture {};

// Changes one property after another on the camera and waits until the matching getter moves,
// without the test telling the controller about it.
TEST_F(CameraDispatch, AChangeOnTheCameraShowsInEveryFamilyAfterTheNextSettingsChange)
{
    KVTCtrlCamera& controller = Controller();
    // Ties together the session's name for a property, its code at the camera and the controller's
    // getter. The value has to differ from the one the camera starts with, because the loop waits
    // for a change.
    const struct Family {
        const char* name;
        std::uint16_t code;
        std::int64_t value;
        long (KVTCtrlCamera::*get)();
    } families[] = {
        {"ShutterSpeed", camsim::prop::ExposureTime, 16667, &KVTCtrlCamera::GetShutterSpeed},
        {"Aperture", camsim::prop::FNumber, 560, &KVTCtrlCamera::GetAperture},
        {"Sensitivity", camsim::prop::Iso, 800, &KVTCtrlCamera::GetSensitivity},
        {"WBMode", camsim::prop::WhiteBalance, 6, &KVTCtrlCamera::GetWBMode},
        {"WBColorTemp", 0xD017, 6500, &KVTCtrlCamera::GetWBColorTemp},
        {"AEMode", camsim::prop::ExposureProgram, 3, &KVTCtrlCamera::GetAEMode},
        {"Mode", camsim::prop::ShootingMode, 0x3, &KVTCtrlCamera::GetMode},
        {"MeteringMode", camsim::prop::Metering, 4, &KVTCtrlCamera::GetMeteringMode},
        {"FocusMode", camsim::prop::FocusMode, 1, &KVTCtrlCamera::GetFocusMode},
        {"DynamicRange", 0xD007, 300, &KVTCtrlCamera::GetDynamicRange},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        const long before = (controller.*f.get)();
        // An unread cache would make the wait below pass on the first read of the old value, so
        // the cache must be filled before the camera is changed.
        ASSERT_NE(before, -1);
        ASSERT_TRUE(m_camera->setProperty(f.code, f.value));
        ASSERT_TRUE(WaitFor([&] { return (controller.*f.get)() != before; }));
        // Compared with a fresh session read instead of the number in the table, so the table need
        // not know in what form the session hands the value on.
        EXPECT_EQ((controller.*f.get)(), SessionValue(Session(), f.name));
    }
    // The exposure-bias family answers by position on its scale.
    const long position = controller.GetExposureBiasPosition();
    // Kept out of the table because the getter gives a position and not the property's value; the
    // expected side puts the session's value through the same conversion.
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::ExposureBias, 300));
    ASSERT_TRUE(WaitFor([&] { return controller.GetExposureBiasPosition() != position; }));
    EXPECT_EQ(controller.GetExposureBiasPosition(),
              KVTCtrlCamera::ExposureBiasPosition(SessionValue(Session(), "ExposureBias"), false));
}

// For each setter, first an offered value, whose single write must lie between the two busy codes,
// then one not offered, which must cause one refresh report and no write.
TEST_F(CameraDispatch, ASetterWritesBetweenTheBusyCodesAndAValueTheCameraDoesNotOfferOnlyRefreshes)
{
    KVTCtrlCamera& controller = Controller();
    // The values column holds small functions because the list getters differ in their parameters:
    // the one for shutter speed takes a flag.
    const struct Setter {
        const char* name;
        std::uint16_t code;
        std::vector<long> (*values)(KVTCtrlCamera&);
        long (KVTCtrlCamera::*get)();
        void (KVTCtrlCamera::*set)(long);
    } setters[] = {
        {"ShutterSpeed", camsim::prop::ExposureTime, [](KVTCtrlCamera& c) { return c.GetShutterSpeedValues(false); },
         &KVTCtrlCamera::GetShutterSpeed, &KVTCtrlCamera::SetShutterSpeed},
        {"Aperture", camsim::prop::FNumber, [](KVTCtrlCamera& c) { return c.GetApertureValues(); },
         &KVTCtrlCamera::GetAperture, &KVTCtrlCamera::SetAperture},
        {"Sensitivity", camsim::prop::Iso, [](KVTCtrlCamera& c) { return c.GetSensitivityValues(); },
         &KVTCtrlCamera::GetSensitivity, &KVTCtrlCamera::SetSensitivity},
        {"WBMode", camsim::prop::WhiteBalance, [](KVTCtrlCamera& c) { return c.GetWBModeValues(); },
         &KVTCtrlCamera::GetWBMode, &KVTCtrlCamera::SetWBMode},
        {"WBColorTemp", 0xD017, [](KVTCtrlCamera& c) { return c.GetWBColorTempValues(); },
         &KVTCtrlCamera::GetWBColorTemp, &KVTCtrlCamera::SetWBColorTemp},
    };
    for (const Setter& s : setters) {
        SCOPED_TRACE(s.name);
        const std::vector<long> values = s.values(controller);
        // With at least two offered values there is one that differs from the current value, which
        // the choice of target needs.
        ASSERT_GE(values.size(), 2u);
        // Takes the last offered value unless it is the current one, then the first. With 200, 400
        // and 800 on offer and 800 set, the target is 200.
        const long target = values.back() != (controller.*s.get)() ? values.back() : values.front();
        // Also empties camsim's history, so the positions compared below count from this setter's
        // start.
        ClearRecords();
        (controller.*s.set)(target);
        const std::vector<Raised> raised = RaisedCodes();
        // Finds the first disable code, then the first enable code after it. If there is no
        // disable code the second search starts at the end and finds nothing, so the one assertion
        // below covers both.
        const auto busy = std::find_if(raised.begin(), raised.end(),
                                       [](const Raised& r) { return r.code == NOTIFY_CONTROLS_DISABLE; });
        const auto free = std::find_if(busy, raised.end(),
                                       [](const Raised& r) { return r.code == NOTIFY_CONTROLS_ENABLE; });
        ASSERT_NE(free, raised.end());
        const std::vector<camsim::HistoryEntry> history = m_camera->history();
        // Positions in the history are kept, not the entries, because they are compared with the
        // history's length at each busy code.
        std::vector<std::size_t> writes;
        for (std::size_t i = 0; i < history.size(); ++i)
            if (history[i].kind == camsim::HistoryEntry::Kind::Write && history[i].property == s.code)
                writes.push_back(i);
        ASSERT_EQ(writes.size(), 1u);
        // A code's historyAt is the number of entries at that moment. If disable came at 0 entries
        // and enable at 1, a write at position 0 passes both checks: 0 is not below 0, and 0 is
        // below 1.
        EXPECT_GE(writes[0], busy->historyAt);
        EXPECT_LT(writes[0], free->historyAt);
        EXPECT_EQ(history[writes[0]].response, ptp::rc::OK);

        // The camera's own change event for the write above is handed on first: a wait inside the next setter
        // turns the main loop, which would hand it on in the middle of what the refused value is counted for.
        ASSERT_TRUE(WaitFor([&] {
            // A fresh copy on each turn, as the session may raise codes while the wait runs. An
            // entry counts only if the write was already in the history when it was raised.
            const std::vector<Raised> now = RaisedCodes();
            return std::any_of(now.begin(), now.end(), [&](const Raised& r) {
                return r.code == NOTIFY_CAMERA_SETTINGS_CHANGED && r.historyAt > writes[0];
            });
        }));
        // Drops the reports of the accepted write, so the single refresh counted below can come
        // only from the refused value.
        ClearRecords();
        (controller.*s.set)(0x7FFF0001);
        EXPECT_EQ(ReportCount(NOTIFY_CAMERA_SETTINGS_CHANGED), 1u);
        EXPECT_TRUE(Writes(s.code).empty());
        for (const Raised& r : RaisedCodes())
            EXPECT_TRUE(r.code != NOTIFY_CONTROLS_DISABLE && r.code != NOTIFY_CONTROLS_ENABLE)
                << "nothing is busy for a value that is not written";
    }
}

// The lists are compared whole, so a property added to the controller, dropped or moved in order
// has to be changed here too.
TEST_F(CameraDispatch, WhileShownItWatchesItsPropertiesInOrder)
{
    KVTCtrlCamera& controller = Controller();
    const std::vector<std::string> expected = {"CommandDialStatus",
                                               "ShutterSpeed",
                                               "BulbShoot",
                                               "Aperture",
                                               "Sensitivity",
                                               "WBMode",
                                               "WBTune",
                                               "WBColorTemp",
                                               "ExposureBias",
                                               "Mode",
                                               "AEMode",
                                               "MeteringMode",
                                               "FocusMode",
                                               "DynamicRange",
                                               "ReleaseStatus",
                                               "FocusPos",
                                               "InterlockAEAFArea",
                                               "Copyright",
                                               "UserComment",
                                               "FocusSizeSingle",
                                               "FocusSizeZone",
                                               "CustomWBSize",
                                               "CustomWBMode1",
                                               "CustomWBMode2",
                                               "CustomWBMode3",
                                               "CustomWBMode4",
                                               "CustomWBMode5",
                                               "CapRelease",
                                               "FocusLimiterMode",
                                               "FocusLimiter",
                                               "FocusLimiterPos",
                                               "FocusScaleUnit",
                                               "DriveMode",
                                               "LensZoomPosCapability",
                                               "LensZoomPos",
                                               "LensZoomSpeed",
                                               "CapLensZoomOperation"};
    // Reads the session's list anew on each call, so the same helper serves before and after
    // hiding.
    auto watched = [&] {
        std::vector<std::string> names;
        for (const PropKeyRecord& record : CKVCameraTestAccess::watched(Session()))
            names.push_back(record.name);
        return names;
    };
    // The session adds "CropMode" on every model with a crop mode.
    std::vector<std::string> shown = expected;
    shown.push_back("CropMode");
    EXPECT_EQ(watched(), shown);
    // Hiding the controller withdraws all the names it asked for; the session's own entry stays.
    m_host->ShowPanel(controller.GetCtrlID(), false);
    EXPECT_EQ(watched(), std::vector<std::string>{"CropMode"});
}

// Sets the same panel twice and then none, which makes two changes out of three calls.
TEST_F(CameraDispatch, TheShootingPanelIsReportedOnlyWhenItChanges)
{
    KVTCtrlCamera& controller = Controller();
    // Holds the panel for the whole test; the controller is told to forget it before this
    // reference goes.
    const PanelRef panel = PanelRef::Adopt(new TestShootingPanel(PANEL_ID_SEQUENTIAL_SHOOTING));
    controller.SetShootingPanel(static_cast<KVTController*>(panel.get()));
    // The repeated call must not add a report, so the count below stays at 1.
    controller.SetShootingPanel(static_cast<KVTController*>(panel.get()));
    EXPECT_EQ(ReportCount(CAMERA_EVENT_SHOOTING_STATE), 1u);
    EXPECT_TRUE(controller.IsBracketingPanel());
    EXPECT_TRUE(controller.IsShootingPanelActive());
    // Clearing the panel is a change as well and brings the count to 2.
    controller.SetShootingPanel(nullptr);
    EXPECT_EQ(ReportCount(CAMERA_EVENT_SHOOTING_STATE), 2u);
    EXPECT_FALSE(controller.IsShootingPanelActive());
}

// Starts a sequence through the controller, then sends the disconnection code straight to it, and
// checks the stop request, the order of reports and the emptied caches.
TEST_F(CameraDispatch, ADisconnectionDuringASequenceAsksThePanelToStopThenResetsAndReports)
{
    KVTCtrlCamera& controller = Controller();
    const PanelRef ref = PanelRef::Adopt(new TestShootingPanel(PANEL_ID_TIMELAPSE));
    auto* panel = static_cast<TestShootingPanel*>(ref.get());
    controller.SetShootingPanel(panel);
    ClearRecords();
    // With a shooting panel set, the bulb request starts that panel's sequence and returns 0, and
    // no release reaches the camera.
    ASSERT_EQ(controller.BulbShoot(), 0);
    EXPECT_EQ(panel->starts, 1);
    EXPECT_TRUE(controller.IsSequenceShooting());
    EXPECT_TRUE(Releases().empty()) << "the sequence releases, not the controller";
    // Guards the front() below, which may not be called on an empty list.
    ASSERT_FALSE(RaisedCodes().empty());
    EXPECT_EQ(RaisedCodes().front().code, NOTIFY_CONTROLS_DISABLE);

    // Set beforehand so that the reset has something to clear.
    controller.SetLensZoomOperating(true);
    ClearRecords();
    // Handed directly to the controller while camsim stays connected, so the effects are those of
    // the code alone.
    controller.OnNotify(NOTIFY_DISCONNECTED, 0);
    EXPECT_EQ(panel->stopRequests, 1);
    EXPECT_TRUE(panel->running) << "the controller only asked";
    // The order is part of the check: the limiter state is reported before the disconnection is
    // passed on.
    EXPECT_EQ(Reports(), (std::vector<long>{static_cast<long>(CAMERA_REPORT_LIMITER_STATE), NOTIFY_DISCONNECTED}));
    EXPECT_FALSE(controller.IsLensZoomOperating());
    // Back to the mark for a value not read, so nothing of the old camera can be taken for
    // current.
    EXPECT_EQ(controller.GetFocusLimiterMode(), -1);
    EXPECT_EQ(controller.GetLensZoomPos(), -1);
    // The controller lets go of the panel before the local reference releases it.
    controller.SetShootingPanel(nullptr);
}

// The parameter pairs a model with whether it has limiter positions, and the test derives its
// expected counts from that flag.
class CameraFocusDrive : public CameraControllerFixture,
                         public testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(CameraFocusDrive, CodesCountOnlyOnModelsWithLimiterPositions)
{
    const auto [model, limiter] = GetParam();
    KVTCtrlCamera& controller = Controller(model);
    // Sent to the controller directly; no focus drive runs at the camera.
    controller.OnNotify(NOTIFY_FOCUS_DRIVE_BEGIN, 0);
    EXPECT_EQ(controller.IsLimiterBusy(), limiter);
    EXPECT_EQ(ReportCount(NOTIFY_FOCUS_DRIVE_BEGIN), limiter ? 1u : 0u);
    controller.OnNotify(NOTIFY_FOCUS_DRIVE_END, 0);
    EXPECT_FALSE(controller.IsLimiterBusy());
    // Where the model has limiter positions, the end of the drive brings one position report; the
    // begin code has added none.
    EXPECT_EQ(ReportCount(CAMERA_REPORT_LIMITER_POSITION), limiter ? 1u : 0u);
    if (!limiter) {
        // The other models report nothing at all, neither the begin code nor the end code.
        EXPECT_TRUE(Reports().empty());
    }
    // A lens-zoom end leaves a running limiter operation busy.
    controller.OnNotify(NOTIFY_FOCUS_DRIVE_BEGIN, 0);
    // The end of a zoom is no counterpart to the begin code above, so it must not clear the busy
    // state.
    controller.OnNotify(NOTIFY_LENS_ZOOM_END, 0);
    EXPECT_EQ(controller.IsLimiterBusy(), limiter);
}

INSTANTIATE_TEST_SUITE_P(Models, CameraFocusDrive,
                         testing::Values(std::make_pair("Q-M3", false), std::make_pair("Q-M4", true)));

// Drives the limiter through the camera's property, where the table test below calls the state
// rule alone.
TEST_F(CameraDispatch, TheLimiterFollowsItsModeAndTheAFLock)
{
    KVTCtrlCamera& controller = Controller("Q-M4");
    // The value 2 puts the limiter in use and also sets the mode2 flag; the value 1 further down
    // takes it out of use again.
    ASSERT_TRUE(m_camera->setProperty(0xD228, 2));
    ASSERT_TRUE(WaitFor([&] { return controller.IsLimiterActive(); }));
    EXPECT_TRUE(controller.IsLimiterMode2());
    // At least one, because further settings changes during the wait may report the state again.
    EXPECT_GE(ReportCount(CAMERA_REPORT_LIMITER_STATE), 1u);
    ASSERT_TRUE(m_camera->setProperty(0xD228, 1));
    ASSERT_TRUE(WaitFor([&] { return !controller.IsLimiterActive(); }));
}

// NextLimiterState is static and works on its arguments alone, so the rule is tested without
// camera or host.
TEST(CameraLimiterState, TheNextStateFollowsModeLockAndMovedPositions)
{
    // Modes 2, 3 and 4 or the lock value 0x8000 put the limiter in use, and mode2 is set for mode
    // 2 alone. In use, the state is reported even if nothing moved. Out of use, what was in use
    // before reports the state, and what was not reports moved positions only.
    const struct {
        long mode, afLock;
        bool active, mode2, moved;
        // The expected step, given in the order active, mode2, reportState, reportPositions. So
        // {false, false, false, true} means unused, with just the positions announced.
        KVTCtrlCamera::LimiterStep next;
    } cases[] = {
        {2, 0, false, false, false, {true, true, true, false}},
        {3, 0, false, true, true, {true, false, true, false}},
        {4, 0x8000, false, false, false, {true, false, true, false}},
        {1, 0x8000, false, false, true, {true, false, true, false}},  // the AF lock keeps the limiter in use
        {1, 0, false, false, true, {false, false, false, true}},      // moved while unused: only announced
        {1, 0, true, true, true, {false, false, true, false}},        // moved while in use: no longer in use
        {1, 0, true, false, false, {false, false, true, false}},
        {-1, -1, true, true, false, {false, false, true, false}},  // nothing read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.afLock << " " << c.active << " " << c.moved);
        const KVTCtrlCamera::LimiterStep step = KVTCtrlCamera::NextLimiterState(c.mode, c.afLock, c.active, c.mode2,
                                                                                c.moved);
        // Compared field by field, so a failure names the part of the step that is wrong.
        EXPECT_EQ(step.active, c.next.active);
        EXPECT_EQ(step.mode2, c.next.mode2);
        EXPECT_EQ(step.reportState, c.next.reportState);
        EXPECT_EQ(step.reportPositions, c.next.reportPositions);
    }
}

}  // namespace
}  // namespace panelstest
