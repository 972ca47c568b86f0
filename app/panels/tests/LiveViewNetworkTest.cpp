// Live view over PTP/IP through the panels as a host drives them, on a body that hands its frames through the
// live-view data export (Q-V2) and on one that lists them as objects (Q-M3), with the image poll running on every
// pass: the frames the hub passes never step back, a body whose frames go through the export lists none of them as
// objects, and a body that lists them keeps only the newest.
#include <algorithm>

#include "../../../tools/panelhost/FrameNumber.h"
#include "PanelFixture.h"
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "testsupport/ScopedEnv.h"

using namespace panelstest;

namespace {

struct Body {
    const char* model;
    bool dataExport;  // the body hands its frames through operation 0x9018
    double fps;
};

void PrintTo(const Body& body, std::ostream* out) { *out << body.model; }

class NetworkLiveView : public PanelFixture, public testing::WithParamInterface<Body> {
protected:
    // The body over PTP/IP found by its address, the image poll on every pass of the image-reading thread and the
    // passes 30 ms apart while live view runs.
    camsim::Simulator& Connect(const Body& body)
    {
        std::string address;
        camsim::Simulator& camera = NetworkCamera(body.model, &address);
        WriteSettings({{"ConnectType", std::int64_t(0x20)},
                       {"WiFiDetectionMethod", std::int64_t(1)},
                       {"CameraIPAddress", address},
                       {"IntervalNewImagesForGetLiveviewData", std::int64_t(0)},
                       {"IntervalWifiReadImageForLiveviewL", std::int64_t(30)},
                       {"IntervalWifiReadImageForLiveviewM", std::int64_t(30)},
                       {"IntervalWifiReadImageForLiveviewS", std::int64_t(30)}});
        StartService();
        EXPECT_TRUE(WaitConnected());
        EXPECT_TRUE(waitUntil([&] { return Session().IsWifiConnected(); }));
        return camera;
    }

    static std::size_t LiveViewObjects(const camsim::Simulator& camera)
    {
        const std::vector<std::uint32_t> handles = camera.objectHandles();
        return static_cast<std::size_t>(std::count_if(handles.begin(), handles.end(),
                                                      [](std::uint32_t h) { return h & camsim::kLiveViewHandleBit; }));
    }
};

}  // namespace

TEST_P(NetworkLiveView, TheHubNeverPassesAFrameOlderThanTheLastAndTheCameraListsOnlyWhatItsLinkNeeds)
{
    const Body body = GetParam();
    camsim::Simulator& camera = Connect(body);
    camera.setLiveViewFps(body.fps);
    Host({PanelEntry{"liveview", [] { return PanelRef::Adopt(new KVTCtrlLiveview()); }, 0, 0},
          PanelEntry{"liveview-switch", [] { return PanelRef::Adopt(new KVTCtrlLiveViewSwitchAndZoom()); }, 0, 0,
                     false}});
    auto* hub = dynamic_cast<KVTCtrlLiveview*>(m_host->FindPanel(PANEL_ID_LIVEVIEW));
    auto* panel = dynamic_cast<KVTCtrlLiveViewSwitchAndZoom*>(m_host->FindPanel(PANEL_ID_LIVEVIEW_SWITCH_AND_ZOOM));
    ASSERT_TRUE(hub && panel);
    std::vector<std::uint64_t> passed;
    m_host->SetReportSink([&](std::uint32_t id, long code) {
        if (id != PANEL_ID_LIVEVIEW || code != NOTIFY_LIVEVIEW_FRAME)
            return;
        hub->EnterFrameLock();
        const auto number = LiveViewFrameNumber(hub->GetLiveViewImage(),
                                                static_cast<std::size_t>(hub->GetLiveViewImageSize()));
        hub->LeaveFrameLock();
        if (number)
            passed.push_back(*number);
    });
    ASSERT_EQ(panel->StartLiveView(), 0);

    // Until the camera has made 100 more frames (four to seven seconds) and the hub has passed 40, the camera's
    // objects looked at all the while.
    const std::uint64_t until = camera.liveViewCounts().made + 100;
    std::size_t mostObjects = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            mostObjects = std::max(mostObjects, LiveViewObjects(camera));
            return camera.liveViewCounts().made >= until && passed.size() >= 40;
        },
        120))
        << "live view ran: " << passed.size() << " frames passed";
    panel->StopLiveView();

    const auto back = std::adjacent_find(passed.begin(), passed.end(), std::greater<>());
    EXPECT_EQ(back, passed.end()) << "frame " << *back << " was followed by the older frame " << *std::next(back);
    if (body.dataExport)
        EXPECT_EQ(mostObjects, 0u) << "the frames went through the data export";
    else
        EXPECT_EQ(mostObjects, 1u) << "the camera keeps its newest frame only";
}

INSTANTIATE_TEST_SUITE_P(Bodies, NetworkLiveView, testing::Values(Body{"Q-V2", true, 25}, Body{"Q-M3", false, 15}),
                         [](const testing::TestParamInfo<Body>& info) {
                             std::string name = info.param.model;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });
