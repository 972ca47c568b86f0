// Exposure bracketing through the camera-operation controller's shoot entry on the real stack against camsim: the
// positions each AE mode and order visits in third stops, recorded by every picture; the shots planned against the
// pictures landed; automatic sensitivity refused with 16388; and every exposure setting put back afterwards.
#include "SequencePanelsFixture.h"
#include "camsim/VendorCodes.h"

namespace panelstest {
namespace {

// The standard EXIF tags for exposure time and F-number. Both are read as fractions and scaled to
// the units of the two lists below, microseconds and hundredths of an F-number, so that a picture
// can be looked up as a pair of indexes.
constexpr std::uint16_t kExposureTimeTag = 0x829A, kFNumberTag = 0x829D;
// camsim's third stops: 1/4000 s to 1 s then bulb; F2.8 to F22.
const std::vector<std::int64_t> kSpeeds = {
    244,   307,    387,    488,    615,    775,    976,    1230,   1550,   1953,   2460,   3100,  3906,
    4921,  6200,   7812,   9843,   12401,  15625,  19686,  24803,  31250,  39372,  49606,  62500, 78745,
    99212, 125000, 157490, 198425, 250000, 314980, 396850, 500000, 629960, 793700, 1000000};
// One index is a third stop here as in kSpeeds, so a bracketing step counts in indexes in either
// list: index 6 is F5.6, and two thirds further on is index 8, F7.1.
const std::vector<std::int64_t> kApertures = {280, 320,  360,  400,  450,  500,  560,  630,  710, 800,
                                              900, 1000, 1100, 1300, 1400, 1600, 1800, 2000, 2200};

// The cases fill this by position, so a field added or moved here shifts the meaning of each case
// below.
struct BracketCase {
    const char* name;
    std::int64_t aeMode;  // 1 M, 3 A, 4 S, 6 P
    // As the cases use them, order 0 takes the unchanged exposure first, 1 goes forward and 2 in
    // reverse; step 0 is 1/3 EV, 1 is 1/2 EV and 2 is 1 EV. The count is what is asked for, and
    // pictures may hold fewer.
    int order, step, count;
    std::size_t shutter, aperture;                              // indexes at the start
    std::vector<std::pair<std::size_t, std::size_t>> pictures;  // the indexes each picture records, in order
};

// GoogleTest finds this by argument-dependent lookup and prints the readable name with a failing
// case instead of the raw bytes.
void PrintTo(const BracketCase& c, std::ostream* os) { *os << c.name; }

class ExposureBracketing : public SequencePanelsFixture {
protected:
    // The controller and the bracketing panel over a Q-M4 (temporary computer priority, no seamless live view)
    // set to that exposure, in that focus mode.
    KVTCtrlSequentialShooting& Bracketing(std::int64_t aeMode, std::size_t shutter, std::size_t aperture,
                                          std::int64_t focusMode = kManualFocus)
    {
        // The lambdas capture the arguments by reference, so they are good only while this call is
        // on the stack.
        KVTCtrlSequentialShooting& panel = SequencePanels(
            "Q-M4",
            [&](camsim::Simulator& camera) {
                // The list comes before the mode, so that whichever mode a case sets is already
                // among the values on offer.
                EXPECT_TRUE(camera.setPropertyValues(camsim::prop::ExposureProgram, {1, 3, 4, 6}));
                EXPECT_TRUE(camera.setProperty(camsim::prop::ExposureProgram, aeMode));
                EXPECT_TRUE(camera.setProperty(camsim::prop::ExposureTime, kSpeeds[shutter]));
                EXPECT_TRUE(camera.setProperty(camsim::prop::FNumber, kApertures[aperture]));
                EXPECT_TRUE(camera.setProperty(camsim::prop::FocusMode, focusMode));
            },
            [&] { return ShowsExposure(aeMode, shutter, aperture); });
        // Taken after the set-up, so it holds the case's starting exposure. A test that changes a
        // setting later has to take it again before its run.
        m_before = Exposure();
        return panel;
    }
    // Asks the controller panel and not the camera, so it turns true only once the values set on
    // camsim have reached the panel a run starts from.
    bool ShowsExposure(std::int64_t aeMode, std::size_t shutter, std::size_t aperture)
    {
        auto* c = static_cast<KVTCtrlCamera*>(m_host->FindPanel(PANEL_ID_CAMERA));
        return c->GetAEMode() == aeMode && c->GetShutterSpeed() == kSpeeds[shutter] &&
               c->GetAperture() == kApertures[aperture];
    }
    // Read from the camera itself, in a fixed order so that two snapshots compare entry by entry.
    // A property camsim does not give stays an empty optional and equals only another empty one.
    std::vector<std::optional<std::int64_t>> Exposure()
    {
        std::vector<std::optional<std::int64_t>> values;
        for (std::uint16_t code : {camsim::prop::ExposureProgram, camsim::prop::ExposureTime, camsim::prop::FNumber,
                                   camsim::prop::ExposureBias, camsim::prop::Iso, camsim::prop::FocusMode})
            values.push_back(m_camera->property(code));
        return values;
    }

    std::vector<std::optional<std::int64_t>> m_before;
};

class ExposurePositions : public ExposureBracketing, public testing::WithParamInterface<BracketCase> {};

TEST_P(ExposurePositions, EachPictureRecordsItsThirdStopAndTheCameraIsPutBack)
{
    const BracketCase& c = GetParam();
    KVTCtrlSequentialShooting& panel = Bracketing(c.aeMode, c.shutter, c.aperture);
    panel.SetExposureBKTShootStep(c.step);
    panel.SetExposureBKTShootOrder(c.order);
    panel.SetExposureBKTShootCnt(c.count);
    panel.SetExposureBKTOn(true);
    // The shoot entry below belongs to the controller, so the run depends on the switch having
    // made this panel its shooting panel.
    ASSERT_EQ(m_controller->GetShootingPanel(), &panel);
    ASSERT_EQ(m_controller->BulbShoot(), 0);
    EXPECT_FALSE(panel.StartBKTShoot()) << "one run at a time";
    ASSERT_TRUE(WaitForRunEnd());

    // The order of this container becomes the order of the recorded pairs, which is how the
    // comparison below checks the shooting order as well as the positions.
    const auto saved = tethertest::landedFiles(shots());  // by shot number
    std::vector<std::pair<std::size_t, std::size_t>> recorded;
    for (const auto& [name, bytes] : saved) {
        const auto tags = testsupport::readExifTags(bytes);
        ASSERT_TRUE(tags) << name;
        const auto time = tags->exif.at(kExposureTimeTag), number = tags->exif.at(kFNumberTag);
        // 7812/1000000 s gives 7812, index 15, and 56/10 gives 560, index 6. A value the list
        // lacks gives the list's size as its index, which matches no expected pair, so the case
        // fails without reading past the end.
        const auto s = std::find(kSpeeds.begin(), kSpeeds.end(), time.numerator * 1000000 / time.denominator);
        const auto a = std::find(kApertures.begin(), kApertures.end(), number.numerator * 100 / number.denominator);
        recorded.push_back(
            {static_cast<std::size_t>(s - kSpeeds.begin()), static_cast<std::size_t>(a - kApertures.begin())});
    }
    EXPECT_EQ(recorded, c.pictures);
    // Compared with the pictures expected and not with c.count: a position beyond the slowest
    // speed is not planned at all.
    EXPECT_EQ(panel.GetShotsPlanned(), static_cast<int>(c.pictures.size()));
    EXPECT_EQ(panel.GetShotsTaken(), static_cast<int>(c.pictures.size()));
    EXPECT_EQ(WaitForFiles(c.pictures.size(), destination()).size(), c.pictures.size());
    // Polled, because the camera may show the last setting put back a little after the run's end
    // is heard.
    EXPECT_TRUE(waitUntil([&] { return Exposure() == m_before; })) << "every exposure setting put back";
}

// From shutter index 15, 1 EV is three third stops, giving 12 and 18; 1/2 EV in S moves the
// aperture by two indexes, from 6 to 8 and 4. At index 36, the slowest speed, three shots asked
// for become two, 35 and 36, as the next would be bulb. The tests are named by index because
// GoogleTest names take no spaces or commas.
INSTANTIATE_TEST_SUITE_P(
    ModesAndOrders, ExposurePositions,
    testing::Values(BracketCase{"M, forward, 1/3 EV", 1, 1, 0, 3, 15, 6, {{14, 6}, {15, 6}, {16, 6}}},
                    BracketCase{"A, unchanged first, 1 EV", 3, 0, 2, 3, 15, 6, {{15, 6}, {12, 6}, {18, 6}}},
                    BracketCase{"S, reverse, 1/2 EV", 4, 2, 1, 3, 15, 6, {{15, 8}, {15, 6}, {15, 4}}},
                    BracketCase{
                        "P, beyond the fastest speed", 6, 1, 0, 5, 1, 6, {{0, 5}, {0, 6}, {1, 6}, {2, 6}, {3, 6}}},
                    BracketCase{"M, at the slowest speed before bulb", 1, 1, 0, 3, 36, 6, {{35, 6}, {36, 6}}}),
    [](const testing::TestParamInfo<BracketCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(ExposureBracketing, AutomaticSensitivityTakesNoPictureReports16388AndPutsTheCameraBack)
{
    KVTCtrlSequentialShooting& panel = Bracketing(3, 15, 6);
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::Iso, -1));
    // Each try tells the controller to read its settings again. Without the wait the run could
    // start on the old sensitivity and take pictures.
    ASSERT_TRUE(waitUntil([&] {
        m_controller->OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        return m_controller->GetSensitivity() < 0;
    }));
    // The sensitivity changed after Bracketing took its snapshot, so the old one could never
    // match.
    m_before = Exposure();
    panel.SetExposureBKTOn(true);
    m_camera->clearHistory();
    Run();
    const std::vector<std::uint32_t> releases = Releases();
    // Only the picture release is counted, so other releases during the run do not fail the test.
    EXPECT_EQ(std::count(releases.begin(), releases.end(), 0x304u), 0) << "no picture";
    EXPECT_TRUE(tethertest::landedFiles(shots()).empty());
    EXPECT_EQ(ReportCount(BKT_NOTIFY_AUTO_SENSITIVITY), 1u);
    EXPECT_TRUE(waitUntil([&] { return Exposure() == m_before; }));
}

TEST_F(ExposureBracketing, ARunShotBeforeTheLastOnesEndReachedTheControllerIsRefusedAndRunsOnceItHas)
{
    KVTCtrlSequentialShooting& panel = Bracketing(1, 15, 6);
    panel.SetExposureBKTShootCnt(3);
    panel.SetExposureBKTOn(true);
    ASSERT_EQ(m_controller->BulbShoot(), 0);
    // The worker ends while the main loop does not turn: its end has not reached the controller.
    ASSERT_TRUE(panel.WaitForSequenceEnd(60000));
    ASSERT_EQ(panel.GetShotsTaken(), 3);
    // Either answer is accepted, but it must be honest: 0 means three more pictures, anything else
    // means none. The later totals depend on it.
    const long early = m_controller->BulbShoot();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(PicturesMade(), early == 0 ? 6u : 3u) << "a shoot that answered 0 lands its pictures";
    EXPECT_TRUE(m_controller->IsNotShooting()) << "the controller heard the end";

    Run();
    // The panel counts the shots of one run, while PicturesMade adds up over the runs.
    EXPECT_EQ(panel.GetShotsTaken(), 3);
    EXPECT_EQ(PicturesMade(), early == 0 ? 9u : 6u);
    std::size_t disabled = 0, enabled = 0;
    for (const Raised& r : RaisedCodes()) {
        disabled += r.code == NOTIFY_CONTROLS_DISABLE;
        enabled += r.code == NOTIFY_CONTROLS_ENABLE;
    }
    EXPECT_EQ(disabled, enabled) << "every busy code given back";
}

}  // namespace
}  // namespace panelstest

namespace panelstest {
namespace {

// How a run in autofocus can take no picture: camsim's own code for P (2), which no position rule knows, or P with
// automatic sensitivity, which exposure bracketing refuses.
struct PictureLessRun {
    const char* name;
    std::int64_t aeMode;
    std::int64_t iso;
};

void PrintTo(const PictureLessRun& c, std::ostream* os) { *os << c.name; }

// Uses the fixture without Bracketing, whose list of modes leaves out code 2; m_before therefore
// stays empty here.
class AFLockOfARun : public ExposureBracketing, public testing::WithParamInterface<PictureLessRun> {};

TEST_P(AFLockOfARun, IsLetGoSoThatTheNextTwoRunsInManualLandThreePicturesEach)
{
    const PictureLessRun& c = GetParam();
    KVTCtrlSequentialShooting& panel = SequencePanels("Q-M4", [&](camsim::Simulator& camera) {
        EXPECT_TRUE(camera.setProperty(camsim::prop::ExposureProgram, c.aeMode));
        EXPECT_TRUE(camera.setProperty(camsim::prop::Iso, c.iso));
        // Autofocus gives the run an AF lock to let go of; in manual focus the check on the
        // release status would prove little.
        EXPECT_TRUE(camera.setProperty(camsim::prop::FocusMode, kSingleAF));
    });
    panel.SetExposureBKTShootOrder(1);
    panel.SetExposureBKTShootStep(2);
    panel.SetExposureBKTShootCnt(3);
    panel.SetExposureBKTOn(true);
    Run();
    EXPECT_EQ(PicturesMade(), 0u);
    // Masked, so that other bits of the release status do not matter.
    EXPECT_EQ(CameraValue(camsim::prop::ReleaseStatus) & RELEASE_STATUS_AF_LOCK, 0) << "the run's AF lock let go";

    ASSERT_TRUE(m_camera->setProperty(camsim::prop::ExposureProgram, 1));
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::Iso, 200));
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::FocusMode, kManualFocus));
    // The controller must hold all three new values before the next run, or it would still see the
    // mode or sensitivity that took no picture.
    ASSERT_TRUE(WaitFor([&] {
        m_controller->OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        return m_controller->GetAEMode() == 1 && m_controller->GetFocusMode() == kManualFocus &&
               m_controller->GetSensitivity() == 200;
    }));
    // Bracketing is not switched on again: the panel must have stayed the active one after the run
    // without pictures. The total is 3 after the first pass and 6 after the second.
    for (std::size_t run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(m_controller->IsShootingPanelActive());
        Run();
        EXPECT_EQ(panel.GetShotsTaken(), 3);
        EXPECT_EQ(PicturesMade(), 3 * run);
    }
}

// Each case has one cause only: the unknown mode comes with a fixed sensitivity of 200, the
// automatic sensitivity with a mode the rules know.
INSTANTIATE_TEST_SUITE_P(Runs, AFLockOfARun,
                         testing::Values(PictureLessRun{"camsim's P", 2, 200},
                                         PictureLessRun{"P with automatic sensitivity", 6, -1}),
                         [](const testing::TestParamInfo<PictureLessRun>& info) {
                             return "Case" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace panelstest
