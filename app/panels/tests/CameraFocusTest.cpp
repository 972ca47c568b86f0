// The controller's focus and lens operations against camsim: the three locks, focus now, focus steps, the focus
// presets and the lens they were taken with, the lens zoom with its drive loop; and the focus grid as a table.
#include <thread>

#include "CameraControllerFixture.h"
#include "panels/framework/ControlSettingArchive.h"

namespace panelstest {
namespace {

constexpr std::uint16_t kFocusPosition = 0xD171;
// The AF lock's toggle reads the live-view image size, which the live-view hub has the session follow.
constexpr const char* kLiveViewImageSize = "LiveViewImageSize";

// Find and ReleaseAt both answer the size of what they searched when nothing matches, so a caller
// has to compare the result with that size before using it as an index.
class CameraFocus : public CameraControllerFixture {
protected:
    // The index in the timeline of the first entry with that code (reported or raised) at or after from.
    static std::size_t Find(const std::vector<Raised>& timeline, long code, bool report, std::size_t from = 0)
    {
        // The report flag is part of the match, so a code that was raised and the same code
        // reported are told apart. A search that starts at the size gives the size again, so
        // searches can be chained and only the last result checked.
        for (std::size_t i = from; i < timeline.size(); ++i)
            if (timeline[i].code == code && timeline[i].report == report)
                return i;
        return timeline.size();
    }
    // The index in camsim's history of the first release of that function, or the history's size.
    std::size_t ReleaseAt(std::uint32_t function)
    {
        // One local copy is searched, so the index found, or the size given on a miss, belongs to
        // a single state of the history.
        const std::vector<camsim::HistoryEntry> history = m_camera->history();
        for (std::size_t i = 0; i < history.size(); ++i)
            if (history[i].kind == camsim::HistoryEntry::Kind::Release && history[i].function == function)
                return i;
        return history.size();
    }
};

// One lock of one model. The toggle and the query are member pointers, so one test body drives all
// three locks; bit is the lock's bit in the camera's release status, and the two codes are the
// release functions looked for in camsim's history.
struct LockCase {
    const char* model;
    void (KVTCtrlCamera::*toggle)();
    bool (KVTCtrlCamera::*locked)();
    std::uint32_t lockCode, unlockCode;
    std::uint64_t bit;
};

// googletest finds this by argument-dependent lookup and names the case with it in its output.
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.model << " lock 0x" << std::hex << c.lockCode; }

class LockToggle : public CameraFocus, public testing::WithParamInterface<LockCase> {};

TEST_P(LockToggle, SetsAndClearsTheCamerasBitBetweenTheBusyCodesAndReportsTheToggle)
{
    const LockCase& c = GetParam();
    KVTCtrlCamera& controller = Controller(c.model, {kLiveViewImageSize});
    for (const bool lock : {true, false}) {
        SCOPED_TRACE(lock ? "lock" : "unlock");
        // Both passes use the same controller, the second starting from the lock the first one
        // set. Without clearing, the second pass would find the first pass's busy code.
        ClearRecords();
        (controller.*c.toggle)();
        // The camera's own bit and the controller's answer are checked apart, as either could be
        // right without the other.
        EXPECT_EQ((CameraValue(camsim::prop::ReleaseStatus) & static_cast<std::int64_t>(c.bit)) != 0, lock);
        EXPECT_EQ((controller.*c.locked)(), lock);
        // 105, the release, 16385, 106.
        const std::vector<Raised> timeline = Timeline();
        // Each search starts where the one before ended, so the three entries must come in this
        // order. If one is missing, the later searches start at the timeline's size and free
        // equals that size, so the single assertion below covers all three indexes.
        const std::size_t busy = Find(timeline, NOTIFY_CONTROLS_DISABLE, false);
        const std::size_t toggled = Find(timeline, CAMERA_EVENT_SHOOTING_STATE, true, busy);
        const std::size_t free = Find(timeline, NOTIFY_CONTROLS_ENABLE, false, toggled);
        ASSERT_LT(free, timeline.size());
        const std::size_t release = ReleaseAt(lock ? c.lockCode : c.unlockCode);
        // historyAt is compared with an index in camsim's history. A release at the very index
        // noted with the busy code came after it, hence the comparison that allows equality;
        // against the toggle's report it must be strictly lower.
        EXPECT_GE(release, timeline[busy].historyAt);
        EXPECT_LT(release, timeline[toggled].historyAt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Locks, LockToggle,
    testing::Values(LockCase{"Q-M4", &KVTCtrlCamera::ToggleAFLock, &KVTCtrlCamera::IsAFLocked, 0x9100, 1, 0x8000},
                    LockCase{"Q-M4", &KVTCtrlCamera::ToggleAELock, &KVTCtrlCamera::IsAELocked, 0x9000, 2, 0x4000},
                    // The third lock is set on the common profile only (of the models camsim serves).
                    LockCase{"Q70C", &KVTCtrlCamera::ToggleThirdLock, &KVTCtrlCamera::IsThirdLocked, 0x9200, 0x40,
                             0x2000}));

TEST_F(CameraFocus, TheLocksAreLetGoBeforeAModeChange)
{
    KVTCtrlCamera& controller = Controller("Q-M4", {kLiveViewImageSize});
    controller.ToggleAFLock();
    ASSERT_TRUE(controller.IsAFLocked());
    ClearRecords();
    // The present modes are passed back in, so the unlock must happen even when the call asks for
    // no different mode.
    controller.SetMode(controller.GetMode(), controller.GetAEMode());
    EXPECT_FALSE(controller.IsAFLocked());
    // Function 1 is the AF lock's unlock code, as in the table of locks above.
    const std::size_t unlock = ReleaseAt(1);
    const std::vector<camsim::HistoryEntry> history = m_camera->history();
    ASSERT_LT(unlock, history.size());
    // The entry's kind is not looked at: any entry on the exposure program ahead of the unlock
    // fails the test. The assertion above keeps the loop inside the history.
    for (std::size_t i = 0; i < unlock; ++i)
        EXPECT_NE(history[i].property, camsim::prop::ExposureProgram) << "the AE mode is written after the unlock";
}

// focusMode is set at the camera beforehand; firstStage is the release function FocusNow must then
// send, which depends on both the model and the mode.
struct FocusNowCase {
    const char* model;
    std::int64_t focusMode;
    std::uint32_t firstStage;
};

void PrintTo(const FocusNowCase& c, std::ostream* os)
{
    *os << c.model << " first stage 0x" << std::hex << c.firstStage;
}

class FocusNow : public CameraFocus, public testing::WithParamInterface<FocusNowCase> {};

TEST_P(FocusNow, BringsTheLensToTheSubject)
{
    const FocusNowCase& c = GetParam();
    KVTCtrlCamera& controller = Controller(c.model);
    // Done only where the session has no temporary PC priority mode. An answer other than 0 ends
    // the test before any focusing.
    if (!Session().IsTempPCPriorityModeSupport()) {
        ASSERT_EQ(Session().SetAppCameraPriorityMode(2, 500, 0, 0), 0);
    }
    // The mode is set at the camera and reaches the controller later. Without the wait FocusNow
    // could still act on the old mode, and the expected first stage goes with the new one.
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::FocusMode, c.focusMode));
    ASSERT_TRUE(WaitFor([&] { return controller.GetFocusMode() == c.focusMode; }));
    ASSERT_EQ(m_camera->command("subject-focus 820"), "ok");
    ClearRecords();
    controller.FocusNow();
    // The first stage must already be in the history when FocusNow returns, whereas the lens is
    // given time to arrive at 820.
    EXPECT_LT(ReleaseAt(c.firstStage), m_camera->history().size());
    EXPECT_TRUE(WaitFor([&] { return CameraValue(kFocusPosition) == 820; }));
}

// On the Q-M4 the focus mode alone changes the first stage: 0x9300 for 0x8001 and 0xA000 for 1.
// The Q-Ar2 uses 0x9100 for the same 0x8001.
INSTANTIATE_TEST_SUITE_P(Pairs, FocusNow,
                         testing::Values(FocusNowCase{"Q-M4", 0x8001, 0x9300}, FocusNowCase{"Q-M4", 1, 0xA000},
                                         FocusNowCase{"Q-Ar2", 0x8001, 0x9100}));

TEST_F(CameraFocus, StepsFollowTheLensRangeAndStayWithinIt)
{
    KVTCtrlCamera& controller = Controller("Q-M4");
    // The lens's range is 0 to 1000 with a step of 1 and no margins.
    const struct {
        std::int64_t from;
        int step;
        std::int64_t to;
    } steps[] = {{500, 1, 501},  {500, -1, 499}, {500, 2, 501}, {500, 3, 666},
                 {500, -3, 334}, {950, 3, 1000}, {40, -3, 0}};
    // Sizes 1 and 2 both move this lens by 1. Size 3 moves it by 166, about a sixth of the range:
    // 500 goes to 666 or 334. From 950 and 40 the same step would give 1116 and -126, so it ends
    // at 1000 and 0.
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.from << " " << s.step);
        // Each row sets its own start, so no row builds on the one before. There is no wait before
        // the step, so StepFocus has to work from the camera's present position.
        ASSERT_TRUE(m_camera->setProperty(kFocusPosition, s.from));
        controller.StepFocus(s.step);
        EXPECT_EQ(CameraValue(kFocusPosition), s.to);
    }
    // Sizes 0 and 4 are outside those used in the table. Looking at the writes and not at the
    // position also catches a write of the value already there.
    ClearRecords();
    controller.StepFocus(0);
    controller.StepFocus(4);
    EXPECT_TRUE(Writes(kFocusPosition).empty());
}

TEST_F(CameraFocus, APresetIsRecalledForTheLensItWasTakenWithOnly)
{
    KVTCtrlCamera& controller = Controller("Q-M4");
    ASSERT_TRUE(m_camera->setProperty(kFocusPosition, 300));
    // The controller may still know the old position, and a save then stores that one. So each try
    // passes on a settings change, saves again over the last attempt and ends once the preset
    // reads 300.
    ASSERT_TRUE(WaitFor([&] {
        controller.OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        return controller.SaveFocusPreset(2) && controller.GetFocusPreset(2) == 300;
    }));
    // Saving preset 2 leaves preset 1 empty, and the numbers 0 and 4 are refused.
    EXPECT_TRUE(controller.HasFocusPreset(2));
    EXPECT_FALSE(controller.HasFocusPreset(1));
    EXPECT_FALSE(controller.SaveFocusPreset(0));
    EXPECT_FALSE(controller.SaveFocusPreset(4));

    // The lens is moved away so that the recall has a distance to cover, and the focus mode is
    // noted first to compare with afterwards.
    ASSERT_TRUE(m_camera->setProperty(kFocusPosition, 700));
    const std::int64_t focusMode = CameraValue(camsim::prop::FocusMode);
    ClearRecords();
    controller.RecallFocusPreset(2);
    EXPECT_EQ(CameraValue(kFocusPosition), 300);
    EXPECT_EQ(CameraValue(camsim::prop::FocusMode), focusMode) << "the focus mode is put back";

    ASSERT_EQ(m_camera->command("lens KX 35mm F1.4"), "ok");
    ASSERT_TRUE(m_camera->setProperty(kFocusPosition, 700));
    // Cleared after the lens change and the move to 700, so that the empty history below speaks
    // for the recall alone.
    ClearRecords();
    controller.RecallFocusPreset(2);
    EXPECT_TRUE(m_camera->history().empty()) << "nothing is written for another lens";
    EXPECT_EQ(CameraValue(kFocusPosition), 700);

    // The presets are kept in the process's settings cache, not in the file.
    m_host->SaveSettings();
    const host::plist::Dictionary cache = GetSettingCache();
    // The two assertions come before the dereference: at() throws for a missing key, and
    // dictionary() can answer null.
    ASSERT_TRUE(cache.count("262"));
    ASSERT_NE(cache.at("262").dictionary(), nullptr);
    EXPECT_TRUE(cache.at("262").dictionary()->count("m_lFocusPos"));
    // The settings were saved just above, so the file is up to date when its raw bytes are
    // searched for the name.
    EXPECT_EQ(Bytes(SettingsFile()).find("m_lFocusPos"), std::string::npos);
}

TEST_F(CameraFocus, LensZoomStepsStayWithinTheLensRange)
{
    KVTCtrlCamera& controller = Controller("Q-V2");
    // Both start at a value the range does not have, so an output left unwritten would fail the
    // checks. The maximum is the first argument.
    long max = -1, min = -1;
    ASSERT_TRUE(controller.GetLensZoomPosRange(&max, &min));
    ASSERT_EQ(min, 0);
    ASSERT_EQ(max, 100);
    const struct {
        std::int64_t from;
        int step;
        std::int64_t to;
    } steps[] = {{50, 0, 47}, {50, 1, 49}, {50, 2, 51}, {50, 3, 53}, {100, 3, 100}, {2, 0, 0}};
    // The step is an index and not a signed amount: from 50, the values 0 to 3 give 47, 49, 51 and
    // 53, which is -3, -1, +1 and +3. From 100 and 2 the outer steps stop at 100 and 0.
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.from << " " << s.step);
        ASSERT_TRUE(m_camera->setProperty(camsim::prop::ZoomPosition, s.from));
        ClearRecords();
        controller.StepLensZoom(s.step);
        const std::vector<camsim::HistoryEntry> writes = Writes(camsim::prop::ZoomPosition);
        // One write is expected in every row, even at 100, where the value written equals the one
        // already set.
        ASSERT_EQ(writes.size(), 1u);
        // The history keeps values as text, hence the conversion.
        EXPECT_EQ(writes[0].value, std::to_string(s.to));
    }
}

TEST_F(CameraFocus, TheSliderGivesSpeedStepsWithinTheCamerasList)
{
    KVTCtrlCamera& controller = Controller("Q-V2");
    // camsim offers three lens-zoom speeds.
    const struct {
        double t;
        bool changed;
        long speed;
    } cases[] = {{0.5, false, 0}, {1.0, true, 3},   {0.0, true, -3},  {0.7, true, 1},
                 {0.2, true, -1}, {1.5, false, -1}, {-0.1, false, -1}};
    // The results fit (t - 0.5) * 6 cut toward zero: 0.7 gives 1.2 and so 1, 0.2 gives -1.8 and so
    // -1. The rows share one controller and their order matters: 1.5 and -0.1 are refused and
    // leave the -1 of the row before them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(controller.SetLensZoomSpeedFromSlider(c.t), c.changed);
        EXPECT_EQ(controller.GetLensZoomSpeed(), c.speed);
    }
}

TEST_F(CameraFocus, TheDriveLoopMovesTheZoomAndEndsOnAStopFromAnotherThread)
{
    KVTCtrlCamera& controller = Controller("Q-V2");
    ASSERT_TRUE(controller.SetLensZoomSpeedFromSlider(1.0));
    // RunLensZoom keeps its thread until the zoom ends, so it gets one of its own while the other
    // thread changes the speed and asks for the stop.
    std::thread loop([&] { controller.RunLensZoom(); });
    std::thread steering([&] {
        // Changing the speed keeps the loop going; then a stop is asked.
        for (int i = 0; i < 20; ++i) {
            // Every call gives a slider value different from the last, starting from the 1.0 set
            // above, so the running loop meets twenty changes over about 400 ms.
            controller.SetLensZoomSpeedFromSlider(i % 2 ? 1.0 : 0.9);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The answer tells who has to stop the zoom: on true the loop is gone and the call falls
        // to this thread, otherwise the loop does it on its way out.
        if (controller.RequestLensZoomStop())
            controller.StopLensZoom();  // the loop had ended: the caller stops the zoom
    });
    // Both threads are joined before anything is checked, so the state read below is final and the
    // references they captured are still valid while they run.
    steering.join();
    loop.join();
    EXPECT_EQ(controller.GetLensZoomState(), 0u);
    EXPECT_EQ(controller.GetLensZoomOperation(), 0u);
    EXPECT_EQ(m_camera->propertyText(camsim::prop::LensZoomOperation), "2,0,10");
    const std::int64_t stopped = CameraValue(camsim::prop::ZoomPosition);
    EXPECT_GT(stopped, 0);
    // A zoom still running at the camera would move on during this pause and change the position
    // read before it.
    Pump(0.3);
    EXPECT_EQ(CameraValue(camsim::prop::ZoomPosition), stopped);
}

TEST(CameraFocusGrid, CellsAreBuiltHitHalfOpenAndGiveSquares)
{
    const PanelRef ref = PanelRef::Adopt(new KVTCtrlCamera());
    auto& controller = static_cast<KVTCtrlCamera&>(*ref);
    // Before a grid is built, the count and the hit test both answer -1, which cannot be mistaken
    // for cell 0.
    EXPECT_EQ(controller.GetGridCellCount(), -1);
    EXPECT_EQ(controller.HitTestGrid(1, 1), -1) << "no grid yet";
    // The area starts at 10,20 and is divided into 19 columns and 19 rows: 190 / 19 = 10, 95 / 19
    // = 5, and 19 * 19 = 361 cells.
    controller.BuildFocusGrid(10, 20, 190, 95);  // cells of 10 x 5
    ASSERT_EQ(controller.GetGridCellCount(), 361);
    // Columns and rows run from -9 to 9, so the centre is index 9 * 19 + 9 = 180. Its middle is 10
    // + 9 * 10 + 5 = 105 across and 20 + 9 * 5 + 2.5 = 67.5 down.
    const FocusGridCell* centre = controller.GetGridCell(180);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->column, 0);
    EXPECT_EQ(centre->row, 0);
    EXPECT_FLOAT_EQ(centre->centreX, 105);
    EXPECT_FLOAT_EQ(centre->centreY, 67.5);

    // Indexes run along the rows, so one cell down from 0 is 19. A cell owns its left and top
    // edges: x 19.99 is still cell 0 and 20 is cell 1. The grid's far edges, x 200 and y 115, are
    // therefore already outside.
    const struct {
        double x, y;
        long cell;
    } hits[] = {{10, 20, 0},   {19.99, 24.99, 0}, {20, 20, 1},    {10, 25, 19},    {199.99, 114.99, 360},
                {200, 50, -1}, {50, 115, -1},     {9.99, 50, -1}, {105, 67.5, 180}};
    for (const auto& h : hits)
        EXPECT_EQ(controller.HitTestGrid(h.x, h.y), h.cell) << h.x << "," << h.y;
    // This lookup goes by column and row, each from -9 to 9, and not by a point; 10 is one past
    // the last column.
    EXPECT_EQ(controller.FindGridCell(-9, -9), 0);
    EXPECT_EQ(controller.FindGridCell(9, 9), 360);
    EXPECT_EQ(controller.FindGridCell(10, 0), -1);

    const FocusGridCellRect* square = controller.GetGridCellRect(-9, -9);
    EXPECT_EQ(square->column, -9);
    // Cell 0 spans x 10 to 20 and is 5 high, so the square starts at 10 + (10 - 5) / 2 = 12.5.
    EXPECT_FLOAT_EQ(square->x, 12.5);  // a square of the cell's height, centred across it
    EXPECT_FLOAT_EQ(square->y, 20);
    EXPECT_FLOAT_EQ(square->width, 5);
    EXPECT_FLOAT_EQ(square->height, 5);
    // A cell that does not exist gives a record of width 0, not null. Since each call overwrites
    // the same record, a caller that needs two rectangles at once must copy the first.
    const FocusGridCellRect* none = controller.GetGridCellRect(12, 0);
    EXPECT_EQ(none, square) << "one record, reused";
    EXPECT_EQ(none->column, 12);
    EXPECT_FLOAT_EQ(none->width, 0);

    // A second build reuses the cells.
    controller.BuildFocusGrid(0, 0, 19, 19);
    // The old pointer must stay valid across a build. The cells now measure 1 by 1, so 9.5,9.5
    // falls in the tenth column and row, which is again 180.
    EXPECT_EQ(controller.GetGridCell(180), centre);
    EXPECT_EQ(controller.HitTestGrid(9.5, 9.5), 180);
}

}  // namespace
}  // namespace panelstest
