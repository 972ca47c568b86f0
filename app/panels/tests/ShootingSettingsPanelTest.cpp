// The shooting-settings panel against camsim: its families with their values and keys; in PC priority on a camera
// with the extended release the drive mode comes from the session's record and is written with the camera given
// priority for the write, under the backup lock, inside the busy codes, and every failure leaves the lock free.
#include <future>

#include "SettingsPanelFixture.h"
#include "camsim/VendorCodes.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "ptp/Codes.h"

namespace panelstest {
namespace {

class ShootingSettingsPanel : public SettingsPanelFixture {
protected:
    struct DriveModeRecord {
        std::vector<long> modes;
        long current = -1;
        long other = -1;  // a mode the camera offers besides the current one
    };
    // The session's drive-mode record, read afresh from the camera.
    DriveModeRecord RecordedDriveModes()
    {
        DriveModeRecord record;
        EXPECT_EQ(Session().UpdateDriveModeCache(true), 0);
        Session().GetDriveModeValues(record.modes);
        Session().GetCachedDriveMode(&record.current);
        if (!record.modes.empty())
            record.other = record.modes.front() != record.current ? record.modes.front() : record.modes.back();
        return record;
    }
    std::vector<std::string> WrittenValues(std::uint16_t property)
    {
        std::vector<std::string> values;
        for (const camsim::HistoryEntry& e : Writes(property))
            values.push_back(e.value);
        return values;
    }
};

#define SHOOTING_FAMILY(P) FAMILY_ROW_OF(KVTCtrlShootingSettings, P)
const std::vector<FamilyRow<KVTCtrlShootingSettings>> kFamilies = {
    SHOOTING_SETTINGS_STANDARD_FAMILIES(SHOOTING_FAMILY) SHOOTING_FAMILY(CropMode) SHOOTING_FAMILY(DriveMode)};

class ShootingSettingsFamilies : public ShootingSettingsPanel, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShootingSettingsFamilies, FollowCamsimAndAnUnreadValueHasNoKey)
{
    Panels(GetParam());
    KVTCtrlShootingSettings& panel = ShootingPanel();
    EXPECT_GE(ExpectFamiliesFollowCamsim(panel, PANEL_ID_SHOOTING_SETTINGS, kFamilies), 1);

    m_camera->failPropertyRead(camsim::prop::Metering, ptp::rc::GeneralError, 1000);
    ASSERT_TRUE(waitUntil([&] {
        Session().CheckCameraCondition();
        panel.OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        return panel.GetMeteringMode() == -1;
    }));
    EXPECT_EQ(panel.GetMeteringModeName(), "");
}

INSTANTIATE_TEST_SUITE_P(Bodies, ShootingSettingsFamilies, ::testing::Values("Q-M3", "VLM 40A"));

TEST_F(ShootingSettingsPanel, InPCPriorityTheDriveModeIsWrittenInCameraPriorityUnderTheBackupLock)
{
    Panels("Q-V2");
    KVTCtrlShootingSettings& panel = ShootingPanel();
    ASSERT_TRUE(Session().IsReleaseExSupport());
    ASSERT_EQ(PriorityPanel().SetPCPriority(), 0);
    ASSERT_EQ(SessionPriority(), 2);
    const auto [modes, current, other] = RecordedDriveModes();
    ASSERT_GE(modes.size(), 2u);
    EXPECT_EQ(panel.GetDriveModeValues(), modes) << "the record, not the description cache";
    EXPECT_EQ(panel.GetDriveMode(), current);

    ClearRecords();
    panel.SetDriveMode(other);
    EXPECT_EQ(WrittenValues(camsim::prop::PriorityMode), (std::vector<std::string>{"1", "2"}));
    const std::vector<camsim::HistoryEntry> drive = Writes(camsim::prop::DriveMode);
    ASSERT_EQ(drive.size(), 1u);
    EXPECT_EQ(drive.front().value, std::to_string(other));
    // In order: camera priority, the drive mode, PC priority again; all inside the busy codes.
    const std::vector<camsim::HistoryEntry> all = Writes();
    std::vector<std::uint16_t> order;
    for (const camsim::HistoryEntry& e : all)
        if (e.property == camsim::prop::PriorityMode || e.property == camsim::prop::DriveMode)
            order.push_back(e.property);
    EXPECT_EQ(order, (std::vector<std::uint16_t>{camsim::prop::PriorityMode, camsim::prop::DriveMode,
                                                 camsim::prop::PriorityMode}));
    EXPECT_TRUE(WritesInsideBusyCodes());
    EXPECT_EQ(panel.GetDriveMode(), other) << "the session's record took the value";
    EXPECT_EQ(SessionPriority(), 2);
    EXPECT_TRUE(BackupLockFree());

    // The camera will not take priority back: no drive-mode write, a refresh, the busy codes closed, the lock free.
    m_camera->failPropertyWrite(camsim::prop::PriorityMode, ptp::rc::GeneralError, 1000);
    ClearRecords();
    panel.SetDriveMode(current);
    EXPECT_TRUE(Writes(camsim::prop::DriveMode).empty());
    EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
    const std::vector<long> reported = CodeValues(PANEL_ID_SHOOTING_SETTINGS);
    EXPECT_NE(std::find(reported.begin(), reported.end(), NOTIFY_CAMERA_SETTINGS_CHANGED), reported.end());
    EXPECT_TRUE(BackupLockFree());
}

TEST_F(ShootingSettingsPanel, ADriveModeTheCameraRefusesLeavesPriorityWithTheComputer)
{
    Panels("Q-V2");
    KVTCtrlShootingSettings& panel = ShootingPanel();
    ASSERT_EQ(PriorityPanel().SetPCPriority(), 0);
    const auto [modes, current, other] = RecordedDriveModes();
    ASSERT_GE(modes.size(), 2u);
    m_camera->failPropertyWrite(camsim::prop::DriveMode, ptp::rc::GeneralError, 1000);
    ClearRecords();
    panel.SetDriveMode(other);
    EXPECT_EQ(WrittenValues(camsim::prop::PriorityMode), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(SessionPriority(), 2);
    EXPECT_EQ(panel.GetDriveMode(), current);
    EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
    EXPECT_TRUE(BackupLockFree());
}

// With live view running in PC priority: the drive mode is written in camera priority and then PC priority comes
// back with live view restored; when PC priority or its AF-S for shooting does not come back, the camera keeps
// camera priority, the hub hears that live view stopped and nothing restarts it.
TEST_F(ShootingSettingsPanel, AroundADriveModeWriteLiveViewComesBackOnlyWithPCPriority)
{
    Panels("Q-V2");
    KVTCtrlShootingSettings& panel = ShootingPanel();
    constexpr std::int64_t kAFC = 0x8002;
    const struct {
        const char* what;
        std::function<void()> refuse;
        std::vector<std::string> priorityWrites;
        long priorityAfter;
    } rows[] = {
        {"both come back", [] {}, {"1", "2"}, 2},
        {"PC priority refused",
         [&] { m_camera->failPropertyWrite(camsim::prop::PriorityMode, ptp::rc::GeneralError, 1000, 1); },
         {"1", "2"},
         1},
        {"AF-S for shooting refused",
         [&] {
             ASSERT_TRUE(m_camera->setProperty(camsim::prop::FocusMode, kAFC));
             m_camera->failPropertyWrite(camsim::prop::FocusMode, ptp::rc::GeneralError, 1000);
         },
         {"1", "2", "1"},
         1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (SessionPriority() != 2) {
            m_camera->failPropertyWrite(camsim::prop::PriorityMode, ptp::rc::OK, 0);
            m_camera->failPropertyWrite(camsim::prop::FocusMode, ptp::rc::OK, 0);
            ASSERT_EQ(PriorityPanel().SetPCPriority(), 0);
        }
        ASSERT_EQ(SessionPriority(), 2);
        const DriveModeRecord record = RecordedDriveModes();
        ASSERT_GE(record.modes.size(), 2u);
        const long other = record.other;
        LiveViewAt(100);
        row.refuse();
        ClearRecords();
        panel.SetDriveMode(other);

        EXPECT_EQ(WrittenValues(camsim::prop::DriveMode), (std::vector<std::string>{std::to_string(other)}));
        EXPECT_EQ(WrittenValues(camsim::prop::PriorityMode), row.priorityWrites);
        EXPECT_EQ(SessionPriority(), row.priorityAfter);
        long cached = -1;
        Session().GetCachedDriveMode(&cached);
        EXPECT_EQ(cached, other) << "the camera took the drive mode";
        const bool back = row.priorityAfter == 2;
        EXPECT_EQ(Hub().IsLiveViewRunning(), back);
        const std::vector<long> hub = CodeValues(PANEL_ID_LIVEVIEW);
        EXPECT_EQ(std::count(hub.begin(), hub.end(), LV_NOTIFY_LIVEVIEW_STOPPED) > 0, !back);
        EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
        EXPECT_TRUE(BackupLockFree());
    }
}

}  // namespace
}  // namespace panelstest

namespace panelstest {
namespace {

class CropModeWithLiveView : public SettingsPanelFixture {};

TEST_F(CropModeWithLiveView, ACropChangeMadeOnCamsimResetsTheZoomOnce)
{
    Panels("Q-M3");
    KVTCtrlShootingSettings& panel = ShootingPanel();
    LiveViewAt(250);
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::CropMode, 1));
    ASSERT_TRUE(waitUntil([&] {
        Session().CheckCameraCondition();
        panel.OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        return panel.GetCropMode() == 1;
    }));
    EXPECT_EQ(Hub().GetZoom(), 100);

    // The same crop mode reported again leaves a new zoom alone.
    LiveViewAt(250);
    panel.OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    panel.OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    EXPECT_EQ(panel.GetCropMode(), 1);
    EXPECT_EQ(Hub().GetZoom(), 250);
}

}  // namespace
}  // namespace panelstest
