// The panel host over the tether service: every session code reaches the panels on the main thread, in order,
// whichever thread raised it; the watched list; settings and releases at the end.
#include <atomic>
#include <thread>
#include <utility>

#include "PanelFixture.h"
#include "host/Dispatch.h"
#include "panels/framework/ControlSettingArchive.h"

namespace panelstest {
namespace {

// The codes the session raised, with whether each came on the main thread.
struct RaisedCodes {
    static long record(RSDK_HANDLE, long code, void* context)
    {
        auto* self = static_cast<RaisedCodes*>(context);
        std::lock_guard<std::mutex> hold(self->lock);
        self->codes.push_back({code, host::isMainThread()});
        return 0;
    }
    std::vector<std::pair<long, bool>> all()
    {
        std::lock_guard<std::mutex> hold(lock);
        return codes;
    }
    bool has(long code)
    {
        const auto seen = all();
        return std::any_of(seen.begin(), seen.end(), [code](const auto& c) { return c.first == code; });
    }
    std::mutex lock;
    std::vector<std::pair<long, bool>> codes;
};

std::vector<std::string> watchedNames(CKVCamera& camera)
{
    std::vector<std::string> names;
    for (const PropKeyRecord& record : CKVCameraTestAccess::watched(camera))
        names.push_back(record.name);
    return names;
}

class HostTest : public PanelFixture {
protected:
    // The service without a camera: nothing raises codes but the test.
    void StartWithoutCamera()
    {
        WriteSettings();
        StartService();
        ASSERT_TRUE(Session().m_bInitialized);
    }
    // Raises the codes on a thread of its own, as the session's threads do, and waits for it.
    void RaiseElsewhere(const std::vector<long>& codes)
    {
        std::thread([&] {
            for (long code : codes)
                Session().SendCallbackMessage(code);
        }).join();
    }
};

TEST_F(HostTest, CodesFromTheSessionsThreadsReachThePanelsOnTheMainThreadInOrder)
{
    camsim::Simulator& camera = Connected();
    RaisedCodes raised;
    Session().AddNotifyListener(reinterpret_cast<std::uint64_t>(&raised), &RaisedCodes::record, &raised);
    auto* panel = new RecordingPanel(300, &m_log);
    Host({Entry("recording", [panel] { return panel; })});

    camera.unplug();  // 7 on the bridge's session thread
    ASSERT_TRUE(waitUntil([&] { return raised.has(NOTIFY_DISCONNECTED); }));
    camera.plug();  // 100 there too
    ASSERT_TRUE(waitUntil([&] { return raised.has(NOTIFY_CONNECTED); }, 30));
    ASSERT_TRUE(waitUntil([&] { return raised.has(NOTIFY_CAMERA_SETTINGS_CHANGED); }));  // the camera-event thread
    camera.liveView();  // 3 on the image-reading thread
    ASSERT_TRUE(waitUntil([&] { return raised.has(NOTIFY_LIVEVIEW_FRAME); }));
    camera.shoot(camsim::ImageKind::Jpeg);  // 102 there as well, once the picture is saved
    ASSERT_TRUE(waitUntil([&] { return raised.has(NOTIFY_IMAGE_CAPTURED); }));
    ASSERT_TRUE(waitUntil([&] { return panel->ImageSize() > 0; }));
    Pump(0.3);
    Session().RemoveNotifyListener(reinterpret_cast<std::uint64_t>(&raised));

    std::vector<long> offMain;
    for (const auto& [code, onMain] : raised.all()) {
        if (!onMain)
            offMain.push_back(code);
    }
    for (long code : std::vector<long>{NOTIFY_DISCONNECTED, NOTIFY_CONNECTED, NOTIFY_CAMERA_SETTINGS_CHANGED,
                                       NOTIFY_LIVEVIEW_FRAME, NOTIFY_IMAGE_CAPTURED})
        EXPECT_NE(std::find(offMain.begin(), offMain.end(), code), offMain.end())
            << code << " came from another thread";
    // The panel saw what was raised, in the same order, on the main thread; only repeated frames may be missing.
    std::vector<long> seen;
    for (const PanelLog::Event& e : m_log.events()) {
        if (e.id == 300 && e.what == "notify") {
            EXPECT_TRUE(e.onMain) << e.code;
            seen.push_back(static_cast<long>(e.code));
        }
    }
    std::size_t next = 0;
    for (long code : offMain) {
        if (next < seen.size() && seen[next] == code)
            ++next;
        else
            EXPECT_EQ(code, NOTIFY_LIVEVIEW_FRAME) << "only a frame may be skipped";
    }
    EXPECT_EQ(next, seen.size());
    // The announced image was still there when its code reached the panel.
    EXPECT_EQ(panel->ImageStart(), (std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE1}));
}

TEST_F(HostTest, ACodeRaisedOnTheMainThreadReachesThePanelsAtOnceAndFramesWaitingAreCoalesced)
{
    StartWithoutCamera();
    auto* panel = new RecordingPanel(300, &m_log);
    PanelHost& host = Host({
        Entry("operation", [] { return new KVTContainerCameraOperation(); }),
        Entry(
            "recording", [panel] { return panel; }, PANEL_ID_CONTAINER_CAMERA_OPERATION),
    });
    (void)host;
    Session().SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    EXPECT_TRUE(panel->IsDisabled()) << "delivered before the raise returned";
    Session().SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    EXPECT_FALSE(panel->IsDisabled());

    // While the main thread is busy, frames that wait are one frame; the codes around them keep their order.
    m_log.clear();
    RaiseElsewhere({3, 3, 3, 101, 3, 3, 105, 3});
    EXPECT_TRUE(m_log.events().empty()) << "nothing reaches a panel off the main thread";
    Pump();
    EXPECT_EQ(m_log.notified(300), (std::vector<std::uint64_t>{3, 101}));
    EXPECT_TRUE(panel->IsDisabled());
    RaiseElsewhere({3});
    Pump();
    EXPECT_EQ(m_log.notified(300), (std::vector<std::uint64_t>{3, 101, 3}));
}

TEST_F(HostTest, WhatAPanelThrowsStopsAtTheHost)
{
    StartWithoutCamera();
    auto* notLong = new RecordingPanel(300, &m_log);
    notLong->throwOn = NOTIFY_CAMERA_SETTINGS_CHANGED;
    auto* outOfRange = new RecordingPanel(301, &m_log);
    outOfRange->throwOutOfRange = NOTIFY_CAMERA_SETTINGS_CHANGED;
    auto* calm = new RecordingPanel(302, &m_log);
    Host({Entry("a", [notLong] { return notLong; }), Entry("b", [outOfRange] { return outOfRange; }),
          Entry("c", [calm] { return calm; })});
    Session().SendCallbackMessage(NOTIFY_CAMERA_SETTINGS_CHANGED);
    RaiseElsewhere({NOTIFY_CAMERA_SETTINGS_CHANGED});
    Pump();
    EXPECT_EQ(m_log.notified(302), (std::vector<std::uint64_t>{101, 101}));
}

// A panel that waits on the main thread (for a lock, turning the main loop meanwhile) is not entered again by a code
// raised in the meantime: the code reaches every panel once the first one has gone round.
TEST_F(HostTest, ACodeRaisedWhileAPanelWaitsOnTheMainThreadComesAfterTheCodeItTakes)
{
    StartWithoutCamera();
    auto* first = new RecordingPanel(300, &m_log);
    bool waited = false;
    first->duringNotify = [&] {
        if (std::exchange(waited, true))
            return;
        RaiseElsewhere({NOTIFY_CAMERA_SETTINGS_CHANGED});
        Session().SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
        host::RunLoop::main().runFor(0.1);
    };
    Host({Entry("first", [first] { return first; }),
          Entry("second", [this] { return new RecordingPanel(301, &m_log); })});
    Session().SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    Pump();
    const std::vector<std::uint64_t> inOrder{NOTIFY_CONTROLS_DISABLE, NOTIFY_CAMERA_SETTINGS_CHANGED,
                                             NOTIFY_CONTROLS_ENABLE};
    EXPECT_EQ(m_log.notified(300), inOrder);
    EXPECT_EQ(m_log.notified(301), inOrder);
}

// A panel that waits for a lock on the main thread keeps the main loop turning; a block run there (the panel host
// tool's quit) may end the host in the middle of a code: the code goes no further, and nothing touches the host.
TEST_F(HostTest, AHostEndedWhileAPanelTakesACodeGoesNoFurther)
{
    StartWithoutCamera();
    auto* first = new RecordingPanel(300, &m_log);
    first->duringNotify = [this] {
        host::dispatch::async(host::dispatch::mainQueue(), [this] { m_host.reset(); });
        host::RunLoop::main().runFor(0.0);
    };
    Host({Entry("first", [first] { return first; }),
          Entry("second", [this] { return new RecordingPanel(301, &m_log); })});
    Session().SendCallbackMessage(NOTIFY_CAMERA_SETTINGS_CHANGED);
    EXPECT_EQ(m_host, nullptr);
    EXPECT_EQ(m_log.notified(300), (std::vector<std::uint64_t>{NOTIFY_CAMERA_SETTINGS_CHANGED}));
    EXPECT_TRUE(m_log.notified(301).empty()) << "the second panel was released before its turn";
    EXPECT_EQ(m_log.idsOf("destroyed"), (std::vector<std::uint32_t>{301, 300}));
}

TEST_F(HostTest, AHostEndedWhileAContainerChecksItsChildrenGoesNoFurther)
{
    StartWithoutCamera();
    bool armed = false, secondChecked = false;
    auto* first = new RecordingPanel(301, &m_log);
    first->duringCheck = [&] {
        if (!armed)
            return;
        host::dispatch::async(host::dispatch::mainQueue(), [this] { m_host.reset(); });
        host::RunLoop::main().runFor(0.0);
    };
    auto* second = new RecordingPanel(302, &m_log);
    second->duringCheck = [&] { secondChecked = armed; };
    Host({Entry("source", [] { return new KVTContainerDataSource(); }),
          Entry(
              "first", [first] { return first; }, PANEL_ID_CONTAINER_DATA_SOURCE),
          Entry("details", [second] {
              auto* details = new KVTContainerDetailSettings();
              details->AddChild(second, 0, false);
              return details;
          })});
    armed = true;
    // A connection makes the host rebuild each container's list of active children.
    Session().SendCallbackMessage(NOTIFY_CONNECTED);
    EXPECT_EQ(m_host, nullptr);
    EXPECT_FALSE(secondChecked) << "the second container was released before its turn";
}

TEST_F(HostTest, TheWatchedListIsTheStatusMenusPropertiesFollowedByThoseOfTheShownPanels)
{
    StartWithoutCamera();
    auto* shown = new RecordingPanel(300, &m_log);
    shown->displayed = {"WBMode", "Aperture"};
    shown->SetShowCtrl(true);
    auto* hidden = new RecordingPanel(301, &m_log);
    hidden->displayed = {"MeteringMode"};
    PanelHost& host = Host(
        {
            Entry("operation", [] { return new KVTContainerCameraOperation(); }),
            Entry(
                "shown", [shown] { return shown; }, PANEL_ID_CONTAINER_CAMERA_OPERATION),
            Entry("hidden", [hidden] { return hidden; }),
        },
        {"ShutterSpeed", "Aperture"});
    // The session adds "CropMode" of its own for a camera of a known model.
    using Names = std::vector<std::string>;
    EXPECT_EQ(watchedNames(Session()), (Names{"ShutterSpeed", "Aperture", "WBMode", "CropMode"}));
    EXPECT_TRUE(host.ShowPanel(301, true));
    EXPECT_EQ(watchedNames(Session()), (Names{"ShutterSpeed", "Aperture", "WBMode", "MeteringMode", "CropMode"}));
    EXPECT_TRUE(host.ShowPanel(300, false));
    EXPECT_EQ(watchedNames(Session()), (Names{"ShutterSpeed", "Aperture", "MeteringMode", "CropMode"}));
    EXPECT_FALSE(host.ShowPanel(999, true));
    host.Finish();
    EXPECT_EQ(watchedNames(Session()), (Names{"ShutterSpeed", "Aperture", "CropMode"}));
}

TEST_F(HostTest, FinishSavesAndReleasesEveryPanelLastFirstAndDropsWhatIsStillOnItsWay)
{
    StartWithoutCamera();
    PanelHost& host = Host({
        Entry("operation", [] { return new KVTContainerCameraOperation(); }),
        Entry(
            "child", [this] { return new RecordingPanel(300, &m_log); }, PANEL_ID_CONTAINER_CAMERA_OPERATION),
        Entry("first", [this] { return new RecordingPanel(301, &m_log); }),
        Entry("second", [this] { return new RecordingPanel(302, &m_log); }),
    });
    auto* image = new CCameraData();
    Session().m_pAnnouncedImage = image;
    RaiseElsewhere({NOTIFY_IMAGE_CAPTURED, NOTIFY_CAMERA_SETTINGS_CHANGED});
    Session().m_pAnnouncedImage = nullptr;
    EXPECT_EQ(image->AddRef(), 3) << "the code on its way holds the image";
    image->Release();

    host.Finish();
    EXPECT_EQ(m_log.idsOf("save"), (std::vector<std::uint32_t>{302, 301, 300}));
    EXPECT_EQ(m_log.idsOf("destroyed"), (std::vector<std::uint32_t>{302, 301, 300}));
    EXPECT_TRUE(host.Panels().empty());
    EXPECT_EQ(image->AddRef(), 2) << "the dropped code gave the image back";
    image->Release();
    image->Release();
    Pump();
    EXPECT_TRUE(m_log.notified(300).empty());
    const std::string file = Bytes(SettingsFile());
    for (const char* key : {"<key>515</key>", "<key>300</key>", "<key>301</key>", "<key>302</key>"})
        EXPECT_NE(file.find(key), std::string::npos) << key;
}

// Connections, disconnections and a flood of settings changes from other threads while the main thread drives
// the panels: everything reaches them on the main thread (the thread sanitizer checks the rest).
TEST_F(HostTest, AConnectionStormWhileTheMainThreadDrivesThePanelsStaysOnTheMainThread)
{
    camsim::Simulator& camera = Connected();
    auto* panel = new RecordingPanel(300, &m_log);
    panel->displayed = {"WBMode"};
    auto* child = new RecordingPanel(301, &m_log);
    PanelHost& host = Host({
        Entry("recording", [panel] { return panel; }),
        Entry("source", [] { return new KVTContainerDataSource(); }),
        Entry(
            "child", [child] { return child; }, PANEL_ID_CONTAINER_DATA_SOURCE),
    });
    auto* source = static_cast<KVTContainerDataSource*>(host.FindPanel(PANEL_ID_CONTAINER_DATA_SOURCE));
    std::atomic<bool> stop{false};
    // Far more often than the camera-event thread's quarter second, yet slower than the main thread's refills.
    std::thread settings([&] {
        while (!stop) {
            Session().SendCallbackMessage(NOTIFY_CAMERA_SETTINGS_CHANGED);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::thread cable([&] {
        for (int round = 0; round < 2 && !stop; ++round) {
            camera.unplug();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            camera.plug();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool show = false;
    while (std::chrono::steady_clock::now() < until) {
        Pump(0.01);
        host.ShowPanel(300, show = !show);
        source->UpdateActiveChildren();
        panel->GetPropValue("WBMode");
    }
    stop = true;
    settings.join();
    cable.join();
    ASSERT_TRUE(waitUntil([&] { return Session().IsCameraConnect(); }, 30));
    Pump(0.3);
    const std::vector<PanelLog::Event> events = m_log.events();
    EXPECT_GT(m_log.notified(300).size(), 10u);
    for (const PanelLog::Event& e : events)
        EXPECT_TRUE(e.onMain) << e.id << " " << e.what << " " << e.code;
}

}  // namespace
}  // namespace panelstest
