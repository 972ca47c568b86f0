// Descriptions built from the camera's capability calls against the real stack: the focus position's range and
// the focus-size capability on a Q Series and a VLM body, and the AF modes and lens zoom operations that only the body
// listing its capabilities gives.
#include <memory>
#include <string>
#include <vector>

#include "SessionFixture.h"

namespace {

class SessionCapabilityTest : public sessiontest::SessionFixture, public ::testing::WithParamInterface<const char*> {
protected:
    std::unique_ptr<DevicePropDesc> Desc(CKVCamera& camera, const char* name)
    {
        std::vector<PropKeyRecord> watched = CKVCameraTestAccess::watched(camera);
        watched.emplace_back(name);
        CKVCameraTestAccess::setWatched(camera, watched);
        long error = 0;
        return std::unique_ptr<DevicePropDesc>(camera.GetDevicePropDesc(name, &error, 0, true));
    }
};

constexpr std::uint16_t kFocusMode = 0x500A;
constexpr std::uint16_t kAfMode = 0x501C;

TEST_P(SessionCapabilityTest, TheFocusPositionRangeIsTheCamerasAndTheFocusModeIsPutBack)
{
    camsim::Simulator& sim = UsbCamera(GetParam());
    CKVCamera& camera = OpenConnected();
    ASSERT_EQ(sim.property(kFocusMode), 0x8001);
    auto range = Desc(camera, "FocusPos");
    ASSERT_TRUE(range);
    EXPECT_EQ(range->m_nForm, kPropDescFormRange);
    // The session's two leading values, then the camera's range: its two ends, no margins, its step.
    EXPECT_EQ(std::vector<std::int64_t>(range->m_range, range->m_range + 8),
              (std::vector<std::int64_t>{64, 65536, 0, 1000, 0, 0, 1, 0}));
    EXPECT_EQ(sim.property(kFocusMode), 0x8001) << "the range is read in manual focus, then AF-S is put back";
}

TEST_P(SessionCapabilityTest, TheFocusSizeCapabilityIsTheCamerasSmallestAndLargestArea)
{
    UsbCamera(GetParam());
    CKVCamera& camera = OpenConnected();
    DevicePropDesc record;
    ASSERT_TRUE(camera.GetFocusSizeCapability(&record));
    // x, y and the focus size of the smallest area, then of the largest; the fourth value of each group is room.
    EXPECT_EQ(std::vector<std::int64_t>(record.m_range, record.m_range + 8),
              (std::vector<std::int64_t>{-12, -8, 1, 0, 12, 8, 6, 0}));
}

TEST_P(SessionCapabilityTest, AFModesAndLensZoomOperationsAreTheCamerasListsOnTheBodyThatListsThem)
{
    camsim::Simulator& sim = UsbCamera(GetParam());
    CKVCamera& camera = OpenConnected();
    if (!camera.IsExtendedPropertyModel()) {
        EXPECT_FALSE(Desc(camera, "AFMode"));
        EXPECT_FALSE(Desc(camera, "CapLensZoomOperation"));
        return;
    }
    // The AF modes of a body that lists its capabilities (multi-point AF is the older bodies').
    ASSERT_TRUE(sim.setPropertyValues(kAfMode, {0x8001, 0x8002, 0x8003}));
    auto afModes = Desc(camera, "AFMode");
    ASSERT_TRUE(afModes);
    EXPECT_EQ(afModes->m_vecValues, (std::vector<long>{0x8001, 0x8002, 0x8003}));
    EXPECT_EQ(afModes->m_vecKeys, (std::vector<std::string>{"KVCamera_AFMode_SINGLE", "KVCamera_AFMode_ZONE",
                                                            "KVCamera_AFMode_WIDETRACKING"}));
    ASSERT_TRUE(sim.setPropertyValues(kAfMode, {0x8003, 0x8001}));
    afModes = Desc(camera, "AFMode");
    ASSERT_TRUE(afModes);
    EXPECT_EQ(afModes->m_vecKeys, (std::vector<std::string>{"KVCamera_AFMode_SINGLE", "KVCamera_AFMode_WIDETRACKING"}));

    auto operations = Desc(camera, "CapLensZoomOperation");
    ASSERT_TRUE(operations);
    EXPECT_EQ(operations->m_vecValues, (std::vector<long>{1, 2}));
    // A lens without a power zoom offers no operation: no description.
    ASSERT_TRUE(sim.setPropertyText(0xD1B8, "0,0"));
    EXPECT_FALSE(Desc(camera, "CapLensZoomOperation"));
}

INSTANTIATE_TEST_SUITE_P(Bodies, SessionCapabilityTest, ::testing::Values("Q-M5", "VLM 40A"),
                         [](const auto& info) { return std::string(info.param[0] == 'Q' ? "QSeries" : "VLM"); });

}  // namespace
