// The capability predicates, profile values and model checks, and the connection switch while predicates run.
#include <cstdio>
#include <cstdlib>

#include "SessionFixture.h"
#include "models/QSeriesProfiles.h"

using sessiontest::SessionFixture;

namespace {

using Predicate = bool (CKVCamera::*)();

// Pairs a predicate with the bit number it must answer for. Both the unconnected and the connected
// test walk the whole table, so a new predicate added here is covered in both. The numbers run
// from 0 to 75 with gaps: 26 and 32 to 63 have no row.
struct BitPredicate {
    Predicate predicate;
    int bit;
};

// Each capability predicate with the bit it reads.
const BitPredicate kBitPredicates[] = {
    {&CKVCamera::IsAFSettingsPerFocusMode, 0},
    {&CKVCamera::IsBackupSettingsSupport, 1},
    {&CKVCamera::IsCropModeSupport, 2},
    {&CKVCamera::IsFoldernameSuffixSupport, 3},
    {&CKVCamera::IsWideDynamicRangeSupport, 4},
    {&CKVCamera::IsShadowingSupport, 5},
    {&CKVCamera::IsBlackImageToneSupport, 6},
    {&CKVCamera::IsSportsFinderModeSupport, 7},
    {&CKVCamera::IsReleaseStatusExSupport, 8},
    {&CKVCamera::IsFocusAreaSizeLimitSupport, 9},
    {&CKVCamera::IsNumberFocusPointSmallEx, 10},
    {&CKVCamera::IsNumberFocusPointLargeEx, 11},
    {&CKVCamera::IsFocusAreaNeedStopLiveView, 12},
    {&CKVCamera::IsSmoothSkinEffectSupport, 13},
    {&CKVCamera::IsCustomWBSupport, 14},
    {&CKVCamera::IsFocusLimiterPosSupport, 15},
    {&CKVCamera::IsBlueEffectSupport, 16},
    {&CKVCamera::IsColorMonochromeSupport, 17},
    {&CKVCamera::IsWBColorTempKelvinKeys, 18},
    {&CKVCamera::IsClarityModeSupport, 19},
    {&CKVCamera::IsGrainEffectExSupport, 20},
    {&CKVCamera::IsTempPCPriorityModeSupport, 21},
    {&CKVCamera::IsRAWCompressionSupport, 22},
    {&CKVCamera::IsPerformanceSettingsSupport, 23},
    {&CKVCamera::IsFeatureBit24Support, 24},
    {&CKVCamera::IsAELockSeparate, 25},
    {&CKVCamera::IsDeviceInfoExSupport, 27},
    {&CKVCamera::IsExtendedPropertyModel, 28},
    {&CKVCamera::IsCapModeSupport, 29},
    {&CKVCamera::IsSetDriveModeSupport, 30},
    {&CKVCamera::IsReleaseExSupport, 31},
    {&CKVCamera::IsLiveviewSeamlessSupport, 64},
    {&CKVCamera::IsSubjectDetectionSettingSupport, 65},
    {&CKVCamera::IsLensZoomPosSupport, 66},
    {&CKVCamera::IsLensZoomSpeedSupport, 67},
    {&CKVCamera::IsErrorAnalyseAddictionSupport, 68},
    {&CKVCamera::IsImageFormatSupport, 69},
    {&CKVCamera::IsDigitalTeleconverterSupport, 70},
    {&CKVCamera::IsLiveviewLocalSupport, 71},
    {&CKVCamera::IsFeatureBit72Support, 72},
    {&CKVCamera::IsGetLiveviewDataSupport, 73},
    {&CKVCamera::IsFocusAreaCustomSupport, 74},
    {&CKVCamera::IsMediaSlot3Support, 75},
};

// The predicates that also need something besides a bit.
const Predicate kOtherPredicates[] = {&CKVCamera::IsCommonModel, &CKVCamera::IsMonochromeToneExclusive,
                                      &CKVCamera::IsMovieMode, &CKVCamera::IsModeDialSupport,
                                      &CKVCamera::IsDigitalTeleconverterOn};

// Reads the bit straight from the profile rather than through the predicate under test, so the two
// can be compared. A session without a profile answers false, because the pointer is tested before
// the bit is asked for.
bool bitOf(CKVCamera& camera, int bit)
{
    return CKVCameraTestAccess::withProfile(camera,
                                            [bit](CKVCameraDependent* p) { return p && p->HasCapability(bit); });
}

}  // namespace

// Checks the answers a caller gets before a camera is there. They are not uniformly zero or false:
// several values default to 1, the large focus-point number to 2, and a few predicates to true.
TEST_F(SessionFixture, WithoutACameraEveryPredicateIsFalseAndEveryValueItsDefault)
{
    CKVCamera& camera = Open();
    // The owner's movie flag and the teleconverter value are set as if a camera were in use, so
    // the false answers and the 1.0 below come from the missing camera and not from state that was
    // never filled in.
    m_owner.movieMode = true;
    camera.m_digitalTeleconverter = 140;
    for (const BitPredicate& entry : kBitPredicates)
        EXPECT_FALSE((camera.*entry.predicate)()) << "bit " << entry.bit;
    for (Predicate predicate : kOtherPredicates)
        EXPECT_FALSE((camera.*predicate)());
    EXPECT_EQ(camera.GetAutoWBType(), 1);
    EXPECT_EQ(camera.GetAspectParam(), 1);
    EXPECT_EQ(camera.GetPerformanceSettingsType(), 1);
    EXPECT_EQ(camera.GetBatteryReportType(), 1);
    EXPECT_EQ(camera.GetAFModeIndex(), 1);
    // The stored 140 would mean 1.4 on a capable body, as the teleconverter test shows. Without a
    // camera the capability is missing, so the scale stays 1.0.
    EXPECT_EQ(camera.GetDigitalTeleconverterScale(), 1.0);
    EXPECT_EQ(camera.GetNumberFocusPointSmall(), 1);
    EXPECT_EQ(camera.GetNumberFocusPointLarge(), 2);
    EXPECT_EQ(camera.GetFocusGridRows(), 13);
    EXPECT_EQ(camera.GetFirmwareVersionNumber(), 0.0);
    // The pair stays complementary without a camera. A true IsNotQM1 therefore does not mean that
    // some other model is connected.
    EXPECT_FALSE(camera.IsQM1());
    EXPECT_TRUE(camera.IsNotQM1());
    EXPECT_FALSE(camera.IsShootCancelSupport(false));
    EXPECT_FALSE(camera.IsShootCancelSupport(true));
    EXPECT_FALSE(camera.IsLiveViewRunning(1));
    // These two answer true without a camera, unlike the capability predicates above.
    EXPECT_TRUE(camera.IsHeifTransferEnabled());
    EXPECT_TRUE(camera.IsServiceAvailable());
}

// Runs each model twice: first with the profile the connection brought, then with the profile
// released while the camera stays connected. The second half separates "no profile" from "no
// camera".
TEST_F(SessionFixture, ConnectedPredicatesReadTheProfileAndTheModelTextWhole)
{
    struct Case {
        const char* model;
        const char* deviceVersion;
        Predicate exact;        // the one model check that holds
        double firmwareNumber;  // the device record's firmware text as a number
    };
    // The rows pick texts that a prefix or loose comparison would confuse. "Q-M1X" contains
    // "Q-M1", and "VLM40A II" must satisfy IsVLM40AII without also satisfying IsVLM40A.
    const Case cases[] = {
        {"Q-M1", "3.11", &CKVCamera::IsQM1, 3.11},
        {"Q-M1X", "2.0a", nullptr, 2.0},                  // begins with "Q-M1" and goes on: not a Q-M1
        {"VLM 40A", "v1.00", &CKVCamera::IsVLM40A, 0.0},  // no leading number
        {"VLM40A II", "10", &CKVCamera::IsVLM40AII, 10.0},
    };
    const Predicate checks[] = {&CKVCamera::IsQM1,   &CKVCamera::IsQM2,    &CKVCamera::IsQM3,     &CKVCamera::IsQM4,
                                &CKVCamera::IsQAr2,  &CKVCamera::IsQAr3,   &CKVCamera::IsQV1,     &CKVCamera::IsQV2,
                                &CKVCamera::IsQV2R,  &CKVCamera::IsQN10,   &CKVCamera::IsVLM40A,  &CKVCamera::IsVLM40B,
                                &CKVCamera::IsVLM90, &CKVCamera::IsVLM90A, &CKVCamera::IsVLM40AII};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        camsim::Options options;
        options.model = c.model;
        options.deviceVersion = c.deviceVersion;
        UsbCamera(options, std::nullopt);
        CKVCamera& camera = OpenConnected();
        // Exactly the check named in the row may hold. For "Q-M1X" the row has a null pointer,
        // which equals none of the fifteen entries, so all of them are expected to be false.
        for (Predicate check : checks)
            EXPECT_EQ((camera.*check)(), check == c.exact);
        EXPECT_EQ(camera.IsNotQM1(), c.exact != &CKVCamera::IsQM1);
        // The number is taken from the start of the text and the rest is dropped: "2.0a" gives
        // 2.0, while "v1.00" starts with a letter and gives 0.0.
        EXPECT_DOUBLE_EQ(camera.GetFirmwareVersionNumber(), c.firmwareNumber);
        // The expected value comes from the profile in use, so the loop tests that each predicate
        // reads its own bit. It does not fix which capabilities a model has.
        for (const BitPredicate& entry : kBitPredicates)
            EXPECT_EQ((camera.*entry.predicate)(), bitOf(camera, entry.bit)) << "bit " << entry.bit;
        // With AF settings per focus mode the index is 0, otherwise it is the profile's own
        // default. The pointer is used without a null test here because the connection has just
        // supplied a profile.
        EXPECT_EQ(camera.GetAFModeIndex(), camera.IsAFSettingsPerFocusMode()
                                               ? 0
                                               : CKVCameraTestAccess::withProfile(camera, [](CKVCameraDependent* p) {
                                                     return p->GetDefaultAFModeIndex();
                                                 }));
        EXPECT_EQ(camera.GetNumberFocusPointLarge(), camera.IsNumberFocusPointLargeEx() ? 4 : 2);
        // Movie mode follows the owner's flag once a camera is connected; the same flag gave false
        // in the test without one. It is cleared again because the owner is shared by all rows of
        // the loop.
        m_owner.movieMode = true;
        EXPECT_TRUE(camera.IsMovieMode());
        m_owner.movieMode = false;
        // Connected but without a profile: every bit is false and every value its default.
        camera.ReleaseCameraDependent();
        // Releasing the profile must leave the connection up. Without this check the false answers
        // below could come from a lost connection.
        ASSERT_TRUE(camera.IsCameraConnect());
        for (const BitPredicate& entry : kBitPredicates)
            EXPECT_FALSE((camera.*entry.predicate)()) << "bit " << entry.bit;
        EXPECT_EQ(camera.GetAutoWBType(), 1);
        EXPECT_EQ(camera.GetAFModeIndex(), 1);
        CloseCamera();
    }
}

// The scale comes from known values and not from a division: 140 gives 1.4 and 200 gives 2.0, but
// 150 gives 1.0 and counts as off. An unknown value thus behaves like 100.
TEST_F(SessionFixture, DigitalTeleconverterScaleNeedsTheCapabilityAndAKnownValue)
{
    UsbCamera("Q-V2");
    CKVCamera& camera = OpenConnected();
    EXPECT_EQ(camera.GetDigitalTeleconverterScale(), 1.0);
    // The model's own bits, as when the camera cannot list its API codes, include the teleconverter.
    auto* profile = new CKVCameraDependentQV2();
    profile->ApplyDefaultFeatures();
    CKVCameraTestAccess::replaceProfile(camera, profile);
    ASSERT_TRUE(camera.IsDigitalTeleconverterSupport());
    const struct {
        std::int64_t value;
        double scale;
        bool on;
    } cases[] = {{100, 1.0, false}, {140, 1.4, true}, {200, 2.0, true}, {150, 1.0, false}};
    for (const auto& c : cases) {
        camera.m_digitalTeleconverter = c.value;
        EXPECT_EQ(camera.GetDigitalTeleconverterScale(), c.scale) << c.value;
        EXPECT_EQ(camera.IsDigitalTeleconverterOn(), c.on) << c.value;
    }
}

// The bridge drops the USB camera for the network one with its own locks held and raises 7 on its session
// thread, while other threads keep asking predicates: neither may wait for the other.
TEST_F(SessionFixture, SwitchingTheConnectionWhilePredicatesRunDoesNotDeadlock)
{
    // The two cameras are different models, so the model checks at the end can tell that the
    // session has really moved from the USB camera to the network one.
    UsbCamera("Q-M2");
    NetworkCamera("Q-M4");
    CKVCamera& camera = OpenConnected();
    ASSERT_TRUE(camera.IsQM2());
    // A listener that asks predicates on the bridge's thread too, as the status window does.
    std::atomic<int> askedInListener{0};
    // The listener has no captures and gets everything through its context pointer. This object
    // and the counter must outlive the registration, which is why the listener is removed before
    // the test returns.
    struct ListenerState {
        CKVCamera* camera;
        std::atomic<int>* asked;
    } state{&camera, &askedInListener};
    camera.AddNotifyListener(
        1,
        [](RSDK_HANDLE, long code, void* context) -> long {
            auto* s = static_cast<ListenerState*>(context);
            // The answers are thrown away; what counts is that the calls return on the notifying
            // thread. One disconnect and one connect give the two counts that are expected at the
            // end.
            if (code == NOTIFY_DISCONNECTED || code == NOTIFY_CONNECTED) {
                s->camera->IsCapModeSupport();
                s->camera->GetAutoWBType();
                ++*s->asked;
            }
            return 0;
        },
        &state);

    std::atomic<bool> stop{false};
    std::atomic<long> rounds{0};
    std::vector<std::thread> askers;
    for (int i = 0; i < 3; ++i) {
        // The threads hold references to locals of this test, so they have to be joined before it
        // returns. Each full pass over the five predicates adds one to the round counter, which
        // serves as the sign of progress.
        askers.emplace_back([&] {
            while (!stop) {
                camera.IsCapModeSupport();
                camera.IsModeDialSupport();
                camera.IsLiveviewSeamlessSupport();
                camera.GetAFModeIndex();
                camera.IsWifiConnected();
                ++rounds;
            }
        });
    }
    // Changing the stored connection type is what starts the switch. The connected event is
    // awaited with a count of two, since the USB connection already accounts for the first.
    writeSettings({{"ConnectType", std::int64_t(0x10)}});
    const bool switched = m_events.waitFor(NOTIFY_DISCONNECTED, 1, 15) && m_events.waitFor(NOTIFY_CONNECTED, 2, 20);
    // The count is taken after the switch, and more than ten further rounds are required. If it
    // stood at 500, the wait would succeed at 511; rounds made earlier prove nothing about a lock
    // held since.
    const long roundsAtSwitch = rounds.load();
    // The askers still make progress after the switch.
    const bool progressing = sessiontest::waitUntil([&] { return rounds.load() > roundsAtSwitch + 10; }, 10);
    stop = true;
    if (!switched || !progressing) {
        // Deadlocked threads can be neither joined nor stopped: end the run with the finding.
        std::fprintf(stderr, "the connection switch and the predicate threads wait on each other\n");
        std::abort();
    }
    for (auto& t : askers)
        t.join();
    EXPECT_TRUE(progressing);
    EXPECT_GE(askedInListener.load(), 2);
    EXPECT_TRUE(camera.IsQM4());
    EXPECT_TRUE(camera.IsWifiConnected());
    camera.RemoveNotifyListener(1);
}

// Shows that these predicates answer from values the session already holds. A change on the camera
// becomes visible only after a refresh.
TEST_F(SessionFixture, SettingPredicatesFollowTheCachedCameraValues)
{
    constexpr std::uint16_t kPreAF = 0xD34B;  // 1 on, 2 off
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    std::vector<PropKeyRecord> watched;
    watched.emplace_back("PreAFMode");
    CKVCameraTestAccess::setWatched(camera, watched);
    DevicePropValueMap refresh;
    // The map is both request and result: its key names the property to read. The same map serves
    // for the second refresh below.
    refresh["PreAFMode"].SetEmptyAlloc();
    camera.GetDeviceProps(refresh, false);
    EXPECT_TRUE(camera.IsPreAFOn());

    // The camera now says off, but nothing has been refreshed, so the predicate still says on. The
    // second GetDeviceProps call is what turns the answer.
    ASSERT_TRUE(sim.setProperty(kPreAF, 2));
    EXPECT_TRUE(camera.IsPreAFOn()) << "the predicate answers from the last refresh";
    camera.GetDeviceProps(refresh, false);
    EXPECT_FALSE(camera.IsPreAFOn());

    // Without crop mode the through-image zoom reaches its limit at 160 % and passes it at 161 %.
    EXPECT_FALSE(camera.IsThroughZoomAtLimit(159));
    EXPECT_TRUE(camera.IsThroughZoomAtLimit(160));
    EXPECT_FALSE(camera.IsThroughZoomOverLimit(160));
    EXPECT_TRUE(camera.IsThroughZoomOverLimit(161));
    // Without live view the focus area and point can always be moved.
    EXPECT_TRUE(camera.IsFocusAreaChangeable());
    EXPECT_TRUE(camera.IsFocusPointChangeable());
}
