// Reading properties against the real bridge, SDK, model modules and camsim: the refresh pass over the
// watched list, the cached block and the typed values it gives.
#include <atomic>
#include <cstring>
#include <thread>

#include "SessionFixture.h"
#include "session/CameraConditionBlock.h"

using sessiontest::SessionFixture;

namespace {

// Codes the tests use to change a value on the simulator directly. The session reads the same
// three properties by name, as ImageQuality, LookMode and ImageSize.
constexpr std::uint16_t kQuality = 0xD018, kLook = 0xD001, kImageSize = 0x5003;

// Builds fresh records, so a test that needs a group or a waiting period sets up its own list
// instead.
void Watch(CKVCamera& camera, std::initializer_list<const char*> names)
{
    std::vector<PropKeyRecord> list;
    for (const char* name : names)
        list.emplace_back(name);
    CKVCameraTestAccess::setWatched(camera, list);
}

// Entries start as the empty alloc kind, which lets a test tell an entry that was filled (kind
// long) from one the read left alone.
DevicePropValueMap Preset(std::initializer_list<const char*> names)
{
    DevicePropValueMap props;
    for (const char* name : names)
        props[name].SetEmptyAlloc();
    return props;
}

// Watched names the simulator serves with one value, and the key of its default value (null: not checked here).
const struct {
    const char* name;
    // -1 is a marker here, not an expected reading: the loop compares such a row with the
    // connected model's GetNumberFocusPointLarge().
    long value;
    // An empty string differs from null: it is compared, so DriveMode, for instance, must come
    // back with an empty key.
    const char* key;
} kServed[] = {
    {"ImageQuality", 2, "KVCamera_ImageQuality_FINE"},
    {"ImageSize", 7, "KVCamera_ImageSize_L_3_2"},
    {"LongExposureNR", 2, "KVCamera_LongExposureNR_OFF"},
    {"ISMode", 1, "KVCamera_ISMode_CONTINUOUS"},
    {"NumberFocusPoint", -1, nullptr},  // the model's own large grid; keyed by its grids: the value tests check it
    {"FaceDetectionSetting", 2, "KVCamera_FaceDetection_OFF"},
    {"RAWCompression", 1, "KVCamera_RAWCompression_OFF"},
    {"SubjectDetectionSetting", 2, "KVCamera_DetectionSettings_ANIMAL"},
    {"ImageFormat", 7, "KVCamera_ImageFormat_JPEG"},
    {"DigitalTeleconverter", 100, "KVCamera_DigitalTeleconverter_10"},
    {"FocusLimiterMode", 1, "KVCamera_FocusLimiterMode_OFF"},
    {"DispMMode", 3, "KVCamera_DispMMode_OFF"},
    {"AEMode", 6, "KVCamera_AEMode_P"},
    {"DriveMode", 1, ""},
    {"MeteringMode", 2, "KVCamera_MeteringMode_WEIGHTED"},
    {"FocusPos", 500, ""},
    {"InterlockAEAFArea", 1, ""},
};

}  // namespace

TEST_F(SessionFixture, WatchedPropertiesReadAsTypedValuesOnAQSeriesAndAVLMCamera)
{
    for (const char* model : {"Q-M2", "VLM 40A"}) {
        SCOPED_TRACE(model);
        UsbCamera(model);
        CKVCamera& camera = OpenConnected();
        std::vector<PropKeyRecord> list;
        DevicePropValueMap props;
        for (const auto& s : kServed) {
            list.emplace_back(s.name);
            props[s.name].SetEmptyAlloc();
        }
        // Aperture is requested but not put in the watched list, so its value cannot depend on a
        // watched record.
        props["Aperture"].SetEmptyAlloc();
        CKVCameraTestAccess::setWatched(camera, list);
        camera.GetDeviceProps(props, false);
        for (const auto& s : kServed) {
            SCOPED_TRACE(s.name);
            const DevicePropValue& v = props[s.name];
            // A wrong kind ends the test here, before GetLong is asked for a value the entry does
            // not hold.
            ASSERT_EQ(v.Kind(), kPropKindLong);
            EXPECT_EQ(v.m_lResult, 0);
            EXPECT_EQ(v.GetLong(), s.value == -1 ? camera.GetNumberFocusPointLarge() : s.value);
            if (s.key) {
                EXPECT_EQ(v.m_strKey, s.key);
            }
        }
        // The exposure part comes from the bridge's condition export on every read.
        EXPECT_EQ(props["Aperture"].m_lResult, 0);
        EXPECT_EQ(props["Aperture"].m_strKey, "2.8");
        // The fixture is reused for the second model, so the first camera is closed before another
        // is attached.
        CloseCamera();
    }
}

TEST_F(SessionFixture, AChangeOnTheCameraShowsAfterTheNextRefreshAndNotFromTheCache)
{
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    Watch(camera, {"ImageQuality"});
    // The map has one entry, so begin() finds it without repeating the prefixed key.
    DevicePropValueMap props = Preset({"0001:ImageQuality"});
    camera.GetDeviceProps(props, false);
    EXPECT_EQ(props.begin()->second.GetLong(), 2);

    // This changes the camera behind the session's back. The cached reads below must still give 2,
    // and the refresh after them 3.
    ASSERT_TRUE(sim.setProperty(kQuality, 3));
    camera.GetDeviceProps(props, true);
    EXPECT_EQ(props.begin()->second.GetLong(), 2) << "the cache holds the last refresh";
    // The entry is keyed with an order prefix while the call names the bare property; the value
    // still has to land on this entry.
    DevicePropValueMap one = Preset({"0007:ImageQuality"});
    camera.GetCachedDeviceProp(one, "ImageQuality");
    EXPECT_EQ(one.begin()->second.GetLong(), 2);

    camera.GetDeviceProps(props, false);
    EXPECT_EQ(props.begin()->second.GetLong(), 3);
    EXPECT_EQ(props.begin()->second.m_strKey, "KVCamera_ImageQuality_NORMAL");
}

TEST_F(SessionFixture, APeriodicPollReadsOnlyDueRecordsAndRotatesTheReadOnesToTheEnd)
{
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    PropKeyRecord quality("ImageQuality"), look("LookMode"), size("ImageSize");
    look.group = 2;
    look.activeGroup = 2;  // sits out this poll
    size.group = 3;
    // LookMode leads the list with a wait of 2, so the first poll passes over it and reads the two
    // records behind it.
    CKVCameraTestAccess::setWatched(camera, {look, quality, size});
    ASSERT_TRUE(sim.setProperty(kQuality, 4));
    ASSERT_TRUE(sim.setProperty(kLook, 5));
    ASSERT_TRUE(sim.setProperty(kImageSize, 9));

    CameraConditionBlock b{};
    // The second argument selects the cache and the third a periodic poll; the two-argument-free
    // call at the end of this test refreshes without regard to waits.
    ASSERT_EQ(camera.ReadCameraCondition(b, false, true), 0);
    EXPECT_EQ(b.imageQuality.value, 4);
    EXPECT_EQ(b.imageSize.value, 9);
    EXPECT_NE(b.lookMode.value, 5) << "a record whose period has not come is not read";
    std::vector<PropKeyRecord> after = CKVCameraTestAccess::watched(camera);
    ASSERT_EQ(after.size(), 3u);
    // The skipped record stays in front, and the two that were read follow in the order they were
    // read.
    EXPECT_EQ(after[0].name, "LookMode");
    EXPECT_EQ(after[1].name, "ImageQuality");
    EXPECT_EQ(after[2].name, "ImageSize");
    EXPECT_EQ(after[2].activeGroup, 3) << "a read record waits its group";

    // The next poll reaches the waiting record; a non-periodic read reads every record whatever it waits.
    ASSERT_EQ(camera.ReadCameraCondition(b, false, true), 0);
    EXPECT_EQ(b.lookMode.value, 5);
    // ImageSize went back to a wait of 3 when the first poll read it, so 14 arrives through the
    // non-periodic read and not because its turn has come.
    ASSERT_TRUE(sim.setProperty(kImageSize, 14));
    ASSERT_EQ(camera.ReadCameraCondition(b), 0);
    EXPECT_EQ(b.imageSize.value, 14);
}

TEST_F(SessionFixture, AFailedConditionReadClearsTheCacheAndLeavesEveryEntryUnread)
{
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    Watch(camera, {"ImageQuality"});
    DevicePropValueMap props;
    camera.GetDeviceProps(props, false);
    EXPECT_EQ(props.size(), 82u) << "an empty map asks for the default names";
    EXPECT_EQ(props["ImageQuality"].m_lResult, 0);

    sim.unplug();
    // Waits until the session has noticed the unplugging, so that the next read does not race with
    // the disconnection.
    ASSERT_TRUE(m_events.waitFor(NOTIFY_DISCONNECTED));
    // One watched name and one exposure name, so both sources of values are covered by the
    // failure.
    DevicePropValueMap again = Preset({"ImageQuality", "Aperture"});
    camera.GetDeviceProps(again, false);
    for (const auto& [name, value] : again) {
        EXPECT_EQ(value.Kind(), kPropKindAlloc) << name;
        EXPECT_EQ(value.m_lResult, -1) << name;
    }
    // The cache now holds zeros: a cached read answers 0 with result 0, not the old value.
    DevicePropValueMap cached = Preset({"ImageQuality"});
    camera.GetCachedDeviceProp(cached, "ImageQuality");
    EXPECT_EQ(cached["ImageQuality"].GetLong(), 0);
}

TEST_F(SessionFixture, AWriterWaitingForTheConditionLockStopsARefreshWithoutTouchingTheCache)
{
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    Watch(camera, {"ImageQuality"});
    CameraConditionBlock before{};
    ASSERT_EQ(camera.ReadCameraCondition(before), 0);
    // The camera now differs from the cache. A refresh that got through would bring in 4 and fail
    // the comparison at the end.
    ASSERT_TRUE(sim.setProperty(kQuality, 4));

    // Lock 0 held here (kind 6 takes it without raising the flag); a writer on another thread waits for it.
    camera.ControlCriticalSectionForBackup(0, 6);
    std::atomic<bool> entered{false};
    std::thread writer([&] {
        camera.ControlCriticalSectionForBackup(0, 0);
        entered = true;
        camera.ControlCriticalSectionForBackup(1, 0);
    });
    // The flag goes up once the writer is waiting. Reading earlier could let the refresh run
    // normally instead of being stopped.
    ASSERT_TRUE(sessiontest::waitUntil([&] { return camera.IsAbortGetCameraCondition(); }, 5));
    CameraConditionBlock out{};
    EXPECT_EQ(camera.ReadCameraCondition(out), -2);
    DevicePropValueMap props = Preset({"ImageQuality"});
    camera.GetDeviceProps(props, false);
    EXPECT_EQ(props["ImageQuality"].Kind(), kPropKindAlloc) << "a stopped refresh fills nothing";
    // The release uses the same kind as the entry and must precede the join: the writer is blocked
    // on this lock and could not finish otherwise.
    camera.ControlCriticalSectionForBackup(1, 6);
    writer.join();
    EXPECT_TRUE(entered);

    CameraConditionBlock cached{};
    ASSERT_EQ(camera.ReadCameraCondition(cached, true), 0);
    // Comparing whole blocks covers the result fields and the unwatched values too, not just the
    // image quality.
    EXPECT_EQ(std::memcmp(&before, &cached, sizeof cached), 0) << "the session's block is as before the stopped pass";
}
