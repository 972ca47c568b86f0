// The image-quality panel against camsim, as a Q Series and a VLM body: every family's values and names from
// camsim's descriptions, each write inside the busy codes and read back, a refused write re-read, the grain code
// composed of a strength and a size, and a settings change delivered while a refill of the settings panels waits.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "SettingsPanelFixture.h"
#include "host/Dispatch.h"
#include "platform/Modules.h"
#include "platform/RavelCriticalSection.h"
#include "ptp/Codes.h"

namespace panelstest {
namespace {

using Quality = KVTCtrlImageQualitySettings;

#define QUALITY_FAMILY(P) FAMILY_ROW_OF(Quality, P)
const std::vector<FamilyRow<Quality>> kFamilies = {QUALITY_FAMILY(ImageSize) QUALITY_FAMILY(ImageQuality)
                                                       IMAGE_QUALITY_STANDARD_FAMILIES(QUALITY_FAMILY)};

class ImageQualityPanel : public SettingsPanelFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(ImageQualityPanel, EveryFamilyFollowsCamsimAndWritesInsideTheBusyCodes)
{
    Panels(GetParam());
    EXPECT_GE(ExpectFamiliesFollowCamsim(QualityPanel(), PANEL_ID_IMAGE_QUALITY_SETTINGS, kFamilies), 8)
        << "most families are described and taken on this body";
}

TEST_P(ImageQualityPanel, ARefusedWriteRefreshesThePanelWithTheCamerasValue)
{
    Panels(GetParam());
    KVTCtrlImageQualitySettings& panel = QualityPanel();
    const std::vector<long> values = panel.GetLookModeValues();
    ASSERT_GE(values.size(), 3u);
    // The first write tells which camsim property it is.
    panel.SetLookMode(values[1]);
    ASSERT_EQ(Writes().size(), 1u);
    ASSERT_EQ(Writes().front().response, ptp::rc::OK);
    const std::uint16_t code = Writes().front().property;
    ASSERT_TRUE(waitUntil([&] {
        panel.OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        return panel.GetLookMode() == values[1];
    }));

    m_camera->failPropertyWrite(code, ptp::rc::GeneralError, 100);
    ClearRecords();
    panel.SetLookMode(values[2]);
    const std::vector<long> reported = CodeValues(PANEL_ID_IMAGE_QUALITY_SETTINGS);
    EXPECT_NE(std::find(reported.begin(), reported.end(), NOTIFY_CAMERA_SETTINGS_CHANGED), reported.end())
        << "the panel refreshed itself";
    EXPECT_EQ(panel.GetLookMode(), values[1]);
    EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
}

INSTANTIATE_TEST_SUITE_P(Bodies, ImageQualityPanel, ::testing::Values("Q-M4", "VLM90A"));

class GrainComposition : public SettingsPanelFixture {};

TEST_F(GrainComposition, StrengthAndSizeComposeTheCodeCamsimTakes)
{
    Panels("Q-M4");
    Quality& panel = QualityPanel();
    EXPECT_EQ(panel.GetGrainEffectValues(), (std::vector<long>{1, 2, 4}));
    EXPECT_EQ(panel.GetGrainEffectSizeNames(),
              (std::vector<std::string>{"KVCamera_GrainEffectSize_SMALL", "KVCamera_GrainEffectSize_LARGE"}));
    const struct {
        int strength;
        long size;
        long code;
        const char* strengthKey;
        const char* sizeKey;
    } rows[] = {{2, 2, 4, "KVCamera_GrainEffect_P1", "KVCamera_GrainEffectSize_LARGE"},
                {4, 1, 3, "KVCamera_GrainEffect_P2", "KVCamera_GrainEffectSize_SMALL"},
                {1, 2, 7, "KVCamera_GrainEffect_OFF", "KVCamera_GrainEffectSize_LARGE"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        ClearRecords();
        panel.SetGrainEffectBy(row.strength, row.size);
        ASSERT_FALSE(Writes().empty());
        EXPECT_EQ(Writes().front().value, std::to_string(row.code));
        ASSERT_TRUE(waitUntil([&] {
            panel.OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
            return panel.GetGrainEffect() == row.strength;
        }));
        EXPECT_EQ(panel.GetGrainEffectSize(), row.size);
        EXPECT_EQ(panel.GetGrainEffectName(), row.strengthKey);
        EXPECT_EQ(panel.GetGrainEffectSizeName(), row.sizeKey);
    }
    // No code has strength 3: the panel refreshes instead of writing. The session's own settings code for the last
    // write may still be on its way; it is let in first, so that only the refresh is counted.
    std::size_t heard = 0;
    EXPECT_TRUE(waitUntil([&] {
        Pump(0.5);
        const std::size_t now = CodeValues(PANEL_ID_IMAGE_QUALITY_SETTINGS).size();
        const bool quiet = now == heard;
        heard = now;
        return quiet;
    }));
    ClearRecords();
    panel.SetGrainEffectBy(3, 1);
    EXPECT_TRUE(Writes().empty());
    const std::vector<long> reported = CodeValues(PANEL_ID_IMAGE_QUALITY_SETTINGS);
    EXPECT_EQ(std::count(reported.begin(), reported.end(), NOTIFY_CAMERA_SETTINGS_CHANGED), 1);
}

}  // namespace
}  // namespace panelstest

namespace panelstest {
namespace {

class ImageSizeWithLiveView : public SettingsPanelFixture {};

// camsim's image size (live view pauses around its write, with writes of its own).
constexpr std::uint16_t kImageSizeProperty = 0x5003;

TEST_F(ImageSizeWithLiveView, AnImageSizeWriteBringsAZoomedLiveViewBackTo100AndARefusedOneLeavesIt)
{
    Panels("Q-M3");
    KVTCtrlImageQualitySettings& panel = QualityPanel();
    const std::vector<long> sizes = panel.GetImageSizeValues();
    ASSERT_GE(sizes.size(), 2u);
    bool taken = false, refused = false;
    for (const long size : sizes) {
        if (size == panel.GetImageSize() || (taken && refused))
            continue;
        SCOPED_TRACE(size);
        LiveViewAt(250);
        ClearRecords();
        panel.SetImageSize(size);
        const std::vector<camsim::HistoryEntry> writes = Writes(kImageSizeProperty);
        ASSERT_FALSE(writes.empty());
        const bool accepted = writes.back().response == ptp::rc::OK;
        EXPECT_EQ(Hub().GetZoom(), accepted ? 100 : 250);
        EXPECT_TRUE(Hub().IsLiveViewRunning());
        EXPECT_EQ(BusyCodes().front(), NOTIFY_CONTROLS_DISABLE);
        EXPECT_EQ(BusyCodes().back(), NOTIFY_CONTROLS_ENABLE);
        if (accepted) {
            EXPECT_EQ(panel.GetImageSize(), size) << "the values were read again";
        }
        (accepted ? taken : refused) = true;
    }
    EXPECT_TRUE(taken);
}

// The bridge's device-information lock, held on a thread of its own until released. The model checks of the
// session's value reads take it, so a refill on the main thread waits for it in the middle of its read, with the
// main loop turning meanwhile; nothing before that read takes it on an extended-property body.
class HeldDeviceInfoLock {
public:
    HeldDeviceInfoLock()
    {
        auto* lock = static_cast<RavelCriticalSection*>(
            GetProcAddress(CKVCameraTestAccess::module(), "cs_cameraDeviceInfo"));
        if (!lock)
            return;
        std::future<void> taken = m_taken.get_future();
        m_holder = std::thread([gate = m_gate, lock, this] {
            lock->EnterCriticalSection();
            m_taken.set_value();
            std::unique_lock<std::mutex> hold(gate->mutex);
            gate->changed.wait(hold, [&] { return gate->released; });
            lock->LeaveCriticalSection();
        });
        // A plain wait: the main loop must not turn before the refill under test does.
        taken.wait();
    }
    ~HeldDeviceInfoLock()
    {
        Releaser()();
        if (m_holder.joinable())
            m_holder.join();
    }
    bool Held() const { return m_holder.joinable(); }
    // What lets the lock go; it may outlive this object.
    std::function<void()> Releaser() const
    {
        return [gate = m_gate] {
            std::lock_guard<std::mutex> hold(gate->mutex);
            gate->released = true;
            gate->changed.notify_all();
        };
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
    };
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
    std::promise<void> m_taken;
    std::thread m_holder;
};

class RefillInsideARefill : public SettingsPanelFixture {};

// A settings change that reaches a panel while its own refill waits on the main thread (a lock held elsewhere
// keeps the main loop turning, and the code was queued for it) is taken in, and the refill that waited finishes
// on a whole cache: the panel keeps the camera's values and reports the code once for each delivery.
TEST_F(RefillInsideARefill, ASettingsChangeDeliveredFromTheRefillsWaitLeavesTheCacheWhole)
{
    Panels("Q-V2");
    ASSERT_TRUE(Session().IsExtendedPropertyModel());
    const struct {
        const char* what;
        std::uint32_t id;
        const char* name;
    } rows[] = {
        {"image quality", PANEL_ID_IMAGE_QUALITY_SETTINGS, "ImageQuality"},
        {"shooting settings", PANEL_ID_SHOOTING_SETTINGS, "MeteringMode"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto& panel = Find<KVTSettingsPanel>(row.id);
        const long before = panel.CachedValue(row.name);
        ASSERT_NE(before, -1);
        ClearRecords();
        // Raised off the main thread, the code waits in the host's inbox for the main loop.
        std::thread([this] { Session().SendCallbackMessage(NOTIFY_CAMERA_SETTINGS_CHANGED); }).join();
        HeldDeviceInfoLock lock;
        ASSERT_TRUE(lock.Held());
        // Queued behind the code: by the time it runs, the code has been delivered.
        struct Seen {
            std::atomic<bool> refilling{true}, ran{false}, ranInsideTheRefill{false};
        };
        const auto seen = std::make_shared<Seen>();
        host::dispatch::async(host::dispatch::mainQueue(), [seen, release = lock.Releaser()] {
            seen->ranInsideTheRefill = seen->refilling.load();
            seen->ran = true;
            release();
        });
        panel.OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        seen->refilling = false;
        EXPECT_TRUE(waitUntil([&] { return seen->ran.load(); }));
        EXPECT_TRUE(seen->ranInsideTheRefill) << "the refill waited with the main loop turning";
        EXPECT_EQ(panel.CachedValue(row.name), before);
        const std::vector<long> reported = CodeValues(row.id);
        EXPECT_EQ(std::count(reported.begin(), reported.end(), NOTIFY_CAMERA_SETTINGS_CHANGED), 2);
    }
}

}  // namespace
}  // namespace panelstest
