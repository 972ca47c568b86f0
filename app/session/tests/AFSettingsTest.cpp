// AF settings backup, restore and copy: on a connected simulator whose AF slot calls are answered by a scripted
// camera state (for what the simulator cannot be made to report, such as an AF lock), and on the simulator's own
// AF modes and focus areas per slot through the real modules.
#include "FilledConditionBlock.h"
#include "RecordingRsdkApi.h"
#include "SessionFixture.h"
#include "TestProfile.h"
#include "camsim/VendorCodes.h"
#include "sdk/RSDKApiCodes.h"

using sessiontest::SessionFixture;

namespace {

constexpr long kSingle = 0x8001, kZone = 0x8002, kWide = 0x8003, kMulti = 2;
// Profile bit that makes the session address AF modes and areas per slot. Tests that leave it out
// get the single pair.
constexpr int kSlotsBit = 0;

// The AF state of a camera with slots 0, 1, 2 and 4.
struct AFCamera {
    // Slot 3 has no entry, matching the slots the session is expected to use. The handlers index
    // with operator[], so a call for a missing slot would add it instead of failing.
    std::map<long, long> modes{{0, kSingle}, {1, kSingle}, {2, kSingle}, {4, kSingle}};
    // A slot that was never written answers with a value-initialized record, which the read itself
    // inserts.
    std::map<long, FocusAreaRecord> areas;
    long numberFocusPoint = 2;
    long focusMode = 0x8001;

    // Installs one handler per AF code. The handlers capture this, so the AFCamera must stay alive
    // and in place while the recorder can still be called. Tests may change the fields between
    // calls, and the next read sees the new values.
    void script(RecordingRsdkApi& sdk)
    {
        using R = RecordingRsdkApi;
        sdk.get[RSDK_API_AF_MODE_GET] = [this](const std::vector<long>& a) {
            // The out pointer is the last argument. Two arguments are slot and pointer, while a
            // lone pointer is the call of a model without slots, which is answered from slot 1.
            R::Out(a.back(), modes[a.size() == 2 ? a[0] : 1]);
            return 0L;
        };
        sdk.get[RSDK_API_FOCUS_AREA_GET] = [this](const std::vector<long>& a) {
            R::Out(a[1], areas[a[0]]);
            return 0L;
        };
        sdk.get[RSDK_API_NUMBER_FOCUS_POINT_GET] = [this](const std::vector<long>& a) {
            R::Out(a[0], numberFocusPoint);
            return 0L;
        };
        sdk.get[RSDK_API_FOCUS_MODE_GET] = [this](const std::vector<long>& a) {
            R::Out(a[0], focusMode);
            return 0L;
        };
        sdk.set[RSDK_API_AF_MODE_SET] = [this](const std::vector<long>& a) {
            // (slot, mode), or (mode) for the one pair of a model without slots
            if (a.size() == 2)
                modes[a[0]] = a[1];
            else
                modes[1] = a[0];
            return 0L;
        };
        sdk.set[RSDK_API_FOCUS_AREA_SET] = [this](const std::vector<long>& a) {
            // The area arrives as a pointer carried in a long. The record is copied here, so the
            // map does not depend on the caller's storage after the call.
            areas[a[0]] = *reinterpret_cast<const FocusAreaRecord*>(a[1]);
            return 0L;
        };
        sdk.set[RSDK_API_NUMBER_FOCUS_POINT_SET] = [this](const std::vector<long>& a) {
            numberFocusPoint = a[0];
            return 0L;
        };
    }
};

// The calls of the AF codes, as "get 2206 slot" and "set 2203 slot value" lines.
std::vector<std::string> AFCalls(const RecordingRsdkApi& sdk)
{
    std::vector<std::string> out;
    for (const auto& c : sdk.calls()) {
        // Reads of the focus mode and of the grid are left out, so the expected lists hold only
        // mode and area traffic plus grid writes, in the order the calls were made.
        if (c.api != RSDK_API_AF_MODE_SET && c.api != RSDK_API_AF_MODE_GET && c.api != RSDK_API_FOCUS_AREA_SET &&
            c.api != RSDK_API_FOCUS_AREA_GET && c.api != RSDK_API_NUMBER_FOCUS_POINT_SET)
            continue;
        char line[64];
        // The argument count separates the two forms of a mode write: slot and mode give "set 2203
        // 2 8001", a mode alone gives "set 2203 8001". Codes and modes print in hex, slots in
        // decimal. Area lines carry the slot but not the area, so tests check area contents
        // through AFCamera instead.
        if (c.set && c.api == RSDK_API_AF_MODE_SET && c.args.size() == 2)
            std::snprintf(line, sizeof line, "set %lx %ld %lx", c.api, c.args[0], c.args[1]);
        else if (c.set && c.api == RSDK_API_AF_MODE_SET)
            std::snprintf(line, sizeof line, "set %lx %lx", c.api, c.args[0]);
        else if (c.api == RSDK_API_NUMBER_FOCUS_POINT_SET)
            std::snprintf(line, sizeof line, "set %lx %ld", c.api, c.args[0]);
        else
            std::snprintf(line, sizeof line, "%s %lx %ld", c.set ? "set" : "get", c.api,
                          c.args.size() == 2 ? c.args[0] : -1);
        out.push_back(line);
    }
    return out;
}

bool Contains(const std::vector<std::string>& calls, const std::string& line)
{
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

class AFSettingsTest : public SessionFixture {
protected:
    // Opens the session against the simulator first and only then swaps in the test profile and
    // the recorder, so connecting is not answered by the scripted state. The recorder wraps the
    // SDK interface that is current at that moment, which is why it is built after OpenConnected.
    CKVCamera& Connect(const char* model, std::initializer_list<int> bits)
    {
        UsbCamera(model);
        CKVCamera& camera = OpenConnected();
        CKVCameraTestAccess::replaceProfile(camera, new TestProfile(bits));
        m_sdk = std::make_unique<RecordingRsdkApi>(CKVCamera::m_pRavelRSDKAPI);
        m_installed = std::make_unique<InstalledInterfaces>(camera, m_sdk.get());
        m_state.script(*m_sdk);
        return camera;
    }
    void TearDown() override
    {
        // The installed interfaces go before the base class tears down the session, while m_sdk
        // and m_state behind them still exist.
        m_installed.reset();
        SessionFixture::TearDown();
    }

    std::unique_ptr<RecordingRsdkApi> m_sdk;
    std::unique_ptr<InstalledInterfaces> m_installed;
    AFCamera m_state;
};

}  // namespace

// Backing up a wide-tracking slot means switching it to single, reading its area and switching it
// back. With the AF lock on, the switch to single and the area read are both skipped, yet the
// write of wide tracking is still expected.
TEST_F(AFSettingsTest, BackupReadsAWideTrackingSlotsAreaInSinglePointUnlessTheAFLockIsOn)
{
    CKVCamera& camera = Connect("Q-M2", {kSlotsBit});
    for (bool afLock : {false, true}) {
        SCOPED_TRACE(afLock ? "AF lock" : "no lock");
        // Both the slot and the recorded calls are set up anew in each pass, because the backup
        // itself writes modes to the camera.
        m_state.modes[2] = kWide;
        m_state.areas[2] = {{5, 6, 1}};
        m_sdk->releaseStatus = afLock ? 0x8000 : 0;
        m_sdk->clear();
        EXPECT_EQ(camera.BackupAFSettingsAll(), 0);
        const auto calls = AFCalls(*m_sdk);
        EXPECT_EQ(camera.m_afModeBySlot[2], kWide);
        EXPECT_EQ(Contains(calls, "set 2203 2 8001"), !afLock);
        EXPECT_EQ(Contains(calls, "get 2206 2"), !afLock);
        EXPECT_TRUE(Contains(calls, "set 2203 2 8003")) << "the slot is wide tracking again";
        EXPECT_EQ(m_state.modes[2], kWide);
        // Checked only without the lock, since with it the area is not read in that pass.
        if (!afLock) {
            EXPECT_EQ(camera.m_afAreaBySlot[2].value[0], 5);
        }
    }
}

// The halving is an integer division: the area 7, 9, 5 of zone slot 4 is stored as 3, 4, 5, with
// the third field untouched.
TEST_F(AFSettingsTest, AZoneSlotOnTheLargeGridIsStoredWithItsFirstTwoFieldsHalved)
{
    CKVCamera& camera = Connect("Q-M2", {kSlotsBit});
    m_sdk->releaseStatus = 0;
    m_state.numberFocusPoint = 2;  // the large grid without bit 11
    m_state.modes[4] = kZone;
    m_state.areas[4] = {{7, 9, 5}};
    // Slot 0 gets an area of its own so that the check of m_afFocusArea below shows which slot the
    // current pair was read from.
    m_state.areas[0] = {{1, 2, 3}};
    EXPECT_EQ(camera.BackupAFSettingsAll(), 0);
    EXPECT_EQ(camera.m_afAreaBySlot[4].value[0], 3);
    EXPECT_EQ(camera.m_afAreaBySlot[4].value[1], 4);
    EXPECT_EQ(camera.m_afAreaBySlot[4].value[2], 5);
    EXPECT_EQ(camera.m_afNumberFocusPoint, 2);
    EXPECT_EQ(camera.m_afMode, kSingle) << "the current pair is slot 0";
    EXPECT_EQ(camera.m_afFocusArea.value[2], 3);

    // Replaces the scripted handler, so from here each area read fails and the backup has to
    // report it.
    m_sdk->get[RSDK_API_FOCUS_AREA_GET] = [](const std::vector<long>&) { return -1L; };
    EXPECT_EQ(camera.BackupAFSettingsAll(), -1) << "the current area cannot be read";
}

// The restore is expected to write the grid first, then the modes, then the areas, and wide
// tracking last. Manual focus keeps the grid and area writes and drops every mode write.
TEST_F(AFSettingsTest, RestoreWritesModesBeforeAreasAndNoModesInManualFocus)
{
    CKVCamera& camera = Connect("Q-M2", {kSlotsBit});
    m_sdk->releaseStatus = 0;
    camera.m_afModeBySlot[1] = kSingle;
    camera.m_afModeBySlot[2] = kMulti;
    camera.m_afModeBySlot[4] = kWide;
    // Each area repeats its slot number, which gives the three slots different contents.
    for (long slot : {1L, 2L, 4L})
        camera.m_afAreaBySlot[slot] = {{slot, slot, slot}};
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual focus" : "AF");
        camera.m_afModeBySlot[4] = kWide;  // the backup at the end reads the camera again
        camera.m_afModeBySlot[2] = kMulti;
        FillConditionBlock(camera, [manual](CameraConditionBlock& b) {
            // The manual case comes from the condition block alone. The scripted camera's own
            // focusMode stays 0x8001 in both passes.
            b.focusMode = {manual ? 1 : 0x8001, 0};
            b.releaseStatus = {0, 0};
        });
        m_sdk->clear();
        EXPECT_EQ(camera.RestoreAFSettingsAll(false), 0);
        std::vector<std::string> writes;
        for (const std::string& line : AFCalls(*m_sdk))
            if (line.rfind("set", 0) == 0)
                writes.push_back(line);
        // The backup at the end switches the wide-tracking slot to single and back; only the restore's own
        // writes come before its first read.
        std::vector<std::string> restore;
        for (const std::string& line : writes) {
            // The same line also belongs to the restore, where it comes third, when two lines have
            // been collected. The size test lets that one through and stops at the repeat from the
            // backup, after the seven lines of the AF pass.
            if (line == "set 2203 4 8001" && restore.size() > 4)
                break;
            restore.push_back(line);
        }
        std::vector<std::string> expected = {"set 2257 2"};
        if (!manual) {
            // MULTI adds no entry; wide tracking goes in as single first and is set again in the second pass.
            expected.insert(expected.end(), {"set 2203 1 8001", "set 2203 4 8001"});
        }
        // Areas are written for all three slots in both passes, including slot 2, whose MULTI mode
        // gets no mode write.
        expected.insert(expected.end(), {"set 2205 1", "set 2205 2", "set 2205 4"});
        if (!manual) {
            expected.push_back("set 2203 4 8003");
        }
        ASSERT_GE(restore.size(), expected.size());
        // Whatever the closing backup added is cut off, so the comparison covers the restore's
        // lines and their order only.
        restore.resize(expected.size());
        EXPECT_EQ(restore, expected);
    }
}

// First the stored settings equal the camera's and neither call may write. Then mode and area
// differ: ApplyAFSettings writes them and keeps the old values in m_afSettingsBackup, from which
// ApplyAFModeSettings puts them back.
TEST_F(AFSettingsTest, ApplyWritesOnlyWhatDiffersAndTheRevertUndoesIt)
{
    CKVCamera& camera = Connect("Q-M2", {});
    m_sdk->releaseStatus = 0;
    FillConditionBlock(camera, [](CameraConditionBlock& b) { b.releaseStatus = {0, 0}; });
    // Without the slots bit there is one pair, and the session itself names the index under which
    // its area is kept.
    const long index = camera.GetAFModeIndex();
    m_state.areas[index] = {{4, 4, 1}};
    camera.m_afFocusArea = {{4, 4, 1}};
    camera.m_afMode = kSingle;
    // The stored grid has to match too, as a difference there could cause a write of its own.
    camera.m_afNumberFocusPoint = camera.GetNumberFocusPointLarge();
    m_sdk->clear();
    EXPECT_EQ(camera.ApplyAFSettings(5000), 0);
    EXPECT_TRUE(camera.m_afSettingsBackup.empty());
    EXPECT_EQ(camera.ApplyAFModeSettings(5000), 0);
    for (const std::string& line : AFCalls(*m_sdk))
        EXPECT_NE(line.rfind("set", 0), 0u) << line;

    // A different area and zone AF: both written, and the revert puts single AF and the camera's area back.
    camera.m_afFocusArea = {{9, 9, 1}};
    camera.m_afMode = kZone;
    EXPECT_EQ(camera.ApplyAFSettings(5000), 0);
    // One entry for the area and one for the mode. The unchanged grid adds none.
    EXPECT_EQ(camera.m_afSettingsBackup.size(), 2u);
    EXPECT_EQ(m_state.areas[index].value[0], 9);
    EXPECT_EQ(camera.ApplyAFModeSettings(5000), 0);
    EXPECT_EQ(m_state.areas[index].value[0], 4);
    EXPECT_EQ(m_state.modes[index], kSingle);
}

// One ordered call writes the area to slots 1, 2 and 4 in that order and leaves slot 0 alone. The
// copy takes slot 0 as its source and must bring the other three to the same mode and area.
TEST_F(AFSettingsTest, OrderedAreaWritesGoToSlotsOneTwoFourAndTheCopyNeedsSlots)
{
    CKVCamera& camera = Connect("Q-M2", {kSlotsBit});
    const FocusAreaRecord area{{3, 2, 1}};
    m_sdk->clear();
    EXPECT_EQ(camera.SetFocusAreaOrdered(&area, false), 0);
    EXPECT_EQ(AFCalls(*m_sdk), (std::vector<std::string>{"set 2205 1", "set 2205 2", "set 2205 4"}));

    // Copy slot 0 into every slot.
    m_sdk->releaseStatus = 0;
    FillConditionBlock(camera, [](CameraConditionBlock& b) { b.releaseStatus = {0, 0}; });
    m_state.modes[0] = kZone;
    m_state.areas[0] = {{8, 8, 8}};
    EXPECT_EQ(camera.CopyAFSettingsToAllModes(), 0);
    for (long slot : {0L, 1L, 2L, 4L}) {
        EXPECT_EQ(m_state.modes[slot], kZone);
        EXPECT_EQ(m_state.areas[slot].value[0], 8);
    }

    // Dropping the slots bit turns the copy into a successful call that sends nothing, not even a
    // read.
    CKVCameraTestAccess::replaceProfile(camera, new TestProfile({}));
    m_sdk->clear();
    EXPECT_EQ(camera.CopyAFSettingsToAllModes(), 0);
    EXPECT_TRUE(m_sdk->calls().empty()) << "nothing without slots";
}

TEST_F(AFSettingsTest, ResetOnTheFirstModelSetsSingleAFWithoutTheGrid)
{
    CKVCamera& camera = Connect("Q-M1", {});
    camera.m_afMode = kZone;
    // The stored grid is given a value, so the missing grid write comes from the model and not
    // from there being nothing to write.
    camera.m_afNumberFocusPoint = 1;
    m_sdk->clear();
    EXPECT_TRUE(camera.ResetAFSettings());
    EXPECT_EQ(AFCalls(*m_sdk), std::vector<std::string>{"set 2203 8001"}) << "no grid write";
    // The write carries a mode without a slot, which the scripted camera keeps under slot 1.
    EXPECT_EQ(m_state.modes[1], kSingle);
}

namespace {

namespace prop = camsim::prop;

// The simulator's AF mode and focus area of each slot as "mode x,y,size" texts, slots 0 to 4.
std::vector<std::string> CameraSlots(camsim::Simulator& sim)
{
    std::vector<std::string> slots;
    // Slot 3 is included, so the vector index equals the slot number and tests can also check that
    // slot 3 was left alone. A property that cannot be read becomes "?", which then fails the
    // comparison with a readable text.
    for (std::uint32_t slot = 0; slot <= 4; ++slot)
        slots.push_back(sim.propertyText(prop::AFMode, slot).value_or("?") + " " +
                        sim.propertyText(prop::FocusArea, slot).value_or("?"));
    return slots;
}

// A failed ASSERT here leaves only this helper. The calling test records the failure and goes on.
void SetCameraSlot(camsim::Simulator& sim, std::uint32_t slot, long mode, const char* area)
{
    ASSERT_TRUE(sim.setPropertyText(prop::AFMode, std::to_string(mode), slot));
    ASSERT_TRUE(sim.setPropertyText(prop::FocusArea, area, slot));
}

// Builds the text in the form CameraSlots returns, with the mode in decimal: Slot(0x8002,
// "2,2,17") is "32770 2,2,17".
std::string Slot(long mode, const char* area) { return std::to_string(mode) + " " + area; }

}  // namespace

TEST_F(SessionFixture, TheCamerasSlotsComeBackAfterThePanelsSingleAFAndOneArea)
{
    camsim::Simulator& sim = UsbCamera("Q-M3");
    CKVCamera& camera = OpenConnected();
    ASSERT_TRUE(camera.IsAFSettingsPerFocusMode());
    // The grids this body offers; the small one, so that no zone area is stored halved.
    ASSERT_TRUE(sim.setPropertyValues(0xD025, {camera.GetNumberFocusPointSmall(), camera.GetNumberFocusPointLarge()}));
    ASSERT_TRUE(sim.setProperty(0xD025, camera.GetNumberFocusPointSmall()));
    SetCameraSlot(sim, 0, kZone, "2,2,17");
    SetCameraSlot(sim, 1, kSingle, "-4,3,2");
    SetCameraSlot(sim, 2, kZone, "6,-2,19");
    SetCameraSlot(sim, 4, kWide, "1,1,4");
    // Taken as text before the backup, so it serves twice: the backup must leave the camera as it
    // was, and the restore must bring it back to this.
    const std::vector<std::string> before = CameraSlots(sim);

    ASSERT_EQ(camera.BackupAFSettingsAll(), 0);
    EXPECT_EQ(CameraSlots(sim), before) << "the wide-tracking slot is back after its area was read";
    EXPECT_EQ(camera.m_afModeBySlot[4], kWide);
    EXPECT_EQ(camera.m_afAreaBySlot[2].value[0], 6);
    EXPECT_EQ(camera.m_afMode, kZone) << "slot 0 is the current pair";

    // What a panel does while it works: single-point AF and one area in every slot, the large grid.
    camera.SetAFModeOrdered(kSingle);
    const FocusAreaRecord panelArea{{0, 0, 1}};
    ASSERT_EQ(camera.SetFocusAreaOrdered(&panelArea, false), 0);
    ASSERT_TRUE(sim.setProperty(0xD025, camera.GetNumberFocusPointLarge()));
    for (std::uint32_t slot : {1u, 2u, 4u})
        EXPECT_EQ(CameraSlots(sim)[slot], Slot(kSingle, "0,0,1"));

    // Slots 1, 2 and 4 are compared afterwards. Slot 0 is left out of that comparison, and the
    // grid must be the small one again.
    EXPECT_EQ(camera.RestoreAFSettingsAll(false), 0);
    const std::vector<std::string> after = CameraSlots(sim);
    for (std::uint32_t slot : {1u, 2u, 4u})
        EXPECT_EQ(after[slot], before[slot]) << "slot " << slot;
    EXPECT_EQ(sim.property(0xD025).value_or(0), camera.GetNumberFocusPointSmall());
}

TEST_F(SessionFixture, TheCurrentAFSettingIsCopiedToEverySlotAndInManualFocusOnlyTheArea)
{
    camsim::Simulator& sim = UsbCamera("VLM 40A");
    CKVCamera& camera = OpenConnected();
    ASSERT_TRUE(camera.IsAFSettingsPerFocusMode());
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual focus" : "AF");
        ASSERT_TRUE(sim.setProperty(prop::FocusMode, manual ? 1 : 0x8002));
        // Every target is reset in each pass, because the AF pass leaves zone AF behind and the
        // manual pass could not then show that modes stay as they were. Slot 3 is set as well, so
        // that an unwanted write to it would show.
        for (std::uint32_t slot : {1u, 2u, 3u, 4u})
            SetCameraSlot(sim, slot, kSingle, "0,0,1");
        SetCameraSlot(sim, 0, kZone, "-5,7,17");
        EXPECT_EQ(camera.CopyAFSettingsToAllModes(), 0);
        const std::vector<std::string> slots = CameraSlots(sim);
        // In manual focus the targets keep single AF and take only the area. Slot 0 is the source
        // and is zone in both passes.
        for (std::uint32_t slot : {0u, 1u, 2u, 4u})
            EXPECT_EQ(slots[slot], Slot(manual && slot != 0 ? kSingle : kZone, "-5,7,17")) << "slot " << slot;
        EXPECT_EQ(slots[3], Slot(kSingle, "0,0,1")) << "slot 3 is no AF-setting slot";
    }
}

// This model has one AF mode without a slot, while its focus area is still addressed through the
// index the session reports.
TEST_F(SessionFixture, TheFirstBodysOnePairIsBackedUpAndRestored)
{
    camsim::Simulator& sim = UsbCamera("Q-M1");
    CKVCamera& camera = OpenConnected();
    ASSERT_FALSE(camera.IsAFSettingsPerFocusMode());
    const auto index = static_cast<std::uint32_t>(camera.GetAFModeIndex());
    ASSERT_TRUE(sim.setProperty(prop::AFMode, kZone));
    ASSERT_TRUE(sim.setPropertyText(prop::FocusArea, "3,-3,2", index));
    ASSERT_EQ(camera.BackupAFSettingsAll(), 0);
    EXPECT_EQ(camera.m_afMode, kZone);
    EXPECT_EQ(camera.m_afFocusArea.value[0], 3);

    // The reset and the area write move both halves of the pair away from the backup, so the
    // restore has to change each of them.
    ASSERT_TRUE(camera.ResetAFSettings());
    EXPECT_EQ(sim.property(prop::AFMode).value_or(0), kSingle);
    camera.SetFocusArea(FocusAreaRecord{{0, 0, 1}});
    EXPECT_EQ(sim.propertyText(prop::FocusArea, index), "0,0,1");

    ASSERT_EQ(camera.RestoreAFSettingsAll(false), 0);
    EXPECT_EQ(sim.property(prop::AFMode).value_or(0), kZone);
    EXPECT_EQ(sim.propertyText(prop::FocusArea, index), "3,-3,2");
}
