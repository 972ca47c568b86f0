// The controller's property families beyond the standard five operations: the mode and AE-mode sequence at the
// camera, the exposure bias by index, white-balance tune and custom white balance against camsim; the
// exposure-bias scale, the mode packing and the names as tables.
#include "CameraControllerFixture.h"

namespace panelstest {
namespace {

TEST(CameraPropertyValues, TheExposureBiasScaleAndTheModePacking)
{
    // Ten units make one position: 150 gives 15 + 15 = 30. Halves go upward, so 5 (15.5) gives 16
    // while -5 (14.5) gives 15. With qm1 the middle is 9, and 90 either way reaches 18 and 0.
    const struct {
        long value;
        bool qm1;
        long position;
    } positions[] = {{0, false, 15}, {0, true, 9},   {150, false, 30}, {-150, false, 0}, {90, true, 18},
                     {-90, true, 0}, {5, false, 16}, {4, false, 15},   {-5, false, 15},  {3, true, 9}};
    for (const auto& p : positions)
        EXPECT_EQ(KVTCtrlCamera::ExposureBiasPosition(p.value, p.qm1), p.position) << p.value << " " << p.qm1;

    // The high word is shifted up by 16 bits and the low word fills the rest: 1 and 2 give
    // 0x10002. A low word of 0xFFFF must come back as 0xFFFF and not as -1.
    const struct {
        long high, low, packed;
    } modes[] = {{0, 0, 0}, {1, 2, 0x10002}, {0x12, 0xFFFF, 0x12FFFF}, {7, 0, 0x70000}};
    for (const auto& m : modes) {
        EXPECT_EQ(KVTCtrlCamera::MakeModeValue(m.high, m.low), m.packed);
        EXPECT_EQ(KVTCtrlCamera::GetModeHigh(m.packed), m.high);
        EXPECT_EQ(KVTCtrlCamera::GetModeLow(m.packed), m.low);
    }
}

TEST(CameraPropertyValues, WithoutACameraEveryGetterAnswersUnreadAndTheTuneNameFollowsTheCache)
{
    const PanelRef ref = PanelRef::Adopt(new KVTCtrlCamera());
    auto& controller = static_cast<KVTCtrlCamera&>(*ref);
    EXPECT_EQ(controller.GetShutterSpeed(), -1);
    EXPECT_EQ(controller.GetAEModeName(), "");
    EXPECT_TRUE(controller.GetApertureList().empty());
    EXPECT_EQ(controller.GetExposureBiasPosition(), 15) << "an unread bias is the middle of the scale";
    EXPECT_EQ(controller.GetCustomWBMode(0x8007, nullptr), -1);
    EXPECT_EQ(controller.GetCustomWBSize(0x8007), 1);

    // Neither output starts at 0, so the zeros below show that an unread tune still writes both.
    long r = 9, b = 9;
    controller.GetWBTune(&r, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(controller.GetWBTuneName(), "") << "unread";
    // The record goes straight into the controller's cache with no camera involved; the name and
    // GetWBTune must both follow it.
    controller.UpdatePropValue("WBTune", WhiteBalanceTuneRecord{{-2, 3}}, 0);
    EXPECT_EQ(controller.GetWBTuneName(), "R:-2 B:3");
    controller.GetWBTune(&r, &b);
    EXPECT_EQ(r, -2);
    EXPECT_EQ(b, 3);
}

class CameraProperties : public CameraControllerFixture {};

TEST_F(CameraProperties, AModeChangeWritesTheModeThenTheAEModeAndOnlyTheAEModeWhenTheModeIsSet)
{
    // A model whose modes the camera lists.
    KVTCtrlCamera& controller = Controller("Q-V2");
    const std::vector<long> modes = controller.GetModeValues(false);
    ASSERT_GE(modes.size(), 2u);
    // Picks a mode other than the present one, since a mode already set is not written again; this
    // is why two listed modes are needed.
    const long other = modes.front() != controller.GetMode() ? modes.front() : modes.back();
    const long aeMode = controller.GetAEMode() == 3 ? 4 : 3;
    // The two properties as written, leaving out the computer's force-mode writes around them.
    auto modeWrites = [&] {
        std::vector<std::uint16_t> written;
        for (const camsim::HistoryEntry& e : m_camera->history())
            if (e.kind == camsim::HistoryEntry::Kind::Write &&
                (e.property == camsim::prop::ShootingMode || e.property == camsim::prop::ExposureProgram))
                written.push_back(e.property);
        return written;
    };
    controller.SetMode(other, aeMode);
    EXPECT_EQ(modeWrites(), (std::vector<std::uint16_t>{camsim::prop::ShootingMode, camsim::prop::ExposureProgram}));
    EXPECT_EQ(CameraValue(camsim::prop::ExposureProgram), aeMode);

    // The controller learns of the new mode with a delay. Calling again too early could find the
    // old mode and write it a second time.
    ASSERT_TRUE(WaitFor([&] { return controller.GetMode() == other; }));
    ClearRecords();
    controller.SetMode(other, aeMode == 3 ? 4 : 3);
    EXPECT_EQ(modeWrites(), std::vector<std::uint16_t>{camsim::prop::ExposureProgram});
}

TEST_F(CameraProperties, TheExposureBiasByIndexIsBusyOnBothPathsAndWritesOnlyAListedValue)
{
    KVTCtrlCamera& controller = Controller();
    long last = -1;
    // The first output is not wanted and null is accepted for it. last is the highest valid index,
    // not a count.
    controller.GetExposureBiasRange(nullptr, &last, false);
    ASSERT_GT(last, 0);
    EXPECT_EQ(controller.GetExposureBiasMaxIndex(false), last);
    controller.SetExposureBiasByIndex(0);
    EXPECT_EQ(Writes(camsim::prop::ExposureBias).size(), 1u);
    EXPECT_EQ(CameraValue(camsim::prop::ExposureBias), -300);
    EXPECT_EQ(RaisedCodes().front().code, NOTIFY_CONTROLS_DISABLE);
    EXPECT_EQ(RaisedCodes().back().code, NOTIFY_CONTROLS_ENABLE);

    ClearRecords();
    // One past the last index: nothing is written, yet the settings change is still reported and
    // the closing busy code still comes, so the controls are not left disabled.
    controller.SetExposureBiasByIndex(static_cast<std::uint64_t>(last) + 1);
    EXPECT_TRUE(Writes(camsim::prop::ExposureBias).empty());
    EXPECT_EQ(ReportCount(NOTIFY_CAMERA_SETTINGS_CHANGED), 1u);
    ASSERT_EQ(RaisedCodes().size(), 2u);
    EXPECT_EQ(RaisedCodes().front().code, NOTIFY_CONTROLS_DISABLE);
    EXPECT_EQ(RaisedCodes().back().code, NOTIFY_CONTROLS_ENABLE);
}

TEST_F(CameraProperties, TheTuneAndTheCustomWhiteBalanceSizeReachTheCamera)
{
    // A model that describes the tune's range.
    KVTCtrlCamera& controller = Controller("Q-V2");
    EXPECT_TRUE(controller.IsWBTuneRangeStandard());
    EXPECT_EQ(controller.SetWBTune(2, -3), 0);
    // SetWBTune has already answered 0 at this point, but the controller's cached tune follows
    // later.
    ASSERT_TRUE(WaitFor([&] { return controller.GetWBTuneName() == "R:2 B:-3"; }));

    // Custom white balance 1 is mode 0x8008; its record's third word is its size.
    const long size = controller.GetCustomWBSize(0x8008) == 2 ? 3 : 2;
    controller.SetCustomWBSize(0x8008, size);
    EXPECT_EQ(controller.GetCustomWBSize(0x8008), size);
    // Mode 0x8007 without a record is refused.
    EXPECT_EQ(controller.SetCustomWBMode(0x8007, nullptr), -1);
}

}  // namespace
}  // namespace panelstest
