// Shooting through the camera-operation controller on the real application's service against camsim: the single
// shot, bulb exposures of both release generations, an exposure the camera ends, a continuous burst, a failed
// opening, a disconnection while open, and the read-image lock of a shot over the network.
#include <future>

#include "CameraControllerFixture.h"
#include "testsupport/ExifTags.h"

namespace panelstest {
namespace {

// All 32 bits set, held in a 64-bit type so that it stays a positive number and does not become
// -1.
constexpr std::int64_t kBulb = 0xFFFFFFFF;
// The Exif tag for the exposure time, which is recorded in seconds.
constexpr std::uint16_t kExposureTimeTag = 0x829A;

class CameraShooting : public CameraControllerFixture {
protected:
    // The controller over a camera set to bulb, once it knows.
    KVTCtrlCamera& BulbController(const std::string& model)
    {
        KVTCtrlCamera& controller = Controller(model);
        // A function that returns a reference cannot use the ASSERT macros, so a failure here is
        // recorded and the test goes on.
        EXPECT_TRUE(m_camera->setProperty(camsim::prop::ExposureTime, kBulb));
        EXPECT_TRUE(WaitFor([&] { return controller.IsBulbMode(); }));
        // Cleared only once the controller knows of bulb, so the records of a test begin with its
        // own shot.
        ClearRecords();
        return controller;
    }
    std::uint64_t ReleaseStatus() { return static_cast<std::uint64_t>(CameraValue(camsim::prop::ReleaseStatus)); }
    // The busy codes the controller's operation raised, in order.
    std::vector<long> BusyCodes()
    {
        std::vector<long> codes;
        for (const Raised& r : RaisedCodes())
            if (r.code == NOTIFY_CONTROLS_DISABLE || r.code == NOTIFY_CONTROLS_ENABLE)
                codes.push_back(r.code);
        return codes;
    }
    // Whether another thread can take the image-reading lock (kind 1) within a second.
    bool ImageLockFree()
    {
        // Tried from another thread because a thread that already holds a recursive lock could
        // enter it again, which would hide a lock left behind.
        auto taken = std::async(std::launch::async, [this] {
            Session().EnterCriticalSectionForBackup(1);
            Session().LeaveCriticalSectionForBackup(1);
        });
        return taken.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    }
};

class SingleShot : public CameraShooting, public testing::WithParamInterface<std::pair<const char*, std::uint32_t>> {};

TEST_P(SingleShot, LandsOneFile)
{
    const auto [model, release] = GetParam();
    KVTCtrlCamera& controller = Controller(model);
    // Outside bulb and continuous drive, the same call takes one whole picture and is no longer
    // shooting when it returns.
    EXPECT_EQ(controller.BulbShoot(), 0);
    EXPECT_TRUE(controller.IsNotShooting());
    const std::vector<std::uint32_t> releases = Releases();
    EXPECT_NE(std::find(releases.begin(), releases.end(), release), releases.end());
    EXPECT_EQ(WaitForFiles(1, destination()).size(), 1u);
    const std::vector<long> busy = BusyCodes();
    ASSERT_FALSE(busy.empty());
    // Only the first and last codes are fixed; others may lie between them. The assertion above
    // keeps front() and back() off an empty list.
    EXPECT_EQ(busy.front(), NOTIFY_CONTROLS_DISABLE);
    EXPECT_EQ(busy.back(), NOTIFY_CONTROLS_ENABLE);
}

// The standard and the extended release's single shot, each as the camera receives its full press.
INSTANTIATE_TEST_SUITE_P(Generations, SingleShot,
                         testing::Values(std::make_pair("Q-M3", 0x304u), std::make_pair("Q-V2", 0x20000u)));

// openBit is the release status bit that must be set while the exposure is open, and opening is
// the exact list of releases that opens it.
struct BulbCase {
    const char* model;
    std::uint64_t openBit;
    CameraShootMode mode;
    std::vector<std::uint32_t> opening;
};

void PrintTo(const BulbCase& c, std::ostream* os)
{
    *os << c.model << " opened by 0x" << std::hex << c.opening.front();
}

class BulbExposure : public CameraShooting, public testing::WithParamInterface<BulbCase> {};

TEST_P(BulbExposure, HeldTwoSecondsGivesOnePictureOfAboutTwoSecondsWithTheBitSetOnlyWhileOpen)
{
    const BulbCase& c = GetParam();
    KVTCtrlCamera& controller = BulbController(c.model);
    ASSERT_EQ(controller.BulbShoot(), 0);
    // Folds the two queries into one mode, so a mismatch shows as a single number against the
    // expected one.
    EXPECT_EQ(static_cast<int>(controller.IsBulbShooting()     ? SHOOT_MODE_BULB
                               : controller.IsBulbShootingEx() ? SHOOT_MODE_BULB_EX
                                                               : SHOOT_MODE_NONE),
              static_cast<int>(c.mode));
    // The whole list is compared, so an extra release fails the test as much as a missing one.
    EXPECT_EQ(Releases(), c.opening);
    // Both generations' bits are in the mask, so having the wrong one set fails too.
    EXPECT_EQ(ReleaseStatus() & (RELEASE_STATUS_BULB_OPEN | RELEASE_STATUS_EXPOSURE_EX_OPEN), c.openBit);
    EXPECT_EQ(BusyCodes(), std::vector<long>{NOTIFY_CONTROLS_DISABLE}) << "the controls stay off while it is open";
    // A settings change whose status read finds the camera busy says nothing about the exposure: it stays open.
    // (The service's own reads meet the busy camera too, meanwhile.)
    m_camera->failPropertyRead(camsim::prop::ReleaseStatus, ptp::rc::DeviceBusy, 1000);
    // The count of 1000 set above leaves failures over for this call even after the service's own
    // reads have used some; the call after it lifts the rest.
    controller.OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    m_camera->failPropertyRead(camsim::prop::ReleaseStatus, 0, 0);
    EXPECT_TRUE(controller.IsBulbShooting() || controller.IsBulbShootingEx());
    EXPECT_EQ(ReleaseStatus() & (RELEASE_STATUS_BULB_OPEN | RELEASE_STATUS_EXPOSURE_EX_OPEN), c.openBit);
    Pump(2.0);
    ASSERT_EQ(controller.StopShoot(false), 0);
    EXPECT_EQ(ReleaseStatus() & (RELEASE_STATUS_BULB_OPEN | RELEASE_STATUS_EXPOSURE_EX_OPEN), 0u);
    EXPECT_EQ(BusyCodes().back(), NOTIFY_CONTROLS_ENABLE);
    const auto files = WaitForFiles(1, destination());
    // Needed before begin() is dereferenced below.
    ASSERT_EQ(files.size(), 1u);
    const auto tags = testsupport::readExifTags(files.begin()->second);
    ASSERT_TRUE(tags);
    const double open = tags->exif.at(kExposureTimeTag).value();
    // The shutter was open for at least the 2 seconds pumped. The checks before the pause and the
    // closing add to that, and the upper limit leaves one second for them.
    EXPECT_GE(open, 2.0);
    EXPECT_LT(open, 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Generations, BulbExposure,
    testing::Values(BulbCase{"Q-M3", RELEASE_STATUS_BULB_OPEN, SHOOT_MODE_BULB, {0x200, 0x500}},
                    BulbCase{"Q-V2", RELEASE_STATUS_EXPOSURE_EX_OPEN, SHOOT_MODE_BULB_EX, {0x10000, 0x20000}}));

TEST_F(CameraShooting, AnExposureTheCameraEndsIsClosedByTheNextSettingsChange)
{
    KVTCtrlCamera& controller = BulbController("Q-M3");
    ASSERT_EQ(controller.BulbShoot(), 0);
    ASSERT_TRUE(controller.IsBulbShooting());
    // Held long enough for the service to see it open (it reports what changed between its looks).
    Pump(1.0);
    ASSERT_TRUE(m_camera->endExposure());
    // StopShoot is never called here: the controller has to find out from the camera that the
    // exposure is over, and then enable the controls itself.
    const bool closed = WaitFor([&] { return !controller.IsBulbShooting(); });
    ASSERT_TRUE(closed);
    EXPECT_EQ(BusyCodes().back(), NOTIFY_CONTROLS_ENABLE);
    EXPECT_EQ(WaitForFiles(1, destination()).size(), 1u);
}

TEST_F(CameraShooting, AContinuousBurstHeldTwoSecondsGivesTheDriveRatesPicturesAllLanding)
{
    KVTCtrlCamera& controller = Controller("Q-V2");
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::DriveMode, 2));  // five frames a second
    ASSERT_TRUE(WaitFor([&] { return controller.IsContinuousDrive(); }));
    ASSERT_EQ(controller.BulbShoot(), 0);
    EXPECT_TRUE(controller.IsBulbShootingEx());
    Pump(2.0);
    ASSERT_EQ(controller.StopShoot(false), 0);
    // Five frames a second for 2 seconds make 10 pictures, with one more or less allowed. The wait
    // asks for the lowest accepted number; the comparison with the camera's own count below finds
    // a picture that did not land.
    const auto files = WaitForFiles(9, destination());
    EXPECT_GE(files.size(), 9u);
    EXPECT_LE(files.size(), 11u);
    std::size_t taken = 0;
    {
        // The event lines are shared with another thread, so they are counted under their lock,
        // which is held for this block only.
        std::lock_guard<std::mutex> hold(m_shotsLock);
        taken = static_cast<std::size_t>(
            std::count_if(m_eventLines.begin(), m_eventLines.end(),
                          [](const std::string& l) { return l.rfind("object-added ", 0) == 0; }));
    }
    EXPECT_EQ(files.size(), taken) << "every picture of the burst landed";
}

// releases holds the start of the expected sequence: the first stage, the refused second stage and
// the release that backs out.
struct FailedOpening {
    const char* model;
    std::vector<std::uint32_t> releases;
};

void PrintTo(const FailedOpening& c, std::ostream* os)
{
    *os << c.model << " opened by 0x" << std::hex << c.releases.front();
}

class FailedBulbOpening : public CameraShooting, public testing::WithParamInterface<FailedOpening> {};

TEST_P(FailedBulbOpening, BacksOutRestoresAndAnswersMinusOne)
{
    KVTCtrlCamera& controller = BulbController(GetParam().model);
    // Noted before the shot, because a failed opening must leave the camera's priority as it found
    // it.
    const std::int64_t priority = CameraValue(camsim::prop::PriorityMode);
    // With the buffer full the first stage is taken and the second refused.
    m_camera->setBufferFrames(0);
    ClearRecords();
    EXPECT_EQ(controller.BulbShoot(), -1);
    EXPECT_TRUE(controller.IsNotShooting());
    const std::vector<std::uint32_t> releases = Releases();
    // std::equal reads as many entries from the second list as the first one has, so the length
    // must be checked beforehand. Further releases after the expected ones are allowed.
    ASSERT_GE(releases.size(), GetParam().releases.size());
    EXPECT_TRUE(std::equal(GetParam().releases.begin(), GetParam().releases.end(), releases.begin()))
        << testing::PrintToString(releases);
    EXPECT_EQ(BusyCodes().front(), NOTIFY_CONTROLS_DISABLE);
    EXPECT_EQ(BusyCodes().back(), NOTIFY_CONTROLS_ENABLE);
    EXPECT_EQ(CameraValue(camsim::prop::PriorityMode), priority);
    EXPECT_EQ(ReleaseStatus() & (RELEASE_STATUS_BULB_OPEN | RELEASE_STATUS_EXPOSURE_EX_OPEN), 0u);
}

// The release that backs out differs by generation: 4 follows 0x500 on the Q-M3, and 1 follows
// 0x20000 on the Q-V2.
INSTANTIATE_TEST_SUITE_P(Generations, FailedBulbOpening,
                         testing::Values(FailedOpening{"Q-M3", {0x200, 0x500, 4}},
                                         FailedOpening{"Q-V2", {0x10000, 0x20000, 1}}));

TEST_F(CameraShooting, ADisconnectionWhileAnExposureIsOpenCancelsIt)
{
    KVTCtrlCamera& controller = BulbController("Q-M3");
    ASSERT_EQ(controller.BulbShoot(), 0);
    ASSERT_TRUE(controller.IsBulbShooting());
    m_camera->unplug();
    // Once the disconnection is reported, the exposure must already be closed, since the checks
    // below do not wait.
    ASSERT_TRUE(WaitFor([&] { return ReportCount(NOTIFY_DISCONNECTED) == 1; }));
    EXPECT_FALSE(controller.IsBulbShooting());
    EXPECT_EQ(BusyCodes().back(), NOTIFY_CONTROLS_ENABLE);
    const std::vector<long> reports = Reports();
    // The limiter state has to be reported immediately before the disconnection. If it were the
    // last report, the 0 used in place of a next one would fail the comparison, and the end is
    // never dereferenced.
    const auto state = std::find(reports.begin(), reports.end(), static_cast<long>(CAMERA_REPORT_LIMITER_STATE));
    ASSERT_NE(state, reports.end());
    EXPECT_EQ(std::next(state) != reports.end() ? *std::next(state) : 0, NOTIFY_DISCONNECTED);
}

TEST_F(CameraShooting, StopWithNothingOpenAnswersZeroAndRaisesNothing)
{
    KVTCtrlCamera& controller = Controller();
    EXPECT_EQ(controller.StopShoot(false), 0);
    EXPECT_TRUE(RaisedCodes().empty());
    EXPECT_TRUE(Releases().empty());
}

TEST_F(CameraShooting, OverTheNetworkTheImageReadingLockIsLeftOnEveryPath)
{
    std::string address;
    // The fixture's camera pointer is moved to the network camera, so the helpers that go through
    // it follow. The address obtained here goes into the settings, which are written before the
    // service starts.
    m_camera = &NetworkCamera("Q-V2", &address);
    WriteSettings(
        {{"ConnectType", std::int64_t(0x20)}, {"WiFiDetectionMethod", std::int64_t(1)}, {"CameraIPAddress", address}});
    StartService();
    ASSERT_TRUE(WaitConnected());
    // Being connected is not enough for this test: the session must also see the connection as a
    // network one.
    ASSERT_TRUE(waitUntil([&] { return Session().IsWifiConnected(); }));
    KVTCtrlCamera& controller = HostController();

    // A single shot: its picture is read at once.
    ASSERT_EQ(controller.BulbShoot(), 0);
    EXPECT_TRUE(ImageLockFree());
    EXPECT_EQ(WaitForFiles(1, destination()).size(), 1u);
    // The shot's preparation fails: no release.
    m_camera->failPropertyRead(camsim::prop::ExposureTime, ptp::rc::GeneralError, 3);
    ClearRecords();
    EXPECT_EQ(controller.BulbShoot(), -1);
    // The preparation failed before anything was sent to the shutter, and the lock has to be free
    // on this early way out too.
    EXPECT_TRUE(Releases().empty());
    EXPECT_TRUE(ImageLockFree());
    // Lifts what may be left of the three failures, which the bulb exposure below could otherwise
    // meet.
    m_camera->failPropertyRead(camsim::prop::ExposureTime, ptp::rc::GeneralError, 0);
    // A bulb exposure opened and closed.
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::ExposureTime, kBulb));
    ASSERT_TRUE(WaitFor([&] { return controller.IsBulbMode(); }));
    ASSERT_EQ(controller.BulbShoot(), 0);
    // The exposure is still open here, so the lock must be free during it and not only after the
    // stop.
    EXPECT_TRUE(ImageLockFree());
    ASSERT_EQ(controller.StopShoot(false), 0);
    EXPECT_TRUE(ImageLockFree());
    // Two files in all, from the single shot and the bulb exposure; the failed attempt adds none.
    EXPECT_EQ(WaitForFiles(2, destination()).size(), 2u);
    EXPECT_FALSE(Session().m_pRavel->GetAbortReadImage());
}

}  // namespace
}  // namespace panelstest
