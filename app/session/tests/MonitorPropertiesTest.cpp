// The watched-property list: its order, the groups from the group table, the CropMode rule and the refresh
// marks.
#include "SessionFixture.h"
#include "models/QSeriesProfiles.h"
#include "props/PropValueKeyLookups.h"
#include "props/PropValueKeyTables.h"
#include "session/CameraConditionBlock.h"

using sessiontest::SessionFixture;

namespace {

// Reduces a list to its names, so a failed comparison prints the order in readable form.
std::vector<std::string> names(const PropKeyList& list)
{
    std::vector<std::string> out;
    for (const PropKeyRecord& r : list)
        out.push_back(r.name);
    return out;
}

// Builds the records directly instead of through AddMonitorProperty, so the start list is exactly
// what the test wrote and does not depend on the code under test.
PropKeyList listOf(const std::vector<std::string>& propNames)
{
    PropKeyList list;
    for (const std::string& n : propNames)
        list.emplace_back(n);
    return list;
}

// Works out the expected group from the same table the session uses, with the default for an
// unknown name, so the tests need no change when a group in the table does.
std::uint32_t tableGroup(const char* name)
{
    const auto it = PropertyGroupMap.find(HashPropName(name));
    return it == PropertyGroupMap.end() ? kDefaultPropertyGroup : it->second;
}

// The Q-V2's own bits, as when the camera cannot list its API codes: they include seamless live view.
void GiveTheModelsOwnBits(CKVCamera& camera)
{
    auto* profile = new CKVCameraDependentQV2();
    // The defaults are applied before the profile is handed over, so the session does not see it
    // without its bits.
    profile->ApplyDefaultFeatures();
    CKVCameraTestAccess::replaceProfile(camera, profile);
}

}  // namespace

TEST(MonitorPropertyList, OperationsKeepTheOrderOfTheRecordsTheyDoNotMove)
{
    using Names = std::vector<std::string>;
    // Each case gets a fresh list from start, runs op on it and compares the names in order, so no
    // case depends on another.
    const struct {
        const char* name;
        Names start;
        std::function<void(PropKeyList&)> op;
        Names result;
    } cases[] = {
        {"add to an empty list in the given order",
         {},
         [](PropKeyList& l) {
             AddMonitorProperties(l, {"ShutterSpeed", "Aperture", "Sensitivity"}, true);
         },
         {"ShutterSpeed", "Aperture", "Sensitivity"}},
        {"add several to the front keeps their order ahead of the rest",
         {"WBMode", "Aperture"},
         [](PropKeyList& l) {
             // ShutterSpeed is new and Aperture is already on the list, so one is inserted and the
             // other moved without a duplicate. Putting them in front one after the other in the
             // given order would end with Aperture first.
             AddMonitorProperties(l, {"ShutterSpeed", "Aperture"}, true);
         },
         {"ShutterSpeed", "Aperture", "WBMode"}},
        {"append skips a name already there",
         {"ShutterSpeed", "Aperture"},
         [](PropKeyList& l) {
             // Appending leaves an existing record where it is; only WBMode is added, at the end.
             AddMonitorProperties(l, {"Aperture", "WBMode"}, false);
         },
         {"ShutterSpeed", "Aperture", "WBMode"}},
        {"the last one moved to the front",
         {"Aperture", "Sensitivity", "ShutterSpeed"},
         [](PropKeyList& l) { AddMonitorProperty(l, "ShutterSpeed", true); },
         {"ShutterSpeed", "Aperture", "Sensitivity"}},
        {"remove from the middle", {"A", "B", "C"}, [](PropKeyList& l) { RemoveMonitorProperty(l, "B"); }, {"A", "C"}},
        {"remove an absent name", {"A", "B"}, [](PropKeyList& l) { RemoveMonitorProperty(l, "Z"); }, {"A", "B"}},
        {"promote to the front",
         {"A", "B", "C"},
         [](PropKeyList& l) { PromoteMonitorProperty(l, HashPropName("C"), 0); },
         {"C", "A", "B"}},
        {"promote an absent hash",
         {"A", "B", "C"},
         [](PropKeyList& l) { PromoteMonitorProperty(l, HashPropName("Z"), 0); },
         {"A", "B", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PropKeyList list = listOf(c.start);
        c.op(list);
        EXPECT_EQ(names(list), c.result);
    }
}

TEST(MonitorPropertyList, GroupsComeFromTheTableAndDelaysStopAtTheGroup)
{
    PropKeyList list;
    AddMonitorProperty(list, "ShutterSpeed", false);
    AddMonitorProperty(list, "NotAWatchedName", false);
    EXPECT_EQ(list[0].group, tableGroup("ShutterSpeed"));
    EXPECT_EQ(list[1].group, 5u) << "a name the table does not know";
    EXPECT_EQ(list[1].activeGroup, 0) << "without a network connection read at the next poll";
    EXPECT_EQ(list[1].nameHash, HashPropName("NotAWatchedName"));
    EXPECT_EQ(FindMonitorPropertyByHash(list, PropKeyRecord("NotAWatchedName")), list.begin() + 1);
    EXPECT_EQ(FindMonitorProperty(list, "Missing"), list.end());
    // Eight passes are more than the default group of 5, so a delay that did not stop at the group
    // would show here.
    for (int i = 0; i < 8; ++i)
        DelayMonitorProperties(list);
    EXPECT_EQ(list[1].activeGroup, 5);
    EXPECT_EQ(list[0].activeGroup, static_cast<std::int32_t>(list[0].group));
}

TEST_F(SessionFixture, CropModeIsWatchedUnlessTheConnectedCameraIsACommonModel)
{
    CKVCamera& camera = Open();
    // Even an empty request yields one record, because CropMode is added by the session and not by
    // the caller.
    camera.SetMonitorProperties({});
    const PropKeyList alone = CKVCameraTestAccess::watched(camera);
    ASSERT_EQ(names(alone), std::vector<std::string>{"CropMode"});
    EXPECT_EQ(alone[0].group, 5u);
    camera.SetMonitorProperties(listOf({"ShutterSpeed", "Aperture"}));
    EXPECT_EQ(names(CKVCameraTestAccess::watched(camera)),
              (std::vector<std::string>{"ShutterSpeed", "Aperture", "CropMode"}));
    // The first session must be gone and the SDK released before another camera is opened. The
    // pointer is cleared so that the deleted session is not used or deleted again.
    delete m_camera;
    m_camera = nullptr;
    CKVCamera::ReleaseSDK();

    UsbCamera("Q-X9");
    CKVCamera& common = OpenConnected();
    ASSERT_TRUE(common.IsCommonModel());
    // CropMode is asked for by name here and still taken out, while its neighbours keep their
    // order. The next call shows that it is not added either.
    common.SetMonitorProperties(listOf({"ShutterSpeed", "CropMode", "Aperture"}));
    EXPECT_EQ(names(CKVCameraTestAccess::watched(common)), (std::vector<std::string>{"ShutterSpeed", "Aperture"}));
    common.SetMonitorProperties(listOf({"ShutterSpeed"}));
    EXPECT_EQ(names(CKVCameraTestAccess::watched(common)), std::vector<std::string>{"ShutterSpeed"});
}

TEST_F(SessionFixture, OnANetworkConnectionANewRecordWaitsOneFullPeriod)
{
    NetworkCamera("Q-M4");
    // The setting is written before the session opens, so that it is in place when the connection
    // is made.
    writeSettings({{"ConnectType", std::int64_t(0x10)}});
    CKVCamera& camera = OpenConnected();
    ASSERT_TRUE(camera.IsWifiConnected());
    PropKeyList list;
    AddMonitorProperty(list, "NotAWatchedName", false);
    AddMonitorProperty(list, "ShutterSpeed", false);
    // The same unknown name starts at 0 without a network connection. Here it starts at its full
    // group of 5, so it is not due at the next poll.
    EXPECT_EQ(list[0].activeGroup, 5);
    EXPECT_EQ(list[1].activeGroup, static_cast<std::int32_t>(tableGroup("ShutterSpeed")));
}

TEST_F(SessionFixture, ARefreshedRecordWaitsItsGroupAndMovesToTheEnd)
{
    UsbCamera("Q-M3");
    CKVCamera& camera = OpenConnected();
    // A precondition: on a seamless model FocusArea would be marked with 0 and the wait checked
    // below would not apply.
    ASSERT_FALSE(camera.IsLiveviewSeamlessSupport());
    CKVCameraTestAccess::setWatched(camera, listOf({"FocusArea", "Aperture", "WBMode"}));
    // This is a copy. The call sets the wait on the record passed in and moves the entry on the
    // camera's own list, which is why both are checked.
    PropKeyRecord read = CKVCameraTestAccess::watched(camera)[0];
    read.group = 5;
    camera.MarkMonitorPropertyRefreshed(read);
    EXPECT_EQ(read.activeGroup, 5) << "FocusArea follows its group on a model without seamless live view";
    EXPECT_EQ(names(CKVCameraTestAccess::watched(camera)),
              (std::vector<std::string>{"Aperture", "WBMode", "FocusArea"}));
    // A record no longer on the list is not added back.
    PropKeyRecord gone("Sensitivity");
    camera.MarkMonitorPropertyRefreshed(gone);
    EXPECT_EQ(CKVCameraTestAccess::watched(camera).size(), 3u);
}

TEST_F(SessionFixture, OnASeamlessModelTheFocusRecordsAreAlwaysRefreshed)
{
    UsbCamera("Q-V2");
    CKVCamera& camera = OpenConnected();
    // Done after connecting, so that these bits replace the profile the connection left in place.
    GiveTheModelsOwnBits(camera);
    ASSERT_TRUE(camera.IsLiveviewSeamlessSupport());
    for (const char* name : {"NumberFocusPoint", "FocusArea", "CropAreaFrameInfo"}) {
        PropKeyRecord record(name);
        // A group other than 0, so that the 0 expected after the refresh cannot simply be the
        // group itself.
        record.group = 5;
        EXPECT_TRUE(camera.IsAlwaysRefreshedProperty(record)) << name;
        camera.MarkMonitorPropertyRefreshed(record);
        EXPECT_EQ(record.activeGroup, 0) << name;
    }
    EXPECT_FALSE(camera.IsAlwaysRefreshedProperty(PropKeyRecord("Aperture")));
}

// A poll that ran while the connection was still coming in read the focus records before the model's profile was
// in place: it dropped the focus state it read and timed the records as on a body without seamless live view. The
// connection makes every record due, so the next poll gives the session the camera's grid.
TEST_F(SessionFixture, AConnectionMakesEveryWatchedRecordDueSoTheNextPollReadsTheFocusState)
{
    UsbCamera("Q-V2");
    CKVCamera& camera = OpenConnected();
    GiveTheModelsOwnBits(camera);
    ASSERT_TRUE(camera.IsLiveviewSeamlessSupport());
    PropKeyList early = listOf({"NumberFocusPoint", "Aperture"});
    // Group and wait are both 5, the state of a record that has just been read and is not due yet.
    for (PropKeyRecord& record : early)
        record.group = record.activeGroup = 5;
    CKVCameraTestAccess::setWatched(camera, early);
    // Any value other than the camera's 4 would do: the 4 expected at the end can then come only
    // from the poll.
    camera.m_afNumberFocusPoint = 2;

    // The callback is static and gets its session through the last argument, so the test can raise
    // the notification directly.
    CKVCamera::NotificationCallback(nullptr, NOTIFY_CONNECTED, &camera);
    for (const PropKeyRecord& record : CKVCameraTestAccess::watched(camera))
        EXPECT_EQ(record.activeGroup, 0) << record.name;
    CameraConditionBlock block{};
    // One read must be enough. If NumberFocusPoint had kept its wait of 5, this poll would pass it
    // over and the value would stay 2.
    ASSERT_EQ(camera.ReadCameraCondition(block, false, true), 0);
    EXPECT_EQ(camera.m_afNumberFocusPoint, 4) << "the camera's large grid, which it starts with";
}
