// The set-up panel against camsim: a card format in the slot given, in temporary PC priority and back; the camera
// clock; the folder suffix cut to its five characters; the settings blob read through the panel, a setting changed
// on camsim and the blob sent back, and the blobs refused before and by the camera; the frame-guide live view
// leaving priority and live view as it found them.

#include <cctype>

#include "SettingsPanelFixture.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace panelstest {
namespace {

// The tests compare the written values as text: "2" is PC priority and "1" is camera priority.
constexpr std::uint16_t kPriorityMode = camsim::prop::PriorityMode;

// The backup name's pattern: the prefix, eight date places and four time places of digits or padding blanks.
bool IsBackupName(const std::string& name, const std::string& prefix)
{
    // The search from position 0 matches a prefix at the very start and nowhere else. A name
    // without it leaves an empty rest, which the length test below turns away.
    const std::string rest = name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : std::string();
    // The 17 characters are 8 for the date, the underscore, 4 for the time and 4 for ".dat". The
    // length is tested first, so that index 8 and the cut at 13 lie inside the string.
    if (rest.size() != 17 || rest[8] != '_' || rest.substr(13) != ".dat")
        return false;
    // Index 8 is left out because it holds the underscore. The cast is needed because isdigit is
    // undefined for a negative char.
    for (std::size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12})
        if (!std::isdigit(static_cast<unsigned char>(rest[i])) && rest[i] != ' ')
            return false;
    return true;
}

// Adds two views of camsim's write history to the fixture: the values written to the priority
// property, and the place of a write among all entries, by which tests compare the order of writes
// to different properties.
class SetUpPanelOnCamsim : public SettingsPanelFixture {
protected:
    // The priority writes camsim took, in order.
    std::vector<std::string> PriorityWrites()
    {
        std::vector<std::string> values;
        for (const camsim::HistoryEntry& e : Writes(kPriorityMode))
            values.push_back(e.value);
        return values;
    }
    // The index of the first write of that property in camsim's history, or npos.
    std::size_t WriteAt(std::uint16_t property, std::uint32_t index)
    {
        // One copy of the history is searched. The position counts entries of every kind and
        // property, so two results can be compared for order, but only as long as the records are
        // not cleared in between.
        const std::vector<camsim::HistoryEntry> history = m_camera->history();
        for (std::size_t i = 0; i < history.size(); ++i)
            if (history[i].kind == camsim::HistoryEntry::Kind::Write && history[i].property == property &&
                history[i].index == index)
                return i;
        // npos is the largest size_t, so a missing write also fails a "comes before" check.
        // Callers must rule it out before using the result as an index.
        return std::string::npos;
    }
};

// Slot 2 is first made nearly full and not ready, so that the format has something to change. The
// write order is then read from the history, and the emptied card is followed back through both
// panels.
TEST_F(SetUpPanelOnCamsim, ACardFormatReachesItsSlotInTemporaryPCPriorityAndTheMediaPanelSeesTheEmptyCard)
{
    Panels("Q-M4");
    ASSERT_TRUE(m_camera->setPropertyText(camsim::prop::MediaCapacity, "12,40,300,61024", 2));
    ASSERT_TRUE(m_camera->setPropertyText(camsim::prop::MediaStatus, "3", 2));
    // The panel is notified again on every try, so the check does not depend on when the change
    // made on camsim arrives.
    ASSERT_TRUE(waitUntil([&] {
        MediaPanel().OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        return MediaPanel().GetSlot2Status() == 3;
    }));
    // The media panel has already shown status 3, so a single notification is enough here and no
    // second wait is made.
    SetUpPanel().OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    EXPECT_FALSE(SetUpPanel().IsMediaReady(2));
    // Drops what the preparation left behind, so that the searches below find only what the format
    // itself writes.
    ClearRecords();

    EXPECT_EQ(SetUpPanel().FormatMemoryCard2(), 0);
    const std::size_t format = WriteAt(camsim::prop::CardCommand, 2);
    ASSERT_NE(format, std::string::npos);
    EXPECT_EQ(m_camera->history()[format].value, "1");
    EXPECT_EQ(WriteAt(camsim::prop::CardCommand, 1), std::string::npos) << "no other slot";
    // The whole list is compared, so one priority write too many fails as well as one missing.
    EXPECT_EQ(PriorityWrites(), (std::vector<std::string>{"2", "1"}));
    // WriteAt gives the first priority write, which is the "2" of the list above.
    EXPECT_LT(WriteAt(kPriorityMode, 0), format) << "PC priority first, camera priority after";
    EXPECT_TRUE(InsideBusyCodes(format));
    // The card is empty: its whole size at the factory card's rates, and ready.
    EXPECT_EQ(m_camera->propertyText(camsim::prop::MediaCapacity, 2), "2989,10907,61024,61024");
    EXPECT_EQ(m_camera->propertyText(camsim::prop::MediaStatus, 2), "1");

    ASSERT_TRUE(waitUntil([&] {
        MediaPanel().OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        return MediaPanel().GetSlot2Status() == 1;
    }));
    // The remaining count is the first of the four capacity numbers, 2989 in
    // "2989,10907,61024,61024".
    EXPECT_EQ(MediaPanel().GetSlot2Remaining(), 2989);
    EXPECT_EQ(MediaPanel().GetSlot2RemainingText(), "2989");
    SetUpPanel().OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    EXPECT_TRUE(SetUpPanel().IsMediaReady(2));
    EXPECT_FALSE(SetUpPanel().IsMediaReady(3)) << "this body has two slots";
}

// The clock must arrive as padded text, and the suffix must come back cut, once by the panel's own
// limit and once by the size of the caller's buffer.
TEST_F(SetUpPanelOnCamsim, TheClockAndTheFolderSuffixReachCamsimWithinTheirFields)
{
    Panels("Q-M3");
    struct tm t {};
    // A tm counts years from 1900 and months from 0, so 124 and 2 mean March 2024. Month, day,
    // hour and minute have one digit each, which shows the zero padding in "20240305T090730".
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 30;
    EXPECT_EQ(SetUpPanel().SetCameraDateTime(&t), 0);
    EXPECT_EQ(m_camera->stringProperty(camsim::prop::DateTime), "20240305T090730");

    ClearRecords();
    EXPECT_EQ(SetUpPanel().SetFoldernameSuffix("ABCDEFGH", 123), 0);
    EXPECT_TRUE(WritesInsideBusyCodes());
    ASSERT_TRUE(waitUntil([&] {
        SetUpPanel().OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        // Both results start afresh on every try, so values left from an earlier try cannot
        // satisfy the check.
        char text[8] = {};
        std::int64_t number = 0;
        return SetUpPanel().GetFoldernameSuffix(text, sizeof text, &number) == 0 && std::string(text) == "ABCDE" &&
               number == 123;
    }));
    // Filled with x to show that the call writes the terminator itself: three bytes hold "AB" and
    // the null. The number may be left out by passing null.
    char small[3] = {'x', 'x', 'x'};
    EXPECT_EQ(SetUpPanel().GetFoldernameSuffix(small, sizeof small, nullptr), 0);
    EXPECT_STREQ(small, "AB") << "cut to the caller's buffer";
}

// The blob is taken first, then the white balance is changed behind the panel's back. Only a
// restore that really reaches the camera can bring the old value back.
TEST_F(SetUpPanelOnCamsim, ABackupThroughThePanelRestoresASettingChangedOnCamsim)
{
    Panels("Q-M4");
    long size = 0;
    const std::unique_ptr<std::uint8_t[]> blob = SetUpPanel().GetBackupSettings(&size);
    ASSERT_TRUE(blob);
    EXPECT_GT(size, KVTCtrlSetUp::kBackupHeaderSize);
    EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
    EXPECT_EQ(PriorityWrites(), (std::vector<std::string>{"2", "1"})) << "read in PC priority";
    EXPECT_TRUE(IsBackupName(SetUpPanel().GetBackupFileName(), "KORVALUX_Q-M4_")) << SetUpPanel().GetBackupFileName();

    const std::int64_t white = *m_camera->property(camsim::prop::WhiteBalance);
    // Picks a value that surely differs from the present one: 2 becomes 4, anything else becomes
    // 2.
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::WhiteBalance, white == 2 ? 4 : 2));
    // The backup has already left one pair of busy codes and priority writes; without this the
    // restore's lists would hold both pairs.
    ClearRecords();
    // 7 is neither of the answers the tests expect, 0 or 1, so a 0 afterwards was written by the
    // call.
    int formatError = 7;
    EXPECT_EQ(SetUpPanel().SetBackupSettings(blob.get(), size, &formatError), 0);
    EXPECT_EQ(formatError, 0);
    EXPECT_EQ(m_camera->property(camsim::prop::WhiteBalance), white);
    EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
    EXPECT_EQ(PriorityWrites(), (std::vector<std::string>{"2", "1"}));
}

// The backup is made to fail at two depths, after PC priority is taken and while taking it. Both
// must end with size 0, camera priority, one closed pair of busy codes and a free lock.
TEST_F(SetUpPanelOnCamsim, ABackupThatCannotBeReadGivesNoBlobAndLeavesTheHostAndTheLockFree)
{
    Panels("Q-M3");
    constexpr std::uint16_t kGetObjectInfo = 0x1008;
    // A count of 1000 keeps the refusal up through repeated tries, and a count of 0 takes it away
    // again.
    const struct {
        const char* what;
        std::function<void()> refuse, clear;
        // The refused priority write still stands in the history, so the second row expects "2"
        // alone: priority never changed, and no "1" has to follow.
        std::vector<std::string> priorityWrites;
    } rows[] = {
        {"the size query refused",
         [&] { m_camera->failNext(kGetObjectInfo, ptp::rc::GeneralError, 1000); },
         [&] { m_camera->failNext(kGetObjectInfo, ptp::rc::GeneralError, 0); },
         {"2", "1"}},
        {"PC priority refused",
         [&] { m_camera->failPropertyWrite(kPriorityMode, ptp::rc::GeneralError, 1000); },
         [&] { m_camera->failPropertyWrite(kPriorityMode, ptp::rc::GeneralError, 0); },
         {"2"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.refuse();
        ClearRecords();
        // Starts at a value other than 0, so that the 0 below shows the failed call resetting it.
        long size = 7;
        EXPECT_FALSE(SetUpPanel().GetBackupSettings(&size));
        // Lifted before the checks, so that the refusal cannot reach into them or into the next
        // row.
        row.clear();
        EXPECT_EQ(size, 0);
        EXPECT_EQ(PriorityWrites(), row.priorityWrites);
        EXPECT_EQ(SessionPriority(), 1);
        EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
        EXPECT_TRUE(BackupLockFree());
    }
}

// A blob of the format version "0100" for a model whose old blobs hold the maker's name in UTF-16.
std::vector<std::uint8_t> OldFormatBlob()
{
    // The fields used are the version at byte 16, the model at 20 and the maker's name at 32;
    // everything else stays zero.
    std::vector<std::uint8_t> blob(64, 0);
    std::memcpy(blob.data() + 16, "0100", 4);
    // Five bytes take in the terminating null. The version above is copied without one, since its
    // four characters end right where the model begins.
    std::memcpy(blob.data() + 20, "Q-M1", 5);
    const char maker[] = "KORVALUX";
    // Each letter takes the low byte of a two-byte unit and the high byte stays 0, so K lands at
    // 32, O at 34 and the final X at 46.
    for (std::size_t i = 0; i < 8; ++i)
        blob[32 + 2 * i] = static_cast<std::uint8_t>(maker[i]);
    return blob;
}

// Separates two kinds of refusal. The panel's own check answers without any traffic, while the
// camera's refusal comes after a full round of busy codes and priority writes.
TEST_F(SetUpPanelOnCamsim, BlobsTooShortOrOfAnOldFormatAreRefusedUntouchedAndOneCamsimRefusesIsSentInsideTheBusyCodes)
{
    Panels("Q-M3");
    // One byte short of the header, the longest blob that is still too short.
    const std::vector<std::uint8_t> shortBlob(KVTCtrlSetUp::kBackupHeaderSize - 1, 0x30);
    const std::vector<std::uint8_t> oldFormat = OldFormatBlob();
    for (const std::vector<std::uint8_t>* blob : {&shortBlob, &oldFormat}) {
        ClearRecords();
        int formatError = 0;
        EXPECT_EQ(SetUpPanel().SetBackupSettings(blob->data(), static_cast<long>(blob->size()), &formatError), -1);
        EXPECT_EQ(formatError, 1);
        EXPECT_TRUE(CodeValues().empty()) << "no busy code: the camera is not touched";
        EXPECT_TRUE(m_camera->history().empty());
    }

    // Blobs the check lets through go to the camera inside the busy codes: the camera's answer that one is of
    // another format reaches the panel as a format error; a damaged blob of its own format is another refusal.
    long size = 0;
    const std::unique_ptr<std::uint8_t[]> taken = SetUpPanel().GetBackupSettings(&size);
    ASSERT_TRUE(taken);
    // Half of the blob is sent as the damaged one below. With more than two headers in the whole,
    // that half is at least one header long and is not turned away for its length.
    ASSERT_GT(size, 2 * KVTCtrlSetUp::kBackupHeaderSize);
    const struct {
        const char* what;
        std::vector<std::uint8_t> blob;
        // Both rows answer -1, so this flag alone tells a blob of another format from a damaged
        // one.
        int formatError;
    } sent[] = {{"another format", std::vector<std::uint8_t>(200, 0x41), 1},
                {"damaged", std::vector<std::uint8_t>(taken.get(), taken.get() + size / 2), 0}};
    for (const auto& row : sent) {
        SCOPED_TRACE(row.what);
        ClearRecords();
        int formatError = 7;
        EXPECT_EQ(SetUpPanel().SetBackupSettings(row.blob.data(), static_cast<long>(row.blob.size()), &formatError),
                  -1);
        EXPECT_EQ(formatError, row.formatError);
        EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
        EXPECT_EQ(PriorityWrites(), (std::vector<std::string>{"2", "1"})) << "camera priority given back";
    }
}

// Two rounds: in the first the panel starts live view and must undo everything, in the second live
// view already runs and the panel must not stop it.
TEST_F(SetUpPanelOnCamsim, TheFrameGuideLiveViewLeavesPriorityAndLiveViewAsItFoundThem)
{
    Panels("Q-M3");
    // The priority checks below hold only for a body without seamless live view.
    ASSERT_FALSE(Session().IsLiveviewSeamlessSupport());
    // A property camsim does not have reads as -1, which fails the check for 0 instead of passing
    // as stopped.
    const auto liveView = [&] { return m_camera->property(camsim::prop::LiveViewState).value_or(-1); };
    const std::int64_t before = liveView();
    ASSERT_EQ(before, 0);
    EXPECT_EQ(SetUpPanel().StartFrameGuideLiveView(), 0);
    EXPECT_TRUE(SetUpPanel().IsFrameGuideLiveViewStarted());
    EXPECT_TRUE(SetUpPanel().IsFrameGuidePriorityChanged());
    EXPECT_NE(liveView(), 0);
    EXPECT_EQ(SessionPriority(), 2) << "live view in PC priority on a camera without seamless live view";
    SetUpPanel().EndFrameGuideLiveView();
    EXPECT_FALSE(SetUpPanel().IsFrameGuideLiveViewStarted());
    EXPECT_FALSE(SetUpPanel().IsFrameGuidePriorityChanged());
    EXPECT_EQ(liveView(), before);
    // Only the first and the last write are compared, so others may lie between them. The list
    // must not be empty, because front and back of an empty vector are undefined.
    const std::vector<std::string> priority = PriorityWrites();
    ASSERT_FALSE(priority.empty());
    EXPECT_EQ(priority.front(), "2");
    EXPECT_EQ(priority.back(), "1");
    EXPECT_EQ(SessionPriority(), 1);

    // A live view someone else started is left running.
    ASSERT_EQ(Hub().StartLiveView(0), 0);
    const std::int64_t running = liveView();
    // Starting answers 0 although the panel started nothing. The started flag stays false, and the
    // end call then leaves the live view alone.
    EXPECT_EQ(SetUpPanel().StartFrameGuideLiveView(), 0);
    EXPECT_FALSE(SetUpPanel().IsFrameGuideLiveViewStarted());
    SetUpPanel().EndFrameGuideLiveView();
    EXPECT_EQ(liveView(), running);
    EXPECT_TRUE(Hub().IsLiveViewRunning());
}

}  // namespace
}  // namespace panelstest

namespace panelstest {
namespace {

#define SET_UP_FAMILY(P) FAMILY_ROW_OF(KVTCtrlSetUp, P)
// The rows stand side by side without commas, so the row macro has to bring its own.
const std::vector<FamilyRow<KVTCtrlSetUp>> kSetUpFamilies = {SET_UP_FAMILY(DispMMode) SET_UP_FAMILY(PerformanceSettings)
                                                                 SET_UP_FAMILY(LensZoomSpeed)};

// The parameter is the model name handed to Panels.
class SetUpFamilies : public SettingsPanelFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(SetUpFamilies, FollowCamsimAndTheDateFormatIsNamedOnlyOnTheQM1)
{
    Panels(GetParam());
    // At least 1 is asked for, so that a run in which no family was followed does not pass.
    EXPECT_GE(ExpectFamiliesFollowCamsim(SetUpPanel(), PANEL_ID_SET_UP, kSetUpFamilies), 1);
    EXPECT_EQ(SetUpPanel().GetDateTimeDispFormatName(), "") << "named on the Q-M1 only";
    const std::vector<long> modes = SetUpPanel().GetFrameGuideModeValues();
    ASSERT_GE(modes.size(), 2u);
    // Takes the first mode unless it is the current one, then the last: with modes 0 and 1 and 0
    // set, this gives 1. That is why two modes are required above.
    const long other = modes.front() != SetUpPanel().GetFrameGuideMode() ? modes.front() : modes.back();
    // Set through one panel and awaited in both, which shows that the set-up panel follows a
    // change it did not make.
    FinderGridPanel().SetFrameGuideMode(other);
    ASSERT_TRUE(waitUntil([&] {
        FinderGridPanel().OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        SetUpPanel().OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        return FinderGridPanel().GetFrameGuideMode() == other && SetUpPanel().GetFrameGuideMode() == other;
    }));
    EXPECT_FALSE(FinderGridPanel().IsMovieMode());
}

INSTANTIATE_TEST_SUITE_P(Bodies, SetUpFamilies, ::testing::Values("Q-M3", "VLM 40A"));

}  // namespace
}  // namespace panelstest

namespace panelstest {
namespace {

class SetUpLiveView : public SettingsPanelFixture, public ::testing::WithParamInterface<const char*> {};

// Paused for a change of settings and resumed: live view stops with the camera's zoom at 1 and comes back at the
// zoom it had, on a body with seamless live view and on one without.
TEST_P(SetUpLiveView, PauseAndResumeBringTheCamerasZoomBack)
{
    Panels(GetParam());
    LiveViewAt(250);
    // Kept as the camera's own value, which is on another scale than the 250 asked of the live
    // view.
    const std::optional<std::int64_t> zoom = m_camera->property(camsim::prop::ThroughImageZoom);
    // Without a value the last comparison would set two empty optionals against each other and
    // pass.
    ASSERT_TRUE(zoom);
    // A zoom of 1 would make the check after the pause prove nothing.
    ASSERT_NE(*zoom, 1);
    EXPECT_EQ(SetUpPanel().PauseLiveView(), 0);
    EXPECT_EQ(m_camera->property(camsim::prop::LiveViewState), 0);
    EXPECT_EQ(m_camera->property(camsim::prop::ThroughImageZoom), 1);
    EXPECT_EQ(SetUpPanel().ResumeLiveView(), 0);
    EXPECT_NE(m_camera->property(camsim::prop::LiveViewState), 0);
    EXPECT_EQ(m_camera->property(camsim::prop::ThroughImageZoom), zoom);
    EXPECT_TRUE(Hub().IsLiveViewRunning());
}

// The Q-M3 is the body without seamless live view.
INSTANTIATE_TEST_SUITE_P(Bodies, SetUpLiveView, ::testing::Values("Q-M3", "Q-V2"));

// A reset of all settings that the camera takes brings a zoomed live view back to 100; a refused one leaves it.
class SetUpReset : public SettingsPanelFixture {};

TEST_F(SetUpReset, AResetOfAllSettingsTakenBringsTheLiveViewZoomBackTo100)
{
    Panels("Q-M3");
    // Each pass zooms to 250 again, so the second does not depend on what the first left.
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused);
        LiveViewAt(250);
        if (refused)
            m_camera->failPropertyWrite(camsim::prop::CardCommand, ptp::rc::GeneralError, 1000);
        ClearRecords();
        const long answer = SetUpPanel().ResetSetting(1);
        m_camera->failPropertyWrite(camsim::prop::CardCommand, ptp::rc::GeneralError, 0);
        // Checks both directions: 0 when the camera takes the reset, anything else when it
        // refuses.
        EXPECT_EQ(answer == 0, !refused);
        const std::vector<camsim::HistoryEntry> reset = Writes(camsim::prop::CardCommand);
        // A refused write is in the history too, and exactly one entry means it was not tried
        // again.
        ASSERT_EQ(reset.size(), 1u);
        // Index 0 belongs to no slot, unlike the card format, which writes the same property at
        // index 2 for slot 2.
        EXPECT_EQ(reset.front().index, 0u);
        EXPECT_EQ(reset.front().value, "1");
        EXPECT_EQ(Hub().GetZoom(), refused ? 250 : 100);
    }
}

}  // namespace
}  // namespace panelstest
