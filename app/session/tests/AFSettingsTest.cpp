// AF settings backup, restore and copy on a connected simulator whose AF slot calls (which the model modules do
// not serve) are answered by a scripted camera state.
#include "FilledConditionBlock.h"
#include "RecordingRsdkApi.h"
#include "SessionFixture.h"
#include "TestProfile.h"

using sessiontest::SessionFixture;

namespace {

constexpr long kSingle = 0x8001, kZone = 0x8002, kWide = 0x8003, kMulti = 2;
constexpr int kSlotsBit = 0;

// The AF state of a camera with slots 0, 1, 2 and 4.
struct AFCamera {
    std::map<long, long> modes{{0, kSingle}, {1, kSingle}, {2, kSingle}, {4, kSingle}};
    std::map<long, FocusAreaRecord> areas;
    long numberFocusPoint = 2;
    long focusMode = 0x8001;

    void script(RecordingRsdkApi& sdk)
    {
        using R = RecordingRsdkApi;
        sdk.get[0x2204] = [this](const std::vector<long>& a) {
            R::Out(a.back(), modes[a.size() == 2 ? a[0] : 1]);
            return 0L;
        };
        sdk.get[0x2206] = [this](const std::vector<long>& a) {
            R::Out(a[1], areas[a[0]]);
            return 0L;
        };
        sdk.get[0x2258] = [this](const std::vector<long>& a) {
            R::Out(a[0], numberFocusPoint);
            return 0L;
        };
        sdk.get[0x2202] = [this](const std::vector<long>& a) {
            R::Out(a[0], focusMode);
            return 0L;
        };
        sdk.set[0x2203] = [this](const std::vector<long>& a) {
            // (slot, mode), or (mode) for the one pair of a model without slots
            if (a.size() == 2)
                modes[a[0]] = a[1];
            else
                modes[1] = a[0];
            return 0L;
        };
        sdk.set[0x2205] = [this](const std::vector<long>& a) {
            areas[a[0]] = *reinterpret_cast<const FocusAreaRecord*>(a[1]);
            return 0L;
        };
        sdk.set[0x2257] = [this](const std::vector<long>& a) {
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
        if (c.api != 0x2203 && c.api != 0x2204 && c.api != 0x2205 && c.api != 0x2206 && c.api != 0x2257)
            continue;
        char line[64];
        if (c.set && c.api == 0x2203 && c.args.size() == 2)
            std::snprintf(line, sizeof line, "set %lx %ld %lx", c.api, c.args[0], c.args[1]);
        else if (c.set && c.api == 0x2203)
            std::snprintf(line, sizeof line, "set %lx %lx", c.api, c.args[0]);
        else if (c.api == 0x2257)
            std::snprintf(line, sizeof line, "set %lx %ld", c.api, c.args[0]);
        else
            std::snprintf(line, sizeof line, "%s %lx %ld", c.set ? "set" : "get", c.api, c.args.size() == 2 ? c.args[0] : -1);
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
        m_installed.reset();
        SessionFixture::TearDown();
    }

    std::unique_ptr<RecordingRsdkApi> m_sdk;
    std::unique_ptr<InstalledInterfaces> m_installed;
    AFCamera m_state;
};

} // namespace

TEST_F(AFSettingsTest, BackupReadsAWideTrackingSlotsAreaInSinglePointUnlessTheAFLockIsOn)
{
    CKVCamera& camera = Connect("Q-M2", {kSlotsBit});
    for (bool afLock : {false, true}) {
        SCOPED_TRACE(afLock ? "AF lock" : "no lock");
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
        if (!afLock) {
            EXPECT_EQ(camera.m_afAreaBySlot[2].value[0], 5);
        }
    }
}

TEST_F(AFSettingsTest, AZoneSlotOnTheLargeGridIsStoredWithItsFirstTwoFieldsHalved)
{
    CKVCamera& camera = Connect("Q-M2", {kSlotsBit});
    m_sdk->releaseStatus = 0;
    m_state.numberFocusPoint = 2;  // the large grid without bit 11
    m_state.modes[4] = kZone;
    m_state.areas[4] = {{7, 9, 5}};
    m_state.areas[0] = {{1, 2, 3}};
    EXPECT_EQ(camera.BackupAFSettingsAll(), 0);
    EXPECT_EQ(camera.m_afAreaBySlot[4].value[0], 3);
    EXPECT_EQ(camera.m_afAreaBySlot[4].value[1], 4);
    EXPECT_EQ(camera.m_afAreaBySlot[4].value[2], 5);
    EXPECT_EQ(camera.m_afNumberFocusPoint, 2);
    EXPECT_EQ(camera.m_afMode, kSingle) << "the current pair is slot 0";
    EXPECT_EQ(camera.m_afFocusArea.value[2], 3);

    m_sdk->get[0x2206] = [](const std::vector<long>&) { return -1L; };
    EXPECT_EQ(camera.BackupAFSettingsAll(), -1) << "the current area cannot be read";
}

TEST_F(AFSettingsTest, RestoreWritesModesBeforeAreasAndNoModesInManualFocus)
{
    CKVCamera& camera = Connect("Q-M2", {kSlotsBit});
    m_sdk->releaseStatus = 0;
    camera.m_afModeBySlot[1] = kSingle;
    camera.m_afModeBySlot[2] = kMulti;
    camera.m_afModeBySlot[4] = kWide;
    for (long slot : {1L, 2L, 4L})
        camera.m_afAreaBySlot[slot] = {{slot, slot, slot}};
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual focus" : "AF");
        camera.m_afModeBySlot[4] = kWide;  // the backup at the end reads the camera again
        camera.m_afModeBySlot[2] = kMulti;
        FillConditionBlock(camera, [manual](CameraConditionBlock& b) {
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
            if (line == "set 2203 4 8001" && restore.size() > 4)
                break;
            restore.push_back(line);
        }
        std::vector<std::string> expected = {"set 2257 2"};
        if (!manual) {
            // MULTI adds no entry; wide tracking goes in as single first and is set again in the second pass.
            expected.insert(expected.end(), {"set 2203 1 8001", "set 2203 4 8001"});
        }
        expected.insert(expected.end(), {"set 2205 1", "set 2205 2", "set 2205 4"});
        if (!manual) {
            expected.push_back("set 2203 4 8003");
        }
        ASSERT_GE(restore.size(), expected.size());
        restore.resize(expected.size());
        EXPECT_EQ(restore, expected);
    }
}

TEST_F(AFSettingsTest, ApplyWritesOnlyWhatDiffersAndTheRevertUndoesIt)
{
    CKVCamera& camera = Connect("Q-M2", {});
    m_sdk->releaseStatus = 0;
    FillConditionBlock(camera, [](CameraConditionBlock& b) { b.releaseStatus = {0, 0}; });
    const long index = camera.GetAFModeIndex();
    m_state.areas[index] = {{4, 4, 1}};
    camera.m_afFocusArea = {{4, 4, 1}};
    camera.m_afMode = kSingle;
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
    EXPECT_EQ(camera.m_afSettingsBackup.size(), 2u);
    EXPECT_EQ(m_state.areas[index].value[0], 9);
    EXPECT_EQ(camera.ApplyAFModeSettings(5000), 0);
    EXPECT_EQ(m_state.areas[index].value[0], 4);
    EXPECT_EQ(m_state.modes[index], kSingle);
}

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

    CKVCameraTestAccess::replaceProfile(camera, new TestProfile({}));
    m_sdk->clear();
    EXPECT_EQ(camera.CopyAFSettingsToAllModes(), 0);
    EXPECT_TRUE(m_sdk->calls().empty()) << "nothing without slots";
}

TEST_F(AFSettingsTest, ResetOnTheFirstModelSetsSingleAFWithoutTheGrid)
{
    CKVCamera& camera = Connect("Q-M1", {});
    camera.m_afMode = kZone;
    camera.m_afNumberFocusPoint = 1;
    m_sdk->clear();
    EXPECT_TRUE(camera.ResetAFSettings());
    EXPECT_EQ(AFCalls(*m_sdk), std::vector<std::string>{"set 2203 8001"}) << "no grid write";
    EXPECT_EQ(m_state.modes[1], kSingle);
}
