// Focusing and shooting at a picked point on camsim through the application's controller, hub and focus panel:
// the release codes the camera sees, the picture that lands, and nothing released for a point off the grid.
#include "CameraControllerFixture.h"
#include "camsim/VendorCodes.h"
#include "panels/KVTCtrlAFArea.h"
#include "panels/KVTCtrlFocusSetting.h"
#include "panels/KVTCtrlLiveview.h"

using namespace panelstest;

namespace {

class FocusPick : public CameraControllerFixture {
protected:
    KVTCtrlCamera& Panels(const std::string& model)
    {
        KVTCtrlCamera& controller = Controller(model, {"LiveViewImageSize"});
        m_hub = BasicPanelRef<KVTCtrlLiveview>::Adopt(new KVTCtrlLiveview());
        m_focus = BasicPanelRef<KVTCtrlFocusSetting>::Adopt(new KVTCtrlFocusSetting());
        // The session follows the focus panel's properties too, as a host showing it has it.
        m_focus->SetShowCtrl(true);
        PropKeyList watched;
        controller.CollectMonitorProperties(watched);
        m_focus->CollectMonitorProperties(watched);
        Session().SetMonitorProperties(watched);
        std::vector<std::uint8_t> block(kCameraConditionBlockSize);
        Session().ReadCameraCondition(block.data(), false, false);
        m_focus->OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        m_camera->clearHistory();
        return controller;
    }
    void TearDown() override
    {
        m_focus.reset();
        m_hub.reset();
        CameraControllerFixture::TearDown();
    }
    BasicPanelRef<KVTCtrlLiveview> m_hub;
    BasicPanelRef<KVTCtrlFocusSetting> m_focus;
};

}  // namespace

TEST_F(FocusPick, ShootingAtAPointReleasesWithTheLockStateAndThePictureLands)
{
    KVTCtrlCamera& controller = Panels("Q-M4");
    // What the camera sees of the session's own releases in each mode.
    long status = 0;
    ASSERT_EQ(Session().Shoot(0x104, &status, false, false, 0), 0);
    const std::vector<std::uint32_t> plain = Releases();
    m_camera->clearHistory();
    ASSERT_EQ(Session().Shoot(0x304, &status, false, false, 0), 0);
    const std::vector<std::uint32_t> locked = Releases();
    ASSERT_NE(plain, locked);
    ASSERT_EQ(WaitForFiles(2, destination()).size(), 2u);

    m_camera->clearHistory();
    const FocusAreaRecord centre{{0, 0, 1}};
    ASSERT_TRUE(m_hub->ShootAtArea(&centre));
    EXPECT_EQ(Releases(), plain);
    EXPECT_EQ(WaitForFiles(3, destination()).size(), 3u) << "the picture landed";

    controller.ToggleAFLock();
    ASSERT_TRUE(controller.IsAFLocked());
    std::vector<std::uint8_t> block(kCameraConditionBlockSize);
    Session().ReadCameraCondition(block.data(), false, false);
    m_camera->clearHistory();
    ASSERT_TRUE(m_hub->ShootAtArea(&centre));
    EXPECT_EQ(Releases(), locked) << "under the AF lock";

    // A point the grid does not hold releases nothing.
    m_camera->clearHistory();
    const FocusAreaRecord outside{{400, 0, 1}};
    EXPECT_FALSE(m_hub->ShootAtArea(&outside));
    EXPECT_TRUE(Releases().empty());
}

TEST_F(FocusPick, FocusingAtAPointReleasesTheFocusPairOfTheFocusMode)
{
    Panels("Q-M4");
    const FocusAreaRecord centre{{0, 0, 1}};
    m_hub->FocusAtArea(&centre);
    const std::vector<std::uint32_t> released = Releases();

    ASSERT_FALSE(released.empty());
    EXPECT_EQ(released.front(), 0x9300u) << "single AF";

    m_camera->clearHistory();
    const FocusAreaRecord outside{{400, 0, 1}};
    EXPECT_FALSE(m_hub->FocusAtArea(&outside));
    EXPECT_TRUE(Releases().empty());
}
