// Writing properties against the real stack: the write reaches the camera, the block and the watched list
// follow it, busy cameras are retried within the caller's time-out, and every entry carries its own result.
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "SessionFixture.h"
#include "props/PropValueKeyLookups.h"
#include "ptp/Codes.h"
#include "session/CameraConditionBlock.h"

using sessiontest::SessionFixture;

namespace {

constexpr std::uint16_t kQuality = 0xD018, kLook = 0xD001, kImageSize = 0x5003;

DevicePropValueMap Longs(std::initializer_list<std::pair<const char*, long>> entries)
{
    DevicePropValueMap props;
    for (const auto& [name, value] : entries)
        props[name].SetLong(value);
    return props;
}

std::size_t PositionOf(const std::vector<PropKeyRecord>& list, const char* name)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return i;
    return list.size();
}

}  // namespace

TEST_F(SessionFixture, AWriteReachesTheCameraPatchesTheCacheAndPromotesItsDependents)
{
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    std::vector<PropKeyRecord> list;
    for (const char* name : {"LookMode", "ImageSize", "ImageQuality", "Sharpness", "Color"})
        list.emplace_back(name);
    list[3].group = 4;
    CKVCameraTestAccess::setWatched(camera, list);

    // Keyed in an order the bare names would not sort in.
    DevicePropValueMap props;
    props[MakeOrderedPropKey(1, "ImageQuality")].SetLong(4);
    props[MakeOrderedPropKey(2, "ImageSize")].SetLong(9);
    props[MakeOrderedPropKey(3, "NoSuchProperty")].SetLong(1);
    props[MakeOrderedPropKey(3, "NoSuchProperty")].m_lResult = 1234;
    camera.SetDeviceProp(props, true, 5000, true);

    EXPECT_EQ(sim.property(kQuality), 4);
    EXPECT_EQ(sim.property(kImageSize), 9);
    EXPECT_EQ(props["0001:ImageQuality"].m_lResult, 0);
    EXPECT_EQ(props["0002:ImageSize"].m_lResult, 0);
    EXPECT_EQ(props["0003:NoSuchProperty"].m_lResult, 1234) << "an entry without a write keeps its result";
    EXPECT_TRUE(m_events.count(NOTIFY_CONTROLS_DISABLE) == 1 && m_events.count(NOTIFY_CONTROLS_ENABLE) == 1);

    // The cache shows the written values at once.
    DevicePropValueMap cached;
    cached["ImageQuality"].SetEmptyAlloc();
    cached["ImageSize"].SetEmptyAlloc();
    camera.GetDeviceProps(cached, true);
    EXPECT_EQ(cached["ImageQuality"].GetLong(), 4);
    EXPECT_EQ(cached["ImageSize"].GetLong(), 9);
    // A reader takes the name after the order prefix, however many digits its sequence has.
    DevicePropValueMap ordered;
    ordered[MakeOrderedPropKey(12345, "ImageSize")].SetEmptyAlloc();
    camera.GetDeviceProps(ordered, true);
    EXPECT_EQ(ordered["12345:ImageSize"].GetLong(), 9);

    // The written properties, last written first, lead the list at activeGroup 0; the others wait a poll longer.
    const std::vector<PropKeyRecord> after = CKVCameraTestAccess::watched(camera);
    EXPECT_LT(PositionOf(after, "ImageSize"), PositionOf(after, "LookMode"));
    EXPECT_LT(PositionOf(after, "ImageQuality"), PositionOf(after, "LookMode"));
    EXPECT_EQ(after[PositionOf(after, "Sharpness")].activeGroup, 1);
    // Every name paired with ImageSize in the dependency table that is watched is at the front too.
    const auto [first, last] = DependentPropertyMap.equal_range(HashPropName("ImageSize"));
    for (auto it = first; it != last; ++it) {
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i].nameHash == it->second) {
                EXPECT_EQ(after[i].activeGroup, 0) << after[i].name;
            }
        }
    }
}

TEST_F(SessionFixture, ABusyCameraIsRetriedUntilTheTimeOutAndTriedOnceAtTimeOutZero)
{
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();

    sim.failNext(ptp::op::SetDevicePropValue, ptp::rc::DeviceBusy, 3);
    DevicePropValueMap props = Longs({{"LookMode", 4}});
    camera.SetDeviceProp(props, false, 5000, true);
    EXPECT_EQ(props["LookMode"].m_lResult, 0);
    EXPECT_EQ(sim.property(kLook), 4);

    // A camera that stays busy: at time-out 0 one attempt, and the entry keeps the busy error while the next
    // entry is still written; with a time-out the writer tries again until it is spent.
    sim.failNext(ptp::op::SetDevicePropValue, ptp::rc::DeviceBusy, 100000);
    auto timedWrite = [&](long timeoutMs, DevicePropValueMap& map) {
        const auto start = std::chrono::steady_clock::now();
        camera.SetDevicePropsWait(map, false, timeoutMs);
        return std::chrono::steady_clock::now() - start;
    };
    props = Longs({{"LookMode", 6}});
    const auto once = timedWrite(0, props);
    EXPECT_NE(props["LookMode"].m_lResult, 0);
    props = Longs({{"LookMode", 7}});
    const auto retried = timedWrite(400, props);
    EXPECT_NE(props["LookMode"].m_lResult, 0);
    EXPECT_GE(retried, std::chrono::milliseconds(400));
    EXPECT_LT(once, std::chrono::milliseconds(400));
    EXPECT_LT(retried, std::chrono::seconds(5));
    sim.failNext(ptp::op::SetDevicePropValue, 0, 0);
    EXPECT_EQ(sim.property(kLook), 4);

    props = Longs({{"0001:LookMode", 6}, {"0002:ImageQuality", 3}});
    sim.failNext(ptp::op::SetDevicePropValue, ptp::rc::DeviceBusy, 100000);
    std::thread release([&sim] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        sim.failNext(ptp::op::SetDevicePropValue, 0, 0);
    });
    camera.SetDeviceProp(props, false, 5000, true);
    release.join();
    EXPECT_EQ(props["0001:LookMode"].m_lResult, 0) << "retried until the camera took it";
    EXPECT_EQ(props["0002:ImageQuality"].m_lResult, 0);
    EXPECT_EQ(sim.property(kLook), 6);
}

TEST_F(SessionFixture, AWriteTheModuleRefusesIsNotRetriedForAnOlderBusyAnswer)
{
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    // A write answered busy leaves the busy number behind.
    sim.failNext(ptp::op::SetDevicePropValue, ptp::rc::DeviceBusy, 100000);
    DevicePropValueMap busy = Longs({{"LookMode", 4}});
    camera.SetDevicePropsWait(busy, false, 0);
    sim.failNext(ptp::op::SetDevicePropValue, 0, 0);
    ASSERT_NE(busy["LookMode"].m_lResult, 0);
    // A prefix longer than the camera's field is refused by the model module without a word to the camera.
    DevicePropValueMap refused;
    refused["sRGBFilenamePrefix"].SetString("PREFIX_TOO_LONG");
    const auto start = std::chrono::steady_clock::now();
    camera.SetDevicePropsWait(refused, false, 5000);
    EXPECT_EQ(refused["sRGBFilenamePrefix"].m_lResult, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(SessionFixture, ARefusedWriteIsRetriedExactlyOnceAfterForceMode)
{
    camsim::Simulator& sim = UsbCamera("Q-M5");  // extended error analysis
    CKVCamera& camera = OpenConnected();
    ASSERT_TRUE(camera.IsErrorAnalyseAddictionSupport());

    sim.failNext(ptp::op::SetDevicePropValue, 0xA001, 1);
    DevicePropValueMap props = Longs({{"LookMode", 3}});
    camera.SetDeviceProp(props, false, 0, true);
    EXPECT_EQ(props["LookMode"].m_lResult, 0) << "the one retry after force mode succeeds";
    EXPECT_EQ(sim.property(kLook), 3);

    // Refused again after the retry: given up, even with time left.
    sim.failNext(ptp::op::SetDevicePropValue, 0xA001, 100);
    props = Longs({{"LookMode", 5}});
    const auto start = std::chrono::steady_clock::now();
    camera.SetDeviceProp(props, false, 5000, true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    sim.failNext(ptp::op::SetDevicePropValue, 0, 0);
    EXPECT_NE(props["LookMode"].m_lResult, 0);
    EXPECT_EQ(sim.property(kLook), 3);
}

TEST_F(SessionFixture, AnEntryOfTheWrongKindFailsAloneAndLeavesTheConditionLockFree)
{
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    DevicePropValueMap props;
    props["0001:LookMode"].SetString("not a long");
    props["0002:ImageQuality"].SetLong(3);
    props["0003:WBTune"].SetLong(1);  // a record property given a long
    camera.SetDeviceProp(props, true, 1000, true);
    EXPECT_EQ(props["0001:LookMode"].m_lResult, -1);
    EXPECT_EQ(props["0002:ImageQuality"].m_lResult, 0);
    EXPECT_EQ(props["0003:WBTune"].m_lResult, -1);
    EXPECT_EQ(sim.property(kQuality), 3);
    EXPECT_EQ(m_events.count(NOTIFY_CONTROLS_ENABLE), 1u);

    // Another thread gets the condition lock at once.
    auto other = std::async(std::launch::async, [&camera] {
        camera.ControlCriticalSectionForBackup(0, 0);
        camera.ControlCriticalSectionForBackup(1, 0);
        return true;
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST_F(SessionFixture, AShutterSpeedWriteShowsInTheCacheAndAnEmptyMapWritesNothing)
{
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    DevicePropValueMap props = Longs({{"ShutterSpeed", 15625}});
    camera.SetDeviceProp(props, false, 5000, true);
    EXPECT_EQ(props["ShutterSpeed"].m_lResult, 0);
    DevicePropValueMap cached;
    cached["ShutterSpeed"].SetEmptyAlloc();
    camera.GetCachedDeviceProp(cached, "ShutterSpeed");
    EXPECT_EQ(cached["ShutterSpeed"].GetLong(), 15625);

    const auto writesBefore = sim.property(kLook);
    DevicePropValueMap empty;
    m_events.clear();
    camera.SetDeviceProp(empty, true, 5000, true);
    EXPECT_EQ(sim.property(kLook), writesBefore);
    const auto entries = m_events.entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.front().code, NOTIFY_CONTROLS_DISABLE);
    EXPECT_EQ(entries.back().code, NOTIFY_CONTROLS_ENABLE);
}

TEST_F(SessionFixture, LiveViewPauseFollowsTheEntriesAndTheModel)
{
    UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    DevicePropValueMap none;
    EXPECT_FALSE(camera.NeedsLiveViewPause(none));
    DevicePropValueMap area;
    area["FocusArea"].AssignFocusArea(FocusAreaRecord{{1, 2, 3}});
    EXPECT_EQ(camera.NeedsLiveViewPause(area), camera.IsFocusAreaNeedStopLiveView());
    DevicePropValueMap look = Longs({{"LookMode", 1}});
    EXPECT_TRUE(camera.NeedsLiveViewPause(look));
    // Without seamless live view the zoom is always reset and restored.
    ASSERT_FALSE(camera.IsLiveviewSeamlessSupport());
    EXPECT_TRUE(camera.NeedsZoomReset(area));
    EXPECT_TRUE(camera.NeedsZoomRestore(look));
}
