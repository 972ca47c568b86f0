// The title pane, the priority panel, the image-information panel and the media and battery panels against camsim:
// the title per link, the switch to PC priority and back, the copyright halves, and the card and battery values.
#include <atomic>
#include <future>
#include <thread>

#include "SettingsPanelFixture.h"
#include "camsim/VendorCodes.h"
#include "models/VLMProfiles.h"
#include "ptp/Codes.h"

namespace panelstest {
namespace {

// Two helpers for the tests below, both reading what the base fixture recorded. The tests call
// ClearRecords() between steps, so each expectation covers only the writes and codes since that
// call.
class StatusPanels : public SettingsPanelFixture {
protected:
    // The values written to the priority property, in history order. They are text, so a switch to
    // PC and back reads {"2", "1"}.
    std::vector<std::string> PriorityWrites()
    {
        std::vector<std::string> values;
        for (const camsim::HistoryEntry& e : Writes(camsim::prop::PriorityMode))
            values.push_back(e.value);
        return values;
    }
    // Whether the panel reported 105, then 101, then 106 (the camera's own 101 may come as well).
    bool BusyRefreshAvailable(std::uint32_t panel)
    {
        // Filtered to these three codes first, so that others reported in between do not matter.
        const std::vector<long> codes = Reported(
            panel, {NOTIFY_CONTROLS_DISABLE, NOTIFY_CAMERA_SETTINGS_CHANGED, NOTIFY_CONTROLS_ENABLE});
        const auto busy = std::find(codes.begin(), codes.end(), NOTIFY_CONTROLS_DISABLE);
        // The search starts at the 105, so an earlier 101 does not count: 101, 105, 106 fails,
        // while 105, 101, 101, 106 passes. Without a 105 it starts at the end and finds nothing.
        const auto refresh = std::find(busy, codes.end(), NOTIFY_CAMERA_SETTINGS_CHANGED);
        return refresh != codes.end() && std::find(refresh, codes.end(), NOTIFY_CONTROLS_ENABLE) != codes.end();
    }
    // The codes among these that the panel reported, in order.
    std::vector<long> Reported(std::uint32_t panel, std::initializer_list<long> among)
    {
        // Repeats are kept, so a caller can check how often a code came as well as its order. The
        // result is empty when none of them was reported.
        std::vector<long> codes;
        for (long c : CodeValues(panel))
            if (std::find(among.begin(), among.end(), c) != among.end())
                codes.push_back(c);
        return codes;
    }
};

TEST_F(StatusPanels, TheTitleNamesTheMakerTheModelAndTheLink)
{
    Panels("Q-M3");
    EXPECT_EQ(TitlePanel().GetTitleText(), "KORVALUX Q-M3(USB)");
    m_camera->unplug();
    // The session notices the unplugging on its own time, so the title is read only after it
    // reports the camera gone.
    ASSERT_TRUE(waitUntil([&] { return !Session().IsCameraConnect(); }));
    EXPECT_EQ(TitlePanel().GetTitleText(), "");
}

TEST_F(StatusPanels, OverTheNetworkTheTitleSaysSo)
{
    std::string address;
    // The call fills in the address, which the settings below need, so the camera has to exist
    // before they are written.
    m_camera = &NetworkCamera("Q-V2", &address);
    WriteSettings(
        {{"ConnectType", std::int64_t(0x20)}, {"WiFiDetectionMethod", std::int64_t(1)}, {"CameraIPAddress", address}});
    // The service starts only after the settings are written, and the panels are hosted last, over
    // a session already connected through the network.
    StartService();
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(waitUntil([&] { return Session().IsWifiConnected(); }));
    HostPanels();
    EXPECT_EQ(TitlePanel().GetTitleText(), "KORVALUX Q-V2(NETWORK)");
}

TEST_F(StatusPanels, ThePriorityChangesToPCAndBackInsideTheBusyCodes)
{
    Panels("Q-M3");
    // Mode 1 is camera priority and 2 is PC priority, here and in the tests below.
    ASSERT_EQ(TitlePanel().GetPriorityMode(), 1);
    EXPECT_EQ(TitlePanel().ChangePriorityMode(2, true, true), 0);
    EXPECT_EQ(TitlePanel().GetPriorityMode(), 2);
    EXPECT_EQ(SessionPriority(), 2);
    // Exactly one write: a repeated one would fail here even if the mode ended up right.
    EXPECT_EQ(PriorityWrites(), std::vector<std::string>{"2"});
    const std::vector<long> raised = CodeValues();
    const std::vector<long> expected = {NOTIFY_CONTROLS_DISABLE, NOTIFY_PC_PRIORITY_SET, NOTIFY_CAMERA_SETTINGS_CHANGED,
                                        NOTIFY_CONTROLS_ENABLE};
    // Other codes may be raised during the switch, so only the four expected ones are kept. The
    // comparison is then exact: a second 101, or the PC-priority code after the refresh, would
    // fail.
    std::vector<long> among;
    for (long c : raised)
        if (std::find(expected.begin(), expected.end(), c) != expected.end())
            among.push_back(c);
    EXPECT_EQ(among, expected);

    ClearRecords();
    EXPECT_EQ(TitlePanel().ChangePriorityMode(1, true, true), 0);
    EXPECT_EQ(TitlePanel().GetPriorityMode(), 1);
    EXPECT_EQ(SessionPriority(), 1);
    EXPECT_EQ(PriorityWrites(), std::vector<std::string>{"1"});
    const std::vector<long> back = CodeValues();
    // The PC-priority code belongs to the switch to PC only; the way back raises none, though it
    // is still enclosed by one busy pair.
    EXPECT_EQ(std::count(back.begin(), back.end(), NOTIFY_PC_PRIORITY_SET), 0);
    EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
}

TEST_F(StatusPanels, BackToCameraPriorityStopsAZoomedLiveViewAndARefusedPCSwitchGivesTheLiveViewFlagsBack)
{
    Panels("Q-M3");
    ASSERT_EQ(TitlePanel().ChangePriorityMode(2, true, true), 0);
    LiveViewAt(250);
    // Makes sure the zoom really left 1, since otherwise the check further down that it returned
    // to 1 would prove nothing.
    ASSERT_NE(m_camera->property(camsim::prop::ThroughImageZoom), 1);
    ClearRecords();
    EXPECT_EQ(TitlePanel().ChangePriorityMode(1, true, true), 0);
    EXPECT_EQ(SessionPriority(), 1);
    EXPECT_FALSE(Hub().IsLiveViewRunning());
    EXPECT_EQ(m_camera->property(camsim::prop::LiveViewState), 0);
    EXPECT_EQ(m_camera->property(camsim::prop::ThroughImageZoom), 1) << "the camera's zoom back to 1";
    EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));

    // The camera takes PC priority but not AF-S for shooting: back to camera priority, the bridge's live-view
    // flags as they were, and the host not left busy.
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::FocusMode, 0x8002));
    // Only the focus-mode write is refused. The priority write before it succeeds, so the switch
    // fails halfway and has something to undo.
    m_camera->failPropertyWrite(camsim::prop::FocusMode, ptp::rc::GeneralError, 1000);
    // The live-view state expected after the failed switch depends on the session, so it is read
    // before the attempt and not written as a fixed true or false.
    const bool runningAfter = Session().IsTempPCPriorityModeSupport();
    ClearRecords();
    EXPECT_EQ(TitlePanel().ChangePriorityMode(2, true, true), -1);
    // PC priority was really set and then withdrawn: "2" is the attempt and "1" the way back.
    EXPECT_EQ(PriorityWrites(), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(SessionPriority(), 1);
    EXPECT_EQ(TitlePanel().GetPriorityMode(), 1);
    EXPECT_EQ(Hub().IsLiveViewRunning(), runningAfter);
    EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
}

TEST_F(StatusPanels, OnABodyWithSeamlessLiveViewTheSwitchToPCMakesNoPriorityCall)
{
    Panels("Q-V2");
    ASSERT_TRUE(Session().IsLiveviewSeamlessSupport());
    EXPECT_EQ(TitlePanel().ChangePriorityMode(2, true, true), 0);
    // The switch returns 0 although nothing was written to the priority property, so success here
    // does not mean that the camera's mode changed.
    EXPECT_TRUE(PriorityWrites().empty());
    // Compared with the session's own value and not with 2, because the panel made no write that
    // would set it.
    EXPECT_EQ(TitlePanel().GetPriorityMode(), SessionPriority()) << "what the bridge reports";
    EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
}

TEST_F(StatusPanels, WithoutACameraTheSwitchFailsButNeverLeavesTheHostBusy)
{
    Panels("Q-M3");
    m_camera->unplug();
    ASSERT_TRUE(waitUntil([&] { return !Session().IsCameraConnect(); }));
    // Cleared after the disconnection has been noticed, so that codes raised by the unplugging do
    // not enter the exact list below.
    ClearRecords();
    EXPECT_EQ(TitlePanel().ChangePriorityMode(2, true, false), -1);
    // The whole unfiltered list is compared: the failed switch still ends with the controls
    // enabled, and no PC-priority code is among the codes.
    EXPECT_EQ(CodeValues(),
              (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CAMERA_SETTINGS_CHANGED, NOTIFY_CONTROLS_ENABLE}));
    EXPECT_EQ(TitlePanel().GetPriorityMode(), 1);
}

TEST_F(StatusPanels, ThePriorityPanelSwitchesDirectlyAndPassesOnlySettingsChanges)
{
    Panels("Q-M3");
    EXPECT_EQ(PriorityPanel().SetPCPriority(), 0);
    EXPECT_EQ(PriorityPanel().GetPriorityMode(), 2);
    EXPECT_EQ(PriorityPanel().SetCameraPriority(), 0);
    EXPECT_EQ(PriorityPanel().GetPriorityMode(), 1);
    // One write for each call, in the order of the calls.
    EXPECT_EQ(PriorityWrites(), (std::vector<std::string>{"2", "1"}));
    ClearRecords();
    // Five codes are handed straight to the panel, busy, connection and framework codes among
    // them; only the settings change may come out again.
    for (std::uint64_t code :
         {std::uint64_t{NOTIFY_CONTROLS_DISABLE}, std::uint64_t{NOTIFY_CONTROLS_ENABLE},
          std::uint64_t{NOTIFY_CONNECTED}, std::uint64_t{PANEL_ENABLE}, std::uint64_t{NOTIFY_CAMERA_SETTINGS_CHANGED}})
        PriorityPanel().OnNotify(code, 0);
    EXPECT_EQ(CodeValues(PANEL_ID_PRIORITY), std::vector<long>{NOTIFY_CAMERA_SETTINGS_CHANGED});
}

TEST_F(StatusPanels, ACopyrightWriteKeepsTheOtherTextAndNothingIsWrittenWhenItCannotBeRead)
{
    // The controller's list makes the session follow the two texts, as a host with the controller shown does.
    Panels("Q-M3", {"Copyright", "UserComment"});
    // One property holds both texts, at index 1 and 2, so a write of either has to carry the other
    // along.
    ASSERT_TRUE(m_camera->setPropertyText(camsim::prop::Copyright, "first", 1));
    ASSERT_TRUE(m_camera->setPropertyText(camsim::prop::Copyright, "second", 2));
    KVTCtrlImageInfomation& panel = ImageInfoPanel();
    // The panel must have seen the second text before the first is written, because the checks
    // below expect that text to survive.
    ASSERT_TRUE(waitUntil([&] { return panel.GetCopyrightText2() == "second"; }));

    ClearRecords();
    panel.SetCopyrightText1("Ombrix 2026");
    EXPECT_EQ(m_camera->propertyText(camsim::prop::Copyright, 1), "Ombrix 2026");
    EXPECT_EQ(m_camera->propertyText(camsim::prop::Copyright, 2), "second");
    EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
    panel.SetCopyrightText2("notice");
    EXPECT_EQ(m_camera->propertyText(camsim::prop::Copyright, 1), "Ombrix 2026");
    EXPECT_EQ(m_camera->propertyText(camsim::prop::Copyright, 2), "notice");
    // Cut to its field's 255 bytes, a text is still longer than the link carries: refused whole, both texts kept.
    ClearRecords();
    panel.SetCopyrightText2(std::string(300, 'x'));
    EXPECT_EQ(m_camera->propertyText(camsim::prop::Copyright, 1), "Ombrix 2026");
    EXPECT_EQ(m_camera->propertyText(camsim::prop::Copyright, 2), "notice");
    // The refused write still makes the panel report a settings change, so that a host reads the
    // kept text again.
    EXPECT_FALSE(Reported(PANEL_ID_IMAGE_INFORMATION, {NOTIFY_CAMERA_SETTINGS_CHANGED}).empty());

    // The other text cannot be read: a write would wipe it, so none is made.
    m_camera->failPropertyRead(camsim::prop::Copyright, ptp::rc::GeneralError, 1000);
    ClearRecords();
    panel.SetCopyrightText1("lost?");
    // Checked on the write history and not on the stored text: no write may even be attempted.
    EXPECT_TRUE(Writes(camsim::prop::Copyright).empty());
    EXPECT_TRUE(BusyRefreshAvailable(PANEL_ID_IMAGE_INFORMATION));
}

TEST_F(StatusPanels, ARefusedCommentReachesTheHostAsBusyRefreshAndAvailableInThatOrder)
{
    Panels("Q-M3", {"Copyright", "UserComment"});
    KVTCtrlImageInfomation& panel = ImageInfoPanel();
    panel.SetUserComment("tethered");
    ASSERT_TRUE(waitUntil([&] { return panel.GetUserComment() == "tethered"; }));
    ASSERT_FALSE(Writes().empty());
    // The property's code is taken from the write just made, so the test needs no constant for it.
    // This relies on the comment being the latest write in the history.
    const std::uint16_t comment = Writes().back().property;
    m_camera->failPropertyWrite(comment, ptp::rc::GeneralError, 1000);
    ClearRecords();
    panel.SetUserComment("refused");
    EXPECT_TRUE(BusyRefreshAvailable(PANEL_ID_IMAGE_INFORMATION));
    // The panel goes back to the last text the camera accepted and does not keep the refused one.
    EXPECT_EQ(panel.GetUserComment(), "tethered");
}

TEST_F(StatusPanels, TheImageInformationPanelIsUnavailableOnlyForAQM1InCameraPriority)
{
    Panels("Q-M1");
    RSDK_DeviceInformation device{};
    ASSERT_EQ(Session().GetDeviceInfo(&device), 0);
    // The same device record is used for both modes, so the different answers come from the
    // priority alone.
    EXPECT_FALSE(ImageInfoPanel().CheckAvailable(1, &device));
    ASSERT_EQ(PriorityPanel().SetPCPriority(), 0);
    EXPECT_TRUE(ImageInfoPanel().CheckAvailable(2, &device));
    // A zeroed record carries no model name, and the panel refuses it even in the mode that was
    // accepted just above.
    RSDK_DeviceInformation nameless{};
    EXPECT_FALSE(ImageInfoPanel().CheckAvailable(2, &nameless));
}

// One row of the parameterized test: the same card text is stored on each body, and only the
// expected reading differs.
struct MediaBody {
    const char* model;
    std::uint32_t index;  // where camsim keeps the first card
    long remaining;       // what the panel reads of an uncounted 99999
};

class MediaCounts : public StatusPanels, public ::testing::WithParamInterface<MediaBody> {};

TEST_P(MediaCounts, FollowCamsimAndOnlyTheQM1sFirstSlotHidesItsUncountedValue)
{
    const MediaBody& body = GetParam();
    Panels(body.model);
    // The first of the four numbers is the remaining count, the one that the panel's reading is
    // checked against.
    ASSERT_TRUE(m_camera->setPropertyText(camsim::prop::MediaCapacity, "99999,10,20,30", body.index));
    ASSERT_TRUE(waitUntil([&] {
        // The panel is told to refresh on each try, so the wait does not depend on when the
        // session's own message arrives.
        MediaPanel().OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        return MediaPanel().GetSlot1Remaining() == body.remaining;
    }));
    EXPECT_EQ(MediaPanel().GetSlot1Status(), 1);
    // A hidden count reads -1 as a number and is empty as text; otherwise the text shows the same
    // 99999.
    EXPECT_EQ(MediaPanel().GetSlot1RemainingText(), body.remaining == -1 ? "" : "99999");
    // Only the body whose first card is at index 1 goes on to its second slot, at index 2.
    if (body.index != 0) {
        ASSERT_TRUE(m_camera->setPropertyText(camsim::prop::MediaCapacity, "99999,10,20,30", 2));
        ASSERT_TRUE(waitUntil([&] {
            MediaPanel().OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
            return MediaPanel().GetSlot2Remaining() == 99999;
        })) << "the rule is the first slot's only";
    }
}

// The test names are spelled out because googletest allows no hyphen in them, which rules out
// using the model text itself.
INSTANTIATE_TEST_SUITE_P(Bodies, MediaCounts, ::testing::Values(MediaBody{"Q-M1", 0, -1}, MediaBody{"Q-M3", 1, 99999}),
                         [](const auto& info) { return std::string(info.param.index == 0 ? "QM1" : "QM3"); });

// The body with a third card slot, as camsim impersonates it; the session given the body's profile, which the
// factory does not make.
class ThirdCardSlot : public StatusPanels {
protected:
    // The order matters: the camera connects first, then the profile is replaced, and the panels
    // are hosted last, so that they start on a session that already reports a third slot.
    void SetUp() override
    {
        StatusPanels::SetUp();
        m_camera = &Connected("VLM90 II");
        CKVCameraTestAccess::replaceProfile(Session(), new CKVCameraDependentZLT6());
        ASSERT_TRUE(Session().IsMediaSlot3Support());
        HostPanels();
    }
    // Polls until the condition holds. Each round the session checks the camera first and the two
    // panels refresh after it, so that they can pick up what it has just read.
    void Refreshed(const std::function<bool()>& done)
    {
        ASSERT_TRUE(waitUntil([&] {
            Session().CheckCameraCondition();
            MediaPanel().OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
            SetUpPanel().OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
            return done();
        }));
    }
};

TEST_F(ThirdCardSlot, TheMediaPanelShowsItAndAFormatOfItReachesThatSlot)
{
    ASSERT_TRUE(m_camera->setPropertyText(camsim::prop::MediaCapacity, "250,40,300,61024", 3));
    ASSERT_TRUE(m_camera->setPropertyText(camsim::prop::MediaStatus, "7", 3));
    Refreshed([&] { return MediaPanel().GetSlot3Status() == 7; });
    EXPECT_EQ(MediaPanel().GetSlot3Remaining(), 250);
    // With status 7 the text is "0" although the numeric count still reads 250, so the two getters
    // can differ.
    EXPECT_EQ(MediaPanel().GetSlot3RemainingText(), "0") << "a full card";
    EXPECT_TRUE(MediaPanel().IsSlot3Ready());
    EXPECT_EQ(MediaPanel().GetSlot2Status(), 1) << "the other slots keep their own values";

    ClearRecords();
    EXPECT_EQ(SetUpPanel().FormatMemoryCard(3), 0);
    const std::vector<camsim::HistoryEntry> format = Writes(camsim::prop::CardCommand);
    ASSERT_EQ(format.size(), 1u);
    // The slot number travels as the index of the write, which shows that the command went to the
    // third card.
    EXPECT_EQ(format.front().index, 3u);
    Refreshed([&] { return MediaPanel().GetSlot3Status() == 1; });
    EXPECT_EQ(m_camera->propertyText(camsim::prop::MediaCapacity, 3), "2989,10907,61024,61024");
    // Once the format has brought the status back to 1, the text follows the count again: 2989,
    // the first number of the new capacity.
    EXPECT_EQ(MediaPanel().GetSlot3RemainingText(), "2989");
    EXPECT_TRUE(SetUpPanel().IsMediaReady(3));
}

TEST_F(StatusPanels, ABodyWithTwoSlotsRefusesAFormatOfAThird)
{
    Panels("VLM90A");
    ASSERT_FALSE(Session().IsMediaSlot3Support());
    ClearRecords();
    EXPECT_NE(SetUpPanel().FormatMemoryCard(3), 0);
    const std::vector<camsim::HistoryEntry> format = Writes(camsim::prop::CardCommand);
    // The panel does not stop the request itself: one command goes out, and the refusal is the
    // camera's answer to it.
    ASSERT_EQ(format.size(), 1u);
    EXPECT_NE(format.front().response, ptp::rc::OK);
    EXPECT_FALSE(SetUpPanel().IsMediaReady(3));
    EXPECT_FALSE(MediaPanel().IsSlot3Ready());
}

TEST_F(StatusPanels, BatteryValuesComeFromCamsimAndAnUnreadValueIsZero)
{
    Panels("Q-M3");
    ASSERT_TRUE(m_camera->setPropertyText(camsim::prop::BatteryRatios, "80,55,0"));
    ASSERT_TRUE(waitUntil([&] {
        BatteryPanel().OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        // 80 is the first of the three ratios stored above; waiting for it shows that the panel
        // has taken in the new text.
        return BatteryPanel().GetBodyBatteryRatio() == 80;
    }));
    EXPECT_EQ(BatteryPanel().GetBatteryGrip(), 0) << "no grip";
    EXPECT_GT(BatteryPanel().GetBatteryDisplayType(), 0);

    // Both battery properties are made unreadable, and the body ratio must then fall to 0 and not
    // stay at the 80 read before.
    m_camera->failPropertyRead(camsim::prop::BatteryRatios, ptp::rc::GeneralError, 1000);
    m_camera->failPropertyRead(camsim::prop::Battery, ptp::rc::GeneralError, 1000);
    ASSERT_TRUE(waitUntil([&] {
        BatteryPanel().RefreshValues();
        return BatteryPanel().GetBodyBatteryRatio() == 0;
    }));
    // A disconnection empties the map; the connection brings the eight entries back.
    BatteryPanel().OnNotify(NOTIFY_DISCONNECTED, 0);
    // Asking after the map was emptied gives 0 and no error.
    EXPECT_EQ(BatteryPanel().GetBattery(), 0);
}

TEST_F(StatusPanels, MediaAndBatteryReadersMeetRefillsFromAnotherThreadUnderTheirLocks)
{
    Panels("Q-M3");
    // The main thread sets the first flag to let the refills begin; the refill thread sets the
    // second after its last round, so the reads go on until the refills are over.
    std::atomic<bool> reading{false}, done{false};
    std::thread refills([&] {
        // The refills begin once the readers do, so that the two meet.
        while (!reading)
            std::this_thread::yield();
        // A host's readers may ask while the session's refills arrive; readers add entries as they look.
        for (int i = 0; i < 20; ++i) {
            MediaPanel().OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
            // Rounds 0, 5, 10 and 15 send the connection code and the other sixteen a settings
            // change, so both kinds of refill run against the readers.
            BatteryPanel().OnNotify(
                i % 5 == 0 ? std::uint64_t{NOTIFY_CONNECTED} : std::uint64_t{NOTIFY_CAMERA_SETTINGS_CHANGED}, 0);
        }
        done = true;
    });
    long seen = 0;
    // The body runs before the flag is tested, so at least one pass of reads is made, and the
    // waiting thread is released on that pass.
    do {
        reading = true;
        seen += MediaPanel().GetSlot1Remaining() + MediaPanel().GetMediaRecord() + BatteryPanel().GetBattery() +
                BatteryPanel().GetGripBattery2Ratio();
    } while (!done);
    // Joined before the final checks, so the count is read with no refill of this thread still
    // under way.
    refills.join();
    EXPECT_EQ(MediaPanel().GetSlot1Remaining(), 1480);
    // The sum makes use of the values read during the loop; zero would mean that the readers had
    // found nothing.
    EXPECT_NE(seen, 0);
}

}  // namespace
}  // namespace panelstest
