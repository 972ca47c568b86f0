// The live-view hub's side of focus bracketing and its shutdown, with the hub, its switch panel and the bracketing
// panel made by the panel host over the real stack and camsim: a pick outside the single-point grid gives the pick
// back, the focus-area question follows the focus mode, and the shutdown gives back the switch panel's reference.
#include <chrono>

#include "CameraControllerFixture.h"
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/sequences/KVTCtrlSequentialShooting.h"

namespace panelstest {
namespace {

class BracketPick : public CameraControllerFixture {
protected:
    void Make(const std::string& model = "Q-M3")
    {
        m_camera = &Connected(model);
        Host({PanelEntry{"liveview", [] { return PanelRef::Adopt(new KVTCtrlLiveview()); }, 0, 0},
              PanelEntry{"liveview-switch", [] { return PanelRef::Adopt(new KVTCtrlLiveViewSwitchAndZoom()); }, 0, 0,
                         false},
              Entry("sequential-shooting", [] { return new KVTCtrlSequentialShooting(); })});
        m_hub = dynamic_cast<KVTCtrlLiveview*>(m_host->FindPanel(PANEL_ID_LIVEVIEW));
        m_switch = dynamic_cast<KVTCtrlLiveViewSwitchAndZoom*>(m_host->FindPanel(PANEL_ID_LIVEVIEW_SWITCH_AND_ZOOM));
        m_panel = dynamic_cast<KVTCtrlSequentialShooting*>(m_host->FindPanel(PANEL_ID_SEQUENTIAL_SHOOTING));
        ASSERT_TRUE(m_hub && m_switch && m_panel);
        m_host->ShowPanel(PANEL_ID_SEQUENTIAL_SHOOTING, true);
        Session().AddNotifyListener(reinterpret_cast<std::uint64_t>(this), &RecordRaised, this);
        m_listening = true;
    }
    // The session's cached focus mode once it is the camera's.
    void FocusMode(std::int64_t mode)
    {
        ASSERT_TRUE(m_camera->setProperty(camsim::prop::FocusMode, mode));
        ASSERT_TRUE(waitUntil([&] {
            DevicePropValueMap props;
            props["FocusMode"].SetEmptyAlloc();
            Session().GetDeviceProps(props, true);
            return props["FocusMode"].m_lResult == 0 && props["FocusMode"].GetLong() == mode;
        }));
    }
    long References(KVTBase* panel)
    {
        const long count = panel->AddRef() - 1;
        panel->Release();
        return count;
    }

    KVTCtrlLiveview* m_hub = nullptr;
    KVTCtrlLiveViewSwitchAndZoom* m_switch = nullptr;
    KVTCtrlSequentialShooting* m_panel = nullptr;
};

TEST_F(BracketPick, APointOutsideTheSinglePointGridGivesThePickBackAfterAWait)
{
    Make();
    ASSERT_EQ(m_hub->GetSequentialShootingPanel(), m_panel);
    m_panel->SetPickingStartPos(true);
    ClearRecords();
    const auto asked = std::chrono::steady_clock::now();
    const FocusAreaRecord outside{{99, 0, 1}};
    EXPECT_EQ(m_hub->PickFocusBracketPosition(&outside), 0) << "live view restarted";
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(300));
    EXPECT_TRUE(m_panel->IsPickingStartPos()) << "the user may pick again";
    EXPECT_FALSE(m_panel->IsPickingEndPos());
    const std::vector<Raised> raised = RaisedCodes();
    EXPECT_NE(std::find_if(raised.begin(), raised.end(), [](const Raised& r) { return r.code == 105; }), raised.end());
    EXPECT_TRUE(waitUntil([&] { return CameraValue(camsim::prop::LiveViewState) == 1; }));
    EXPECT_TRUE(Writes(camsim::prop::FocusArea).empty()) << "nothing written for the refused point";
}

// A bracketing pick's beginning on a seamless body whose bridge knows it is seamless: the live view the bracketing
// panel started for the pick is stopped at the camera; one that ran before only has the bridge's flags stopped,
// and the camera keeps it.
TEST_F(BracketPick, ItsBeginningStopsTheLiveViewThePanelStartedForItAtTheCamera)
{
    Make("Q-V2");
    Session().m_pRavel->SetLiveviewSeamlessSupport(true);
    for (const bool startedForPick : {true, false}) {
        SCOPED_TRACE(startedForPick);
        ASSERT_EQ(m_switch->StartLiveView(), 0);
        ASSERT_NE(CameraValue(camsim::prop::LiveViewState), 0);
        m_panel->SetLiveViewStartedForPick(startedForPick);
        ASSERT_TRUE(m_hub->BeginFocusPick(3, 3));
        EXPECT_EQ(CameraValue(camsim::prop::LiveViewState) != 0, !startedForPick);
        EXPECT_FALSE(Session().m_pRavel->IsAppStartLiveView());
        m_panel->SetLiveViewStartedForPick(false);
        m_hub->EndFocusPick(0, true);
        ASSERT_EQ(m_switch->StopLiveView(), 0);
    }
}

// From zone AF on the small grid to single point on the large one, the camera given its current values once more
// first; a grid the session has not read is not written.
TEST_F(BracketPick, TheSwitchToSinglePointOnTheLargeGridWritesOnlyWhatTheSessionRead)
{
    Make("Q-M4");
    const long small = Session().GetNumberFocusPointSmall(), large = Session().GetNumberFocusPointLarge();
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::NumberFocusPoint, small));
    ASSERT_TRUE(m_camera->setProperty(camsim::prop::AFMode, 0x8002));
    Session().m_afNumberFocusPoint = small;
    Session().m_afMode = 0x8002;
    m_camera->clearHistory();
    m_hub->SwitchToSinglePointLargeGrid(false);
    std::vector<std::string> writes;
    for (const camsim::HistoryEntry& e : Writes(camsim::prop::NumberFocusPoint))
        writes.push_back("grid " + e.value);
    for (const camsim::HistoryEntry& e : Writes(camsim::prop::AFMode))
        writes.push_back("af " + e.value);
    EXPECT_EQ(writes, (std::vector<std::string>{"grid " + std::to_string(small), "grid " + std::to_string(large),
                                                "af " + std::to_string(0x8002), "af " + std::to_string(0x8001)}));
    EXPECT_EQ(CameraValue(camsim::prop::NumberFocusPoint), large);
    EXPECT_EQ(CameraValue(camsim::prop::AFMode), 0x8001);

    Session().m_afNumberFocusPoint = 0;
    m_camera->clearHistory();
    m_hub->SwitchToSinglePointLargeGrid(false);
    EXPECT_TRUE(Writes(camsim::prop::NumberFocusPoint).empty()) << m_camera->command("history");
}

TEST_F(BracketPick, AFocusAreaChangeIsNeededOutsideSingleFocus)
{
    Make();
    const FocusAreaRecord other{{2, 1, 3}};
    FocusMode(0x8002);
    EXPECT_TRUE(m_hub->IsFocusAreaChangeNeeded(&other)) << "AF-C";
    FocusMode(1);
    Session().m_afNumberFocusPoint = Session().GetNumberFocusPointLarge();
    EXPECT_FALSE(m_hub->IsFocusAreaChangeNeeded(&other)) << "manual focus on the large grid";
    Session().m_afNumberFocusPoint = Session().GetNumberFocusPointLarge() + 1;
    Session().m_afFocusArea = other;
    EXPECT_FALSE(m_hub->IsFocusAreaChangeNeeded(&other)) << "the same area";
    Session().m_afFocusArea = FocusAreaRecord{{0, 0, 3}};
    EXPECT_TRUE(m_hub->IsFocusAreaChangeNeeded(&other));
}

TEST_F(BracketPick, TheShutdownStopsLiveViewAndGivesBackTheSwitchPanelsReference)
{
    Make();
    ASSERT_EQ(m_switch->StartLiveView(), 0);
    ASSERT_TRUE(waitUntil([&] { return CameraValue(camsim::prop::LiveViewState) == 1; }));
    ASSERT_EQ(m_hub->GetSwitchAndZoomPanel(), m_switch);
    const long before = References(m_switch);
    m_hub->ShutdownLiveView(true);
    EXPECT_EQ(m_hub->GetSwitchAndZoomPanel(), nullptr);
    EXPECT_EQ(References(m_switch), before - 1);
    EXPECT_EQ(CameraValue(camsim::prop::LiveViewState), 0);
    EXPECT_FALSE(Session().m_pRavel->IsAppStartLiveView());
}

}  // namespace
}  // namespace panelstest
