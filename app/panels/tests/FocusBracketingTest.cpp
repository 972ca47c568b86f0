// Focus bracketing on the real stack against camsim: switching it on with a zoomed live view gives every body its
// zoom back, and a switch or a connection code while a run goes does not reach the run.
#include "SequencePanelsFixture.h"
#include "camsim/ImageFactory.h"
#include "camsim/VendorCodes.h"
#include "camsim/testing/Bodies.h"

namespace panelstest {
namespace {

class FocusBracketing : public SequencePanelsFixture {
protected:
    KVTCtrlLiveview& Hub() { return *static_cast<KVTCtrlLiveview*>(m_host->FindPanel(PANEL_ID_LIVEVIEW)); }
    // The focus positions the pictures camsim made record, in shot order.
    std::vector<long> FocusPositions()
    {
        std::vector<long> positions;
        for (const auto& [name, bytes] : tethertest::landedFiles(shots()))
            positions.push_back(static_cast<long>(testsupport::makerNoteValue(bytes, camsim::kMakerTagFocusPosition)));
        return positions;
    }
};

class FocusBracketingOnAZoomedLiveView : public FocusBracketing, public testing::WithParamInterface<std::string> {};

TEST_P(FocusBracketingOnAZoomedLiveView, LeavesTheCameraAtItsZoomWithLiveViewRunning)
{
    KVTCtrlSequentialShooting& panel = SequencePanels(GetParam());
    // A body that takes no temporary PC priority gives its focus range in PC priority only.
    if (!Session().IsTempPCPriorityModeSupport()) {
        ASSERT_EQ(Session().SetAppCameraPriorityMode(2, 500, 0, 0), 0);
    }
    ASSERT_TRUE(waitUntil([&] { return Hub().GetImageSizeCode() != -1; }));
    ASSERT_EQ(Hub().StartLiveView(0), 0);
    Hub().SetZoom(250, false, false, true, 0);
    ASSERT_EQ(Hub().GetZoom(), 250);
    const std::int64_t zoom = CameraValue(camsim::prop::ThroughImageZoom);
    ASSERT_GT(zoom, 1);

    panel.SetFocusBKTOn(true, true);
    EXPECT_TRUE(panel.IsFocusBKTOn()) << "the camera gave its focus range";
    EXPECT_EQ(CameraValue(camsim::prop::ThroughImageZoom), zoom);
    // The hub may meet the camera's moment at zoom 1 in a settings change; it ends where the camera is.
    EXPECT_TRUE(waitUntil([&] {
        Pump(0.05);
        return Hub().GetZoom() == 250 && CameraValue(camsim::prop::ThroughImageZoom) == zoom &&
               CameraValue(camsim::prop::LiveViewState) == 1;
    }));
    EXPECT_TRUE(Hub().IsLiveViewRunning());
}

// Seamless and not, with temporary PC priority and without: every body with focus bracketing (the Q-M1 has none,
// and neither have the bodies without a model profile).
INSTANTIATE_TEST_SUITE_P(Bodies, FocusBracketingOnAZoomedLiveView,
                         testing::ValuesIn(camsim::testing::bodiesExcept({"Q-M1", "Q70C", "VLM90 II"})),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return camsim::testing::bodyTestName(info.param);
                         });

TEST_F(FocusBracketing, ASwitchAndAConnectionCodeDuringARunLeaveItsPositionsAndPicturesAlone)
{
    KVTCtrlSequentialShooting& panel = SequencePanels("Q-M4", [](camsim::Simulator& camera) {
        EXPECT_TRUE(camera.setProperty(camsim::prop::ExposureProgram, 1));
        EXPECT_TRUE(camera.setProperty(camsim::prop::FocusMode, kManualFocus));
    });
    panel.SetFocusBKTOn(true, true);
    ASSERT_TRUE(panel.IsFocusBKTOn());
    // Start and end in the middle of the range: one step either side, two shots.
    ASSERT_EQ(panel.GetFocusBKTShotCount(), 2);
    panel.SetExposureBKTShootOrder(1);
    panel.SetExposureBKTShootStep(2);
    panel.SetExposureBKTShootCnt(3);
    panel.SetExposureBKTOn(true);
    // The first release is answered late: the run is still at its first picture when the switch and the code come.
    m_camera->stallNext(ptp::op::InitiateCapture, 1500);
    ASSERT_EQ(m_controller->BulbShoot(), 0);
    ASSERT_TRUE(waitUntil([&] { return panel.IsRunning(); }));
    panel.SetFocusBKTOn(false, true);
    EXPECT_TRUE(panel.IsFocusBKTOn()) << "refused while the run goes";
    panel.OnNotify(NOTIFY_CONNECTED, 0);
    ASSERT_TRUE(WaitForRunEnd());

    EXPECT_EQ(panel.GetShotsPlanned(), 6);
    EXPECT_EQ(panel.GetShotsTaken(), 6);
    const std::vector<long> positions = FocusPositions();
    ASSERT_EQ(positions.size(), 6u);
    EXPECT_NE(positions[0], positions[1]);
    for (std::size_t i = 2; i < positions.size(); ++i)
        EXPECT_EQ(positions[i], positions[i % 2]) << "every exposure position runs the same focus series";
    EXPECT_FALSE(panel.IsFocusBKTOn()) << "the connection code's reset holds after the run";
}

}  // namespace
}  // namespace panelstest
