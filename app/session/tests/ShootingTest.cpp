// Priority modes and shooting through the session: a real release against camsim whose picture the owner's image
// poll reads, and the session's own rules (ownership, temporary focus modes, the image check, the dummy shot, the
// priority time-outs, the shoot mode) with the bridge's release calls answered by the test.
#include <atomic>
#include <condition_variable>

#include "FilledConditionBlock.h"
#include "ForwardingRavel.h"
#include "RecordingRsdkApi.h"
#include "SessionFixture.h"
#include "TestProfile.h"

using sessiontest::SessionFixture;

namespace {

// The tests read and set these properties in the simulator directly, so a check shows what the
// camera itself holds and not what the session has cached.
constexpr std::uint16_t kFocusModeCode = 0x500A, kPriorityCode = 0xD207, kMediaRecordCode = 0xD20C;
// Bit numbers for TestProfile, which spreads them over 64-bit words: 31 is bit 31 of word 0, while
// 64 is bit 0 of word 1 (64 / 64 = 1, 64 % 64 = 0).
constexpr int kTempPCBit = 21, kReleaseExBit = 31, kSeamlessBit = 64;

// The tether service's image poll: each round reads one waiting picture with the session.
class ImageOwner : public sessiontest::FakeOwner {
public:
    // A set answer is returned without touching the camera, so a test can play "arrived" (1),
    // "nothing yet" (0) or "failed" (-1). Otherwise one round reads at most one picture and gives
    // the same three results. The round is counted first, so polls covers both ways.
    int PollNewImage() override
    {
        ++polls;
        if (answer)
            return *answer;
        if (!camera || camera->CheckNewImage() != 0)
            return 0;
        CCameraData* image = new CCameraData();
        char name[261] = {};
        const long read = camera->ReadImage(image, name, nullptr, nullptr);
        // The bytes are copied into the test's own vector before Release gives up the reference to
        // the image they belong to.
        if (read == 0)
            pictures.emplace_back(image->GetData(), image->GetData() + image->GetSize());
        image->Release();
        return read == 0 ? 1 : -1;
    }
    // Nothing is locked here; the depth only counts. It is back at 0 after a shot when the session
    // has left the lock as often as it entered it.
    void EnterPollingLock() override { ++lockDepth; }
    void LeavePollingLock() override { --lockDepth; }

    CKVCamera* camera = nullptr;
    // While this holds a value no picture is read, so pictures stays as it was.
    std::optional<long> answer;
    std::atomic<int> polls{0};
    std::atomic<int> lockDepth{0};
    std::vector<std::vector<std::uint8_t>> pictures;
};

// The bridge's release, priority and shoot-mode calls answered by the test; the rest goes to the bridge.
class ScriptedRavel : public ForwardingRavel {
public:
    using ForwardingRavel::ForwardingRavel;

    // The mode is recorded before the hook runs and the result is returned after it, so a hook
    // sees the camera as it is in the middle of a release and can hold the release open by
    // blocking. status is written unconditionally and must not be null, even when the caller of
    // Shoot passed none.
    long AppRelease(long mode, long* status) override
    {
        releases.push_back(mode);
        if (onRelease)
            onRelease(mode);
        *status = 0;
        return releaseResult;
    }
    // The mode takes effect at once in appMode, which the getter answers from. A second request
    // for the same priority therefore finds it already set. The simulator's own priority property
    // is not touched.
    long SetAppCameraPriorityMode(long mode, long timeoutMs, bool adjust) override
    {
        priorityCalls.push_back({mode, timeoutMs});
        appMode = mode;
        return 0;
    }
    long GetAppCameraPriorityMode(signed char, signed char) override { return appMode; }
    // Only counted: appMode stays as it was, so this call cannot be mistaken for a priority
    // switch.
    long SetTempPCPriorityModeForShoot() override
    {
        ++tempPC;
        return 0;
    }
    // The whole history is kept, not just the last state, so a test can tell "set and left on"
    // ({true}) from "set and taken back" ({true, false}). The getter answers with the latest
    // entry, or off when there is none.
    void SetDummyShoot(signed char on) override { dummy.push_back(on != 0); }
    signed char GetDummyShoot() override { return !dummy.empty() && dummy.back(); }
    void SetShootMode(ShootMode mode) override { shootMode = mode; }
    ShootMode GetShootMode() override { return static_cast<ShootMode>(shootMode); }

    std::vector<long> releases;
    std::function<void(long)> onRelease;
    long releaseResult = 0;
    std::vector<std::pair<long, long>> priorityCalls;
    // 1 is camera priority and 2 computer priority; the tests start from camera priority.
    long appMode = 1;
    int tempPC = 0;
    std::vector<bool> dummy;
    long shootMode = 0;
};

// Runs a session that reports to an ImageOwner. With scripted interfaces the release, priority and
// shoot-mode calls stop at ScriptedRavel, while property changes still reach the simulator, where
// the tests check them.
class ShootingTest : public SessionFixture {
protected:
    // Returns once the session has announced its connection. The bits count only when scripted is
    // true; otherwise the session keeps the profile made for the model and the bridge's own
    // interfaces.
    CKVCamera& Connect(const char* model, std::initializer_list<int> bits, bool scripted = true)
    {
        m_sim = &UsbCamera(model);
        // The session reports to this owner instead of the fixture's.
        EXPECT_EQ(CKVCamera::LoadSDK(), 1);
        m_camera = new CKVCamera(&m_imageOwner);
        m_events.camera = m_camera;
        m_camera->AddNotifyListener(reinterpret_cast<std::uint64_t>(&m_events), &sessiontest::EventRecorder::proc,
                                    &m_events);
        EXPECT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
        m_imageOwner.camera = m_camera;
        if (scripted) {
            // This has to follow the connection, because the profile being replaced is the one
            // made for the connected model. The session takes ownership of the new one.
            CKVCameraTestAccess::replaceProfile(*m_camera, new TestProfile(bits));
            // Both wrappers take the interfaces in use now as their forwarding targets, so they
            // are made before InstalledInterfaces puts them in place. Built afterwards, they would
            // forward to themselves.
            m_ravel = std::make_unique<ScriptedRavel>(m_camera->m_pRavel);
            m_sdk = std::make_unique<RecordingRsdkApi>(CKVCamera::m_pRavelRSDKAPI);
            m_installed = std::make_unique<InstalledInterfaces>(*m_camera, m_sdk.get(), m_ravel.get());
        }
        return *m_camera;
    }
    void TearDown() override
    {
        // The installation refers to the session and to both wrappers, so it is ended while all of
        // them still exist, before the fixture's own tear-down.
        m_installed.reset();
        SessionFixture::TearDown();
    }

    ImageOwner m_imageOwner;
    camsim::Simulator* m_sim = nullptr;
    std::unique_ptr<ScriptedRavel> m_ravel;
    std::unique_ptr<RecordingRsdkApi> m_sdk;
    std::unique_ptr<InstalledInterfaces> m_installed;
};

}  // namespace

TEST_F(ShootingTest, AShotInComputerPriorityLandsAsAPictureAndTheCameraGetsItsPriorityBack)
{
    CKVCamera& camera = Connect("Q-V2", {}, false);
    ASSERT_TRUE(camera.IsTempPCPriorityModeSupport());
    ASSERT_EQ(camera.SetAppCameraPriorityMode(1, 0, 0, 0), 0);
    // Waiting here keeps the notification of this set-up call out of the event list that is
    // cleared and checked for the shot.
    EXPECT_TRUE(m_events.waitFor(NOTIFY_PRIORITY_RESTORED));
    ASSERT_EQ(m_sim->property(kPriorityCode), 1);

    long status = -1;
    m_events.clear();
    ASSERT_EQ(camera.Shoot(0x104, &status, false, true, 5000), 0);
    ASSERT_EQ(m_imageOwner.pictures.size(), 1u) << "the image check read the shot";
    const std::vector<std::uint32_t> handles = m_sim->objectHandles();
    ASSERT_FALSE(m_sim->releases().empty());
    EXPECT_EQ(m_imageOwner.lockDepth, 0);
    EXPECT_EQ(m_sim->property(kPriorityCode), 1) << "camera priority again once the picture was read";
    const auto events = m_events.entries();
    std::vector<long> codes;
    // Other notifications may arrive in between; only the order of these three is fixed.
    for (const auto& e : events)
        if (e.code == NOTIFY_CONTROLS_DISABLE || e.code == NOTIFY_RELEASE_ISSUED || e.code == NOTIFY_CONTROLS_ENABLE)
            codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_RELEASE_ISSUED, NOTIFY_CONTROLS_ENABLE}));
}

TEST_F(ShootingTest, ASecondReleaseWhileOneRunsIsRefusedWithoutACameraCall)
{
    CKVCamera& camera = Connect("Q-M2", {});
    m_imageOwner.answer = 1;
    std::mutex mutex;
    std::condition_variable cv;
    bool inside = false, leave = false;
    // The first release is parked inside the bridge call until leave is set, which keeps the
    // session's release ownership taken for as long as the test needs.
    m_ravel->onRelease = [&](long) {
        std::unique_lock lock(mutex);
        inside = true;
        cv.notify_all();
        cv.wait(lock, [&] { return leave; });
    };
    std::thread first([&] { EXPECT_EQ(camera.Shoot(0x104, nullptr, true, false, 0), 0); });
    {
        // Without this wait the calls below could run before the first thread owns the release,
        // and one of them would be accepted.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return inside; }));
    }
    // Taken while the first release is parked, so its earlier SDK calls are already in the count
    // and any increase would come from the refused calls.
    const std::size_t sdkCalls = m_sdk->calls().size();
    int status = 0;
    long exStatus = 0;
    EXPECT_EQ(camera.Shoot(0x104, nullptr, true, true, 0), -100);
    EXPECT_EQ(camera.Shoot(&status, true, true, 0), -100);
    EXPECT_EQ(camera.ShootEx(3, &exStatus, true, true, 0), -100);
    EXPECT_EQ(m_sdk->calls().size(), sdkCalls);
    EXPECT_EQ(m_events.count(NOTIFY_CONTROLS_DISABLE), 0u);
    {
        // leave changes under the mutex, so the parked thread cannot miss the wake-up between
        // testing the condition and going to sleep.
        std::lock_guard lock(mutex);
        leave = true;
    }
    cv.notify_all();
    first.join();
    EXPECT_EQ(m_ravel->releases, std::vector<long>{0x104});
    // leave is still true, so the hook lets this release through at once.
    EXPECT_EQ(camera.Shoot(0x104, nullptr, true, false, 0), 0) << "the ownership is free again";
}

TEST_F(ShootingTest, AFContinuousIsSwitchedToSingleForTheReleaseAndBack)
{
    CKVCamera& camera = Connect("Q-M2", {kTempPCBit});
    m_imageOwner.answer = 1;
    std::vector<std::int64_t> duringRelease;
    m_ravel->onRelease = [&](long) { duringRelease.push_back(*m_sim->property(kFocusModeCode)); };

    // A full release with the cached AF-C: AF-S for the release, AF-C afterwards.
    ASSERT_TRUE(m_sim->setProperty(kFocusModeCode, 0x8002));
    // The session's cached condition is filled separately from the simulator's property; here both
    // say AF-C (0x8002).
    FillConditionBlock(camera, [](CameraConditionBlock& b) { b.focusMode = {0x8002, 0}; });
    ASSERT_EQ(camera.Shoot(0x104, nullptr, true, false, 0), 0);
    EXPECT_EQ(duringRelease, std::vector<std::int64_t>{0x8001});
    EXPECT_EQ(m_sim->property(kFocusModeCode), 0x8002);
    EXPECT_EQ(m_ravel->tempPC, 1);
    EXPECT_EQ(m_imageOwner.polls, 1) << "the image arrived at the first poll";

    // A half press leaves AF-S and the pending flag; the release of the 12 group switches back.
    duringRelease.clear();
    ASSERT_TRUE(m_sim->setProperty(kFocusModeCode, 0x8002));
    // Here the two differ on purpose: the camera is at 0x8002 while the cache says 0x8001.
    FillConditionBlock(camera, [](CameraConditionBlock& b) { b.focusMode = {0x8001, 0}; });
    ASSERT_EQ(camera.Shoot(0x200, nullptr, true, false, 0), 0);
    EXPECT_EQ(m_sim->property(kFocusModeCode), 0x8001);
    EXPECT_EQ(camera.m_bFocusModeSwitchPending, 1);
    ASSERT_EQ(camera.Shoot(12, nullptr, true, false, 0), 0);
    EXPECT_EQ(m_sim->property(kFocusModeCode), 0x8002);
    EXPECT_EQ(camera.m_bFocusModeSwitchPending, 0);
    // The release of mode 12 also still ran in AF-S, so the switch back comes after the bridge
    // call and not before it.
    EXPECT_EQ(duringRelease, (std::vector<std::int64_t>{0x8001, 0x8001}));
}

TEST_F(ShootingTest, TheImageCheckAfterAStillReleaseIsBoundedAndPaced)
{
    CKVCamera& camera = Connect("Q-M2", {});
    m_imageOwner.answer = 0;  // nothing ever arrives
    const auto start = std::chrono::steady_clock::now();
    // The shot succeeds although no picture ever arrives: a missing picture ends the check but
    // does not fail the release.
    ASSERT_EQ(camera.Shoot(0x304, nullptr, true, false, 0), 0);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(5000));
    EXPECT_LT(elapsed, std::chrono::milliseconds(7000));
    EXPECT_GT(m_imageOwner.polls, 10);
    // Fewer than 200 rounds in at least 5000 ms means an average of more than 25 ms a round, which
    // a loop without a pause would not keep to.
    EXPECT_LT(m_imageOwner.polls, 200) << "the poll waits between rounds";

    m_imageOwner.polls = 0;
    m_imageOwner.answer = -1;
    ASSERT_EQ(camera.Shoot(12, nullptr, true, false, 0), 0);
    EXPECT_EQ(m_imageOwner.polls, 1) << "a failed read ends the check";
    m_imageOwner.polls = 0;
    ASSERT_EQ(camera.Shoot(0x9300, nullptr, true, false, 0), 0);
    EXPECT_EQ(m_imageOwner.polls, 0) << "no image check after a half press";
}

TEST_F(ShootingTest, TheDummyShotRestoresTheMediaRecordAlsoAfterAFailedShot)
{
    CKVCamera& camera = Connect("Q-M2", {});
    m_imageOwner.answer = 1;
    // This body also records nowhere (4), which the simulator's default list lacks.
    ASSERT_TRUE(m_sim->setPropertyValues(kMediaRecordCode, {1, 2, 3, 4}));
    ASSERT_TRUE(m_sim->setProperty(kMediaRecordCode, 1));
    // The cached value and the camera's both start at 1, the value that has to be back after each
    // shot.
    FillConditionBlock(camera, [](CameraConditionBlock& b) { b.mediaRecord = {1, 0}; });
    std::vector<std::int64_t> recordDuringShot;
    m_ravel->onRelease = [&](long) { recordDuringShot.push_back(*m_sim->property(kMediaRecordCode)); };
    for (long releaseResult : {0L, -1L}) {
        SCOPED_TRACE(releaseResult);
        m_ravel->releaseResult = releaseResult;
        // Cleared for each round so that its flag history stands alone; recordDuringShot is not,
        // and so ends with one 4 from each round.
        m_ravel->dummy.clear();
        int status = -1;
        EXPECT_EQ(camera.DummyShoot(&status, 0), releaseResult);
        EXPECT_EQ(m_sim->property(kMediaRecordCode), 1);
        // After a successful release the session leaves the dummy flag on; after a failed one it
        // takes it back.
        const std::vector<bool> expected = releaseResult == 0 ? std::vector<bool>{true}
                                                              : std::vector<bool>{true, false};
        EXPECT_EQ(m_ravel->dummy, expected);
    }
    EXPECT_EQ(recordDuringShot, (std::vector<std::int64_t>{4, 4}));
    EXPECT_EQ(m_imageOwner.polls, 0) << "a dummy shot is not looked for";

    // Without a readable MediaRecord nothing is shot.
    FillConditionBlock(camera, [](CameraConditionBlock& b) { b.mediaRecord = {1, -1}; });
    m_ravel->releases.clear();
    int status = 0;
    EXPECT_EQ(camera.DummyShoot(&status, 0), -1);
    EXPECT_TRUE(m_ravel->releases.empty());
}

TEST_F(ShootingTest, PriorityTimeOutsAndTheSeamlessModelsTemporaryComputerPriority)
{
    CKVCamera& camera = Connect("Q-M2", {});
    const struct {
        std::initializer_list<int> bits;
        long timeout;
    } cases[] = {{{}, 0}, {{kTempPCBit}, 500}};
    // The same request is sent with a time-out of 0 when the profile lacks the temporary priority
    // bit, and with 500 ms when it has it.
    for (const auto& c : cases) {
        CKVCameraTestAccess::replaceProfile(camera, new TestProfile(c.bits));
        m_ravel->priorityCalls.clear();
        m_events.clear();
        EXPECT_EQ(camera.SetAppCameraPriorityMode(1, 0, 0, 0), 0);
        EXPECT_EQ(m_ravel->priorityCalls, (std::vector<std::pair<long, long>>{{1, c.timeout}}));
        EXPECT_EQ(m_events.count(NOTIFY_PRIORITY_RESTORED), 1u);
    }

    // Seamless and refresh mode 0: only ForceMode, no priority switch.
    CKVCameraTestAccess::replaceProfile(camera, new TestProfile({kTempPCBit, kSeamlessBit}));
    m_ravel->priorityCalls.clear();
    m_ravel->appMode = 1;
    m_sdk->clear();
    EXPECT_EQ(camera.SetTempPCPriorityMode(0), 0);
    EXPECT_TRUE(m_ravel->priorityCalls.empty());

    // Without seamless live view the switch is made with 500 ms.
    CKVCameraTestAccess::replaceProfile(camera, new TestProfile({kTempPCBit}));
    // The result tells whether a switch was made. From here appMode goes 1 to 2 (result 1), stays
    // 2 (0), goes back to 1 (1) and stays 1 (0).
    EXPECT_EQ(camera.SetTempPCPriorityMode(0), 1);
    EXPECT_EQ(m_ravel->priorityCalls, (std::vector<std::pair<long, long>>{{2, 500}}));
    EXPECT_EQ(camera.SetTempPCPriorityMode(0), 0) << "already in computer priority";
    EXPECT_EQ(camera.SetTempCameraPriorityMode(), 1);
    EXPECT_EQ(camera.SetTempCameraPriorityMode(), 0);
}

TEST_F(ShootingTest, TheShootModeFollowsBulbAndContinuousReleasesAndTheDriveModeIsKeptForOrdinaryShots)
{
    CKVCamera& camera = Connect("Q-M2", {kReleaseExBit});
    struct Case {
        const char* what;
        long current;
        bool bulb;
        long drive;
        long releaseMode;
        long expected;
    };
    // Each release mode contains 0x100, so the rows differ only in the current mode, bulb and
    // drive mode. Bulb wins over the drive mode, and a current mode of 1 or 2 is not replaced.
    const Case cases[] = {
        {"bulb", 0, true, 4, 0x104, 3},
        {"bulb kept", 3, true, 4, 0x104, 3},
        {"the host's own mode 1 stays", 1, true, 4, 0x104, 1},
        {"continuous", 0, false, 2, 0x104, 4},
        {"single", 0, false, 4, 0x104, 1},
        {"mode 2 is left alone", 2, false, 2, 0x104, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FillConditionBlock(camera, [&](CameraConditionBlock& b) {
            // Bulb is given by the extension bit together with a successful read result of the
            // shutter speed.
            b.condition.lShutterSpeedExtensionBit = c.bulb ? 1 : 0;
            b.condition.lShutterSpeedResult = 0;
            b.driveMode = {c.drive, 0};
        });
        m_ravel->shootMode = c.current;
        // Starting from a cleared flag, IsShootModeSet afterwards speaks for this row alone: 0 to
        // 3 sets it, while 3 kept at 3 leaves it clear.
        camera.SetShootModeFlag(false);
        camera.UpdateShootMode(c.releaseMode);
        EXPECT_EQ(m_ravel->shootMode, c.expected);
        EXPECT_EQ(camera.IsShootModeSet(), c.current != c.expected);
    }
    // A release without 0x100 puts the shoot mode back when the session had set one.
    m_ravel->shootMode = 4;
    camera.SetShootModeFlag(true);
    camera.UpdateShootMode(0x200);
    EXPECT_EQ(m_ravel->shootMode, 0);
    EXPECT_FALSE(camera.IsShootModeSet());

    // The drive mode: CH stays, multiple exposure becomes single for the shot.
    bool changed = true;
    long drive = 0;
    FillConditionBlock(camera, [](CameraConditionBlock& b) { b.driveMode = {2, 0}; });
    m_sdk->clear();
    EXPECT_EQ(camera.SetTempDriveModeForShoot(&changed, &drive, true), 0);
    EXPECT_FALSE(changed);
    // The current drive mode is handed out even when nothing was changed.
    EXPECT_EQ(drive, 2);
    ASSERT_TRUE(m_sim->setPropertyValues(0xD201, {1, 2, 3, 4, 5, 7}));
    ASSERT_TRUE(m_sim->setProperty(0xD201, 5));
    FillConditionBlock(camera, [](CameraConditionBlock& b) { b.driveMode = {5, 0}; });
    EXPECT_EQ(camera.SetTempDriveModeForShoot(&changed, &drive, true), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(m_sim->property(0xD201), 4);
    // drive holds the 5 that the call above reported before switching to 4, and this is the value
    // put back.
    EXPECT_EQ(camera.ResetTempDriveModeForShoot(drive), 0);
    EXPECT_EQ(m_sim->property(0xD201), 5);
}
