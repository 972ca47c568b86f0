// Live view, the through-image zoom, the live-view image size, the lens zoom and the camera clock through the
// session. The zoom goes to camsim through the real stack; the bridge's live-view calls and the codes the model
// modules do not serve (live view start and stop, the clock, the lens zoom) are answered by the test.
#include <atomic>
#include <cstring>
#include <ctime>

#include "ForwardingRavel.h"
#include "RecordingRsdkApi.h"
#include "SessionFixture.h"
#include "TestProfile.h"
#include "sdk/RSDKApiCodes.h"

using sessiontest::SessionFixture;

namespace {

// Read from the simulator to see which zoom reached the camera, apart from the value the session
// remembers in m_throughImageZoom.
constexpr std::uint16_t kZoomCode = 0xD01B;
// Feature bits handed to TestProfile, so one model name can be tested with and without a feature.
constexpr int kTempPCBit = 21, kSeamlessBit = 64;
constexpr long kBusy = 0x1006, kRefused = 0x1016;

// Wraps the session's own bridge interface. Live-view start, stop, mode and image calls end here
// and are counted or recorded, while the two error judgements fall back to the base class unless
// forceModeRetry is on. The running flag is the answer the session gets when it asks whether live
// view is on.
class LiveViewRavel : public ForwardingRavel {
public:
    using ForwardingRavel::ForwardingRavel;

    long SetAppStartLiveView(signed char, RunningFunction) override
    {
        ++starts;
        // The attempt is counted before it can fail, so starts includes the failed ones. The
        // deadline defaults to the clock's epoch, which lies in the past, so starts succeed unless
        // a test sets it.
        if (startsFailUntil > std::chrono::steady_clock::now())
            return -1;
        running = true;
        return 0;
    }
    long SetAppStopLiveView(RunningFunction) override
    {
        ++stops;
        running = false;
        return 0;
    }
    signed char IsAppStartLiveView() override { return running; }
    void SetAppLiveViewMode(signed char on, signed char restart) override
    {
        // Both flags are kept and running follows the first, but starts and stops stay as they
        // are, so a restart made through the mode call can be told from a start call.
        modeCalls.push_back({on != 0, restart != 0});
        running = on;
    }
    void SetThroughImageZoom(long zoom) override { bridgeZoom.push_back(zoom); }
    // With extended error analysis a refused call (0x1016) gets one retry after force mode is switched on.
    bool IsRetryWithErrorCode(long error, bool retried) override
    {
        // The answer turns on retried: false allows the retry, true ends it. Other errors keep the
        // base class's judgement.
        return forceModeRetry && error == kRefused ? !retried : ForwardingRavel::IsRetryWithErrorCode(error, retried);
    }
    bool IsRetryBySetForceModeShoot(long error) override
    {
        if (!forceModeRetry || error != kRefused)
            return ForwardingRavel::IsRetryBySetForceModeShoot(error);
        // Asking the question is itself the switch, so a session that asks twice about one failure
        // leaves a count of 2.
        ++forceModeSwitches;
        return true;
    }
    int GetLiveVIewImage(unsigned char* buffer, long* size) override
    {
        // As an int this is -1, and the value for a short buffer below is -2; the tests compare
        // with those.
        if (!frame)
            return static_cast<int>(0xFFFFFFFFu);
        // The size goes in as the buffer's capacity and comes out as the frame's length. With a
        // 7-byte frame and a size of 4, nothing is copied, size becomes 7 and the caller can try
        // again with enough room.
        if (*size < static_cast<long>(frame->size())) {
            *size = static_cast<long>(frame->size());
            return static_cast<int>(0xFFFFFFFEu);
        }
        std::memcpy(buffer, frame->data(), frame->size());
        *size = static_cast<long>(frame->size());
        return 0;
    }

    std::atomic<int> starts{0}, stops{0};
    bool forceModeRetry = false;
    std::atomic<int> forceModeSwitches{0};
    std::chrono::steady_clock::time_point startsFailUntil{};
    bool running = false;
    std::vector<std::pair<bool, bool>> modeCalls;
    std::vector<long> bridgeZoom;
    std::optional<std::vector<std::uint8_t>> frame;
};

class LiveViewTest : public SessionFixture {
protected:
    // The order matters. The connection runs on the real interfaces, then the profile is replaced,
    // and the wrappers are built around the pointers held at that moment. Installing comes last
    // because it needs both wrappers. Traffic from connecting is therefore not in the recorder.
    CKVCamera& Connect(const char* model, std::initializer_list<int> bits)
    {
        m_sim = &UsbCamera(model);
        CKVCamera& camera = OpenConnected();
        CKVCameraTestAccess::replaceProfile(camera, new TestProfile(bits));
        m_ravel = std::make_unique<LiveViewRavel>(camera.m_pRavel);
        m_sdk = std::make_unique<RecordingRsdkApi>(CKVCamera::m_pRavelRSDKAPI);
        m_installed = std::make_unique<InstalledInterfaces>(camera, m_sdk.get(), m_ravel.get());
        // The stream's own start and stop codes, which the model modules do not serve.
        for (long code : {0x3301L, 0x3302L})
            m_sdk->set[code] = [](const std::vector<long>&) { return 0L; };
        return camera;
    }
    void TearDown() override
    {
        // The install ends before the fixture takes the session down, while the camera and both
        // wrappers it refers to still exist.
        m_installed.reset();
        SessionFixture::TearDown();
    }
    // Lists the set calls in the order they were made. Reads are dropped, so a query the session
    // adds between two steps does not disturb an expected sequence.
    std::vector<long> SetCodes()
    {
        std::vector<long> codes;
        for (const auto& c : m_sdk->calls())
            if (c.set)
                codes.push_back(c.api);
        return codes;
    }

    camsim::Simulator* m_sim = nullptr;
    std::unique_ptr<LiveViewRavel> m_ravel;
    std::unique_ptr<RecordingRsdkApi> m_sdk;
    // Declared last so that it is destroyed first: members go in reverse order, and this one
    // refers to the two wrappers above.
    std::unique_ptr<InstalledInterfaces> m_installed;
};

}  // namespace

TEST_F(LiveViewTest, LiveViewStartsFramesArriveTheZoomReachesTheCameraAndLiveViewStops)
{
    CKVCamera& camera = Connect("Q-M2", {});
    ASSERT_EQ(camera.StartLiveView(0, false, 0), 0);
    EXPECT_EQ(m_ravel->starts, 1);

    // The stated size decides, not the 64 bytes behind it. The call without a frame leaves it at
    // 4, so the next call finds 7 > 4 and returns -2.
    long size = 4;
    std::vector<std::uint8_t> buffer(64);
    EXPECT_EQ(camera.GetLiveViewImage(buffer.data(), &size), -1) << "no frame yet";
    m_ravel->frame = std::vector<std::uint8_t>{0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
    EXPECT_EQ(camera.GetLiveViewImage(buffer.data(), &size), -2);
    EXPECT_EQ(size, 7) << "the frame's size for a buffer too small";
    size = static_cast<long>(buffer.size());
    EXPECT_EQ(camera.GetLiveViewImage(buffer.data(), &size), 0);
    EXPECT_EQ(buffer[2], 1);

    // Zoom with the stop: live view marked running again with a restart, the zoom in the camera.
    m_events.clear();
    ASSERT_EQ(camera.SetThroughImageZoomNotify(4, true, true, 1000, 0), 0);
    EXPECT_EQ(m_sim->property(kZoomCode), 4);
    // The camera's property and the session's remembered zoom are separate state, so both are
    // checked.
    EXPECT_EQ(camera.m_throughImageZoom, 4);
    EXPECT_EQ(m_ravel->bridgeZoom, std::vector<long>{4}) << "without seamless live view the bridge follows";
    EXPECT_EQ(m_ravel->modeCalls, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_EQ(m_events.count(NOTIFY_CONTROLS_DISABLE), 1u);
    EXPECT_EQ(m_events.count(NOTIFY_CONTROLS_ENABLE), 1u);

    // The live-view image size around a stopped and restarted stream.
    m_sdk->clear();
    // Starts false so that a true afterwards must have come from the call.
    bool restartOk = false;
    EXPECT_EQ(camera.SetLiveViewImageSize(2, &restartOk), 0);
    EXPECT_TRUE(restartOk);
    EXPECT_EQ(SetCodes(),
              (std::vector<long>{RSDK_API_LIVEVIEW_STOP, RSDK_API_LIVEVIEW_IMAGE_SIZE_SET, RSDK_API_LIVEVIEW_START}));

    // The same size call is made again on a stopped stream: only the size is written, and the flag
    // still comes back true although nothing had to be restarted.
    ASSERT_EQ(camera.StopLiveView(0, 0), 0);
    EXPECT_FALSE(m_ravel->running);
    m_sdk->clear();
    restartOk = false;
    EXPECT_EQ(camera.SetLiveViewImageSize(1, &restartOk), 0);
    EXPECT_TRUE(restartOk);
    EXPECT_EQ(SetCodes(), std::vector<long>{RSDK_API_LIVEVIEW_IMAGE_SIZE_SET});
}

TEST_F(LiveViewTest, TheStartIsRetriedOnlyOnModelsWithTemporaryComputerPriority)
{
    CKVCamera& camera = Connect("Q-M2", {});
    // A deadline far beyond the test's length, so each start in this half fails and only the
    // budget can end the attempts.
    m_ravel->startsFailUntil = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    EXPECT_EQ(camera.StartLiveView(0, false, 0), -1);
    EXPECT_EQ(m_ravel->starts, 1) << "a budget of 0 is one attempt";

    // With temporary computer priority a budget of 0 keeps trying, at a pace.
    CKVCameraTestAccess::replaceProfile(camera, new TestProfile({kTempPCBit}));
    m_ravel->starts = 0;
    // Starts fail for 400 ms and then succeed, so a result of 0 shows that the session outlasted
    // the failures. Fewer than 100 attempts in that time means more than 4 ms between them on
    // average.
    m_ravel->startsFailUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    EXPECT_EQ(camera.StartLiveView(0, false, 0), 0);
    EXPECT_GT(m_ravel->starts, 2);
    EXPECT_LT(m_ravel->starts, 100) << "attempts are paced";
}

TEST_F(LiveViewTest, TheZoomIsToldToTheBridgeOnlyWhereItMustFollowAndBusyRetriesKeepTheirBudget)
{
    CKVCamera& camera = Connect("Q-M2", {kSeamlessBit});
    ASSERT_EQ(camera.SetThroughImageZoom(4, 0, 0, false), 0);
    EXPECT_EQ(camera.m_throughImageZoom, 4);
    EXPECT_TRUE(m_ravel->bridgeZoom.empty()) << "seamless live view and function 0";
    // Only the function argument differs in kind from the call before: 0 left the bridge untold, 3
    // tells it, with the same seamless profile.
    ASSERT_EQ(camera.SetThroughImageZoom(2, 0, 3, false), 0);
    EXPECT_EQ(m_ravel->bridgeZoom, std::vector<long>{2}) << "function 3 is a stop for a shot";
    EXPECT_EQ(m_sim->property(kZoomCode), 2);

    m_sdk->set[RSDK_API_THROUGH_IMAGE_ZOOM_SET] = [](const std::vector<long>&) { return -1L; };
    // The handler supplies the failed result and errorNumber the reason, and the session needs
    // both to judge a retry.
    m_sdk->errorNumber = kBusy;
    m_sdk->clear();
    const auto start = std::chrono::steady_clock::now();
    // With a budget of 700 ms and a step of 200 ms, attempts fall at about 0, 200, 400 and 600 ms,
    // which gives the lower bound of four. The upper bound leaves room for one at the end and for
    // timing.
    EXPECT_EQ(camera.SetThroughImageZoom(8, 700, 0, false), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));
    const std::size_t attempts = m_sdk->calls(true, RSDK_API_THROUGH_IMAGE_ZOOM_SET).size();
    EXPECT_GE(attempts, 4u) << "every 200 ms";
    EXPECT_LE(attempts, 6u);
    EXPECT_EQ(camera.m_throughImageZoom, 2) << "a failed zoom keeps the last one set";

    m_sdk->errorNumber = 0x2001;
    m_sdk->clear();
    // A budget of 5000 ms is left unused: the kind of error is judged before the time that
    // remains.
    EXPECT_EQ(camera.SetThroughImageZoom(8, 5000, 0, false), -1);
    EXPECT_EQ(m_sdk->calls(true, RSDK_API_THROUGH_IMAGE_ZOOM_SET).size(), 1u) << "an error the bridge does not retry";
}

TEST_F(LiveViewTest, TheClockTakesTheCalendarFieldsAndTheLensZoomAlwaysEndsItsEvents)
{
    CKVCamera& camera = Connect("Q-M2", {});
    std::vector<long> sent;
    m_sdk->set[RSDK_API_DATE_TIME_SET] = [&](const std::vector<long>& a) {
        sent = a;
        return 0L;
    };
    struct tm time = {};
    // struct tm counts years from 1900 and months from 0, so the stored 124 and 2 must arrive as
    // 2024 and 3. The day and the time pass unchanged.
    time.tm_year = 2024 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = 6;
    time.tm_min = 7;
    time.tm_sec = 8;
    EXPECT_EQ(camera.SetCameraDateTime(&time), 0);
    EXPECT_EQ(sent, (std::vector<long>{2024, 3, 5, 6, 7, 8}));

    // With live view running and a zoom set: paused, zoom at 1 for the clock, both put back.
    ASSERT_TRUE(m_sim->setProperty(kZoomCode, 4));
    ASSERT_EQ(camera.StartLiveView(0, false, 0), 0);
    m_sdk->clear();
    std::vector<std::int64_t> zoomAtClock;
    // Samples the zoom at the moment the clock is sent. After the call it is back at 4, so the 1
    // can be seen only from in here; a single entry also shows that the clock was sent once.
    m_sdk->set[RSDK_API_DATE_TIME_SET] = [&](const std::vector<long>&) {
        zoomAtClock.push_back(*m_sim->property(kZoomCode));
        return 0L;
    };
    EXPECT_EQ(camera.SetCameraDateTime(&time), 0);
    EXPECT_EQ(zoomAtClock, std::vector<std::int64_t>{1});
    // The 4 was set on the simulator and not through a session call, so the value put back is the
    // one the camera had.
    EXPECT_EQ(m_sim->property(kZoomCode), 4);
    // The steps are undone in reverse: the zoom returns before the stream starts again.
    EXPECT_EQ(SetCodes(),
              (std::vector<long>{RSDK_API_LIVEVIEW_STOP, RSDK_API_THROUGH_IMAGE_ZOOM_SET, RSDK_API_DATE_TIME_SET,
                                 RSDK_API_THROUGH_IMAGE_ZOOM_SET, RSDK_API_LIVEVIEW_START}));

    // A busy lens zoom without busy retries: one attempt, and 121 then 122.
    m_sdk->set[RSDK_API_LENS_ZOOM_OPERATION] = [](const std::vector<long>&) { return -1L; };
    m_sdk->errorNumber = kBusy;
    m_sdk->clear();
    m_events.clear();
    EXPECT_FALSE(camera.SetLensZoomOperation(2, 0, 10, false));
    EXPECT_EQ(m_sdk->calls(true, RSDK_API_LENS_ZOOM_OPERATION).size(), 1u);
    // The codes are compared as a sequence because counts alone would accept an end before its
    // begin.
    std::vector<long> codes;
    for (const auto& e : m_events.entries())
        codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<long>{NOTIFY_LENS_ZOOM_BEGIN, NOTIFY_LENS_ZOOM_END}));

    // With busy retries it goes on until the camera takes it.
    std::atomic<int> attempts{0};
    m_sdk->set[RSDK_API_LENS_ZOOM_OPERATION] = [&](const std::vector<long>& a) {
        EXPECT_EQ(a, (std::vector<long>{1, 30, 40}));
        // Fails twice and succeeds on the third attempt. The check above it runs on each attempt,
        // so a retry must repeat the same three values.
        return ++attempts < 3 ? -1L : 0L;
    };
    EXPECT_TRUE(camera.SetLensZoomOperation(1, 30, 40, true));
    EXPECT_EQ(attempts, 3);

    // Refused, with the force-mode retry: force mode is switched on once for the one retry, not once for the
    // judgement and again for the retry.
    m_ravel->forceModeRetry = true;
    m_sdk->errorNumber = kRefused;
    attempts = 0;
    m_sdk->set[RSDK_API_LENS_ZOOM_OPERATION] = [&](const std::vector<long>&) {
        ++attempts;
        return -1L;
    };
    // The last argument turns off busy retries only; the refused call still gets its one retry,
    // hence two attempts and one switch of force mode.
    EXPECT_FALSE(camera.SetLensZoomOperation(2, 0, 10, false));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(m_ravel->forceModeSwitches, 1);
}

TEST_F(LiveViewTest, TheFirstModelsLiveViewImageSizeIsLeftAlone)
{
    CKVCamera& camera = Connect("Q-M1", {});
    m_sdk->clear();
    bool restartOk = false;
    // The result is 0 although nothing is written, so a caller has to look at the flag to learn
    // whether the size was applied.
    EXPECT_EQ(camera.SetLiveViewImageSize(2, &restartOk), 0);
    EXPECT_FALSE(restartOk) << "not written";
    EXPECT_TRUE(m_sdk->calls().empty());
}

TEST_F(LiveViewTest, DescriptionRefreshesPauseLiveViewAndTheZoomWhereTheModelNeedsIt)
{
    CKVCamera& camera = Connect("Q-M2", {});
    ASSERT_EQ(camera.StartLiveView(0, false, 0), 0);
    // Reduces the recorded calls to stream and zoom steps, each with its first argument or 0 if it
    // has none. The argument is what tells the zoom going to 1 from the zoom going back to 4.
    auto streamAndZoom = [&] {
        std::vector<std::pair<long, long>> out;
        for (const auto& c : m_sdk->calls())
            if (c.set && (c.api == RSDK_API_LIVEVIEW_START || c.api == RSDK_API_LIVEVIEW_STOP ||
                          c.api == RSDK_API_THROUGH_IMAGE_ZOOM_SET))
                out.push_back({c.api, c.args.empty() ? 0 : c.args[0]});
        return out;
    };
    const std::vector<std::pair<long, long>> paused = {{RSDK_API_LIVEVIEW_STOP, 0},
                                                       {RSDK_API_THROUGH_IMAGE_ZOOM_SET, 1},
                                                       {RSDK_API_THROUGH_IMAGE_ZOOM_SET, 4},
                                                       {RSDK_API_LIVEVIEW_START, 0}};
    // Two separate refresh paths must give the same four steps. The zoom is set to 4 again for
    // each round, since a camera already at 1 would not show that it is put back.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "focus position" : "priority refresh");
        ASSERT_TRUE(m_sim->setProperty(kZoomCode, 4));
        m_sdk->clear();
        if (round == 0) {
            camera.UpdateFocusPosDesc();
        } else {
            camera.RefreshPropertyCache(0, true);
        }
        EXPECT_EQ(streamAndZoom(), paused);
        EXPECT_EQ(m_sim->property(kZoomCode), 4);
    }
    EXPECT_EQ(camera.m_descCache.count("FocusPos"), 1u);
    EXPECT_EQ(camera.m_descCache.count("ShutterSpeed"), 1u);

    // Seamless live view with refresh mode 0 keeps running, and so does the zoom.
    CKVCameraTestAccess::replaceProfile(camera, new TestProfile({kSeamlessBit}));
    // The camera still has zoom 4 from the last round, so the empty list means the refresh left it
    // alone, not that there was nothing to reset.
    m_sdk->clear();
    camera.RefreshPropertyCache(0, true);
    EXPECT_TRUE(streamAndZoom().empty());
}

// Uses the plain fixture, so no test wrapper stands between the session and its bridge, and the
// stream state is read from the simulator.
TEST_F(SessionFixture, LiveViewThroughTheBridgeDeliversFramesAndTakesTheZoomUntilItStops)
{
    constexpr std::uint16_t kLiveViewState = 0xD23C;
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    ASSERT_EQ(camera.StartLiveView(3000, false, 0), 0);
    EXPECT_EQ(sim.property(kLiveViewState), 1);

    std::vector<std::uint8_t> frame(1 << 20);
    long size = 0;
    // Each pass fetches data before asking for an image, and sets size back to the full buffer
    // because the call overwrites it.
    ASSERT_TRUE(sessiontest::waitUntil(
        [&] {
            camera.GetLiveviewData();
            size = static_cast<long>(frame.size());
            return camera.GetLiveViewImage(frame.data(), &size) == 0;
        },
        10));
    ASSERT_GT(size, 4);
    // FF D8 is the marker that opens a JPEG image, so this shows that the buffer begins at the
    // start of a frame.
    EXPECT_EQ(frame[0], 0xFF);
    EXPECT_EQ(frame[1], 0xD8);

    ASSERT_EQ(camera.SetThroughImageZoomNotify(2, false, true, 1000, 0), 0);
    EXPECT_EQ(sim.property(kZoomCode), 2);
    ASSERT_EQ(camera.StopLiveView(3000, 0), 0);
    EXPECT_EQ(sim.property(kLiveViewState), 0);
}
