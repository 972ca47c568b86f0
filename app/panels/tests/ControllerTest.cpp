// The camera-backed panel base and the data-source container over the real stack and camsim: lazily filled caches,
// writes by index, refused writes, and active children that follow the camera's priority mode.
#include <algorithm>
#include <atomic>
#include <thread>

#include "PanelFixture.h"
#include "ptp/Codes.h"

namespace panelstest {
namespace {

constexpr std::uint16_t kWhiteBalanceCode = camsim::prop::WhiteBalance;

long countOf(KVTBase* panel)
{
    const long count = panel->AddRef() - 1;
    panel->Release();
    return count;
}

class Controller : public PanelFixture {
protected:
    // A panel that shows the white balance, hosted alone over a connected camera.
    RecordingPanel& HostedPanel()
    {
        m_camera = &Connected();
        auto* panel = new RecordingPanel(300, &m_log);
        panel->displayed = {"WBMode"};
        panel->SetShowCtrl(true);
        PanelHost& host = Host({Entry("recording", [panel] { return panel; })});
        host.SetReportSink([this](std::uint32_t id, long code) { m_reports.push_back({id, code}); });
        return *panel;
    }
    bool WaitFor(const std::function<bool()>& done) { return waitUntil(done, 15); }

    camsim::Simulator* m_camera = nullptr;
    std::vector<std::pair<std::uint32_t, long>> m_reports;
};

TEST_F(Controller, AnUnreadValueIsMinusOneUntilTheNextSettingsChangeReadsIt)
{
    RecordingPanel& panel = HostedPanel();
    // Codes reach the panel only while the main thread turns, so nothing has refilled the cache yet.
    EXPECT_EQ(panel.GetPropValue("WBMode"), -1);
    EXPECT_EQ(panel.FindPropValue("WBMode"), nullptr);
    EXPECT_EQ(panel.CachedResult("WBMode"), -1) << "the lookup adds the entry the next refill reads";

    ASSERT_TRUE(m_camera->setProperty(kWhiteBalanceCode, 4));
    ASSERT_TRUE(WaitFor([&] { return panel.GetPropValue("WBMode") == 4; }));
    EXPECT_NE(panel.FindPropValue("WBMode"), nullptr);
    const std::vector<std::uint64_t> codes = m_log.notified(300);
    EXPECT_NE(std::find(codes.begin(), codes.end(), NOTIFY_CAMERA_SETTINGS_CHANGED), codes.end());
}

TEST_F(Controller, WritesByIndexWriteTheListedValueAndNothingOutsideTheList)
{
    RecordingPanel& panel = HostedPanel();
    long first = -9, last = -9;
    panel.GetCapRange("WBMode", &first, &last);
    ASSERT_EQ(first, 0);
    ASSERT_GE(last, 2);
    const std::vector<long> values = panel.SupportedValues("WBMode");
    ASSERT_EQ(static_cast<long>(values.size()), last + 1);

    m_camera->clearHistory();
    ASSERT_EQ(panel.SetPropByIndex("WBMode", static_cast<std::uint64_t>(last), 5000), 0);
    const std::vector<camsim::HistoryEntry> written = m_camera->history();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back().property, kWhiteBalanceCode);
    EXPECT_EQ(written.back().value, std::to_string(values.back()));
    EXPECT_EQ(written.back().response, ptp::rc::OK);
    EXPECT_EQ(m_camera->property(kWhiteBalanceCode), values.back());

    // The index is unsigned: the count itself and a negative index are both beyond the list.
    m_camera->clearHistory();
    EXPECT_EQ(panel.SetPropByIndex("WBMode", values.size(), 5000), -1);
    EXPECT_EQ(panel.SetPropByIndex("WBMode", static_cast<std::uint64_t>(-1), 5000), -1);
    EXPECT_TRUE(m_camera->history().empty());

    // The index of the current value once it is read; a value the list lacks gives 0.
    ASSERT_TRUE(WaitFor([&] {
        panel.RefillCaches();
        return panel.GetPropValue("WBMode") == values.back();
    }));
    EXPECT_EQ(panel.GetCapIndex("WBMode"), last);
    panel.UpdatePropValue("WBMode", 0x7777, 0);
    EXPECT_EQ(panel.GetCapIndex("WBMode"), 0);
}

TEST_F(Controller, AWriteTheCameraRefusesRefreshesThePanelWithTheCamerasValue)
{
    RecordingPanel& panel = HostedPanel();
    long last = -1;
    panel.GetCapRange("WBMode", nullptr, &last);
    ASSERT_GT(last, 0);
    const std::int64_t before = *m_camera->property(kWhiteBalanceCode);
    // Once the session holds the camera's values, a refill gives them.
    ASSERT_TRUE(WaitFor([&] {
        panel.RefillCaches();
        return panel.GetPropValue("WBMode") == before;
    }));
    m_camera->failPropertyWrite(kWhiteBalanceCode, ptp::rc::InvalidDevicePropValue, 100);
    panel.UpdatePropValue("WBMode", 0x7777, 0);  // what the panel believes until it hears otherwise
    m_reports.clear();

    EXPECT_EQ(panel.Write("WBMode", static_cast<std::uint64_t>(last)), -1);
    EXPECT_EQ(m_camera->property(kWhiteBalanceCode), before);
    EXPECT_EQ(panel.GetPropValue("WBMode"), before) << "the refill read the camera's actual value";
    const std::pair<std::uint32_t, long> told{300, NOTIFY_CAMERA_SETTINGS_CHANGED};
    EXPECT_NE(std::find(m_reports.begin(), m_reports.end(), told), m_reports.end()) << "the host re-reads";
    const std::vector<camsim::HistoryEntry> history = m_camera->history();
    EXPECT_TRUE(std::any_of(history.begin(), history.end(), [](const camsim::HistoryEntry& e) {
        return e.property == kWhiteBalanceCode && e.response == ptp::rc::InvalidDevicePropValue;
    }));
}

TEST_F(Controller, AWriteByIndexHoldsNoDescriptionLockWhileTheCameraAnswers)
{
    RecordingPanel& panel = HostedPanel();
    long last = -1;
    panel.GetCapRange("WBMode", nullptr, &last);
    ASSERT_GT(last, 0);
    m_camera->clearHistory();
    m_camera->stallNext(ptp::op::SetDevicePropValue, 3000);
    std::thread writer([&] { panel.SetPropByIndex("WBMode", static_cast<std::uint64_t>(last), 10000); });
    // The camera has the first write of it and holds its answer back.
    ASSERT_TRUE(waitUntil([&] { return !m_camera->history().empty(); }, 10));
    // Taken on a thread of its own, so that nothing else waits for the camera meanwhile.
    std::thread([&] { panel.HoldDescriptionLock(); }).join();
    const auto history = m_camera->history();
    const bool whiteBalanceWritten = std::any_of(history.begin(), history.end(), [](const camsim::HistoryEntry& e) {
        return e.kind == camsim::HistoryEntry::Kind::Write && e.property == camsim::prop::WhiteBalance;
    });
    EXPECT_FALSE(whiteBalanceWritten) << "the description lock was held while the write waited for the camera: "
                                      << m_camera->command("history");
    writer.join();
}

TEST_F(Controller, ActiveChildrenFollowThePriorityModeAndAFailingCheckLeavesOnlyThatChildOut)
{
    camsim::Simulator& camera = Connected();
    auto* pcOnly = new RecordingPanel(301, &m_log);
    pcOnly->neededPriorityMode = 2;
    auto* cameraOnly = new RecordingPanel(302, &m_log);
    cameraOnly->neededPriorityMode = 1;
    auto* failing = new RecordingPanel(303, &m_log);
    failing->throwOnCheck = true;
    auto* always = new RecordingPanel(304, &m_log);
    auto* alsoPc = new RecordingPanel(305, &m_log);
    alsoPc->neededPriorityMode = 2;
    PanelHost& host = Host({
        Entry("source", [] { return new KVTContainerDataSource(); }),
        Entry(
            "pc", [pcOnly] { return pcOnly; }, PANEL_ID_CONTAINER_DATA_SOURCE),
        Entry(
            "camera", [cameraOnly] { return cameraOnly; }, PANEL_ID_CONTAINER_DATA_SOURCE),
        Entry(
            "failing", [failing] { return failing; }, PANEL_ID_CONTAINER_DATA_SOURCE),
        Entry(
            "always", [always] { return always; }, PANEL_ID_CONTAINER_DATA_SOURCE),
        Entry(
            "also pc", [alsoPc] { return alsoPc; }, PANEL_ID_CONTAINER_DATA_SOURCE),
    });
    auto* source = static_cast<KVTContainerDataSource*>(host.FindPanel(PANEL_ID_CONTAINER_DATA_SOURCE));
    auto active = [source] {
        std::vector<std::uint32_t> ids;
        source->Lock();
        for (int i = 0; i < source->GetActiveCount(); ++i)
            ids.push_back(source->GetActiveChild(i)->GetCtrlID());
        source->Unlock();
        return ids;
    };
    ASSERT_EQ(Session().GetAppCameraPriorityMode(1, 1), 1);
    EXPECT_EQ(active(), (std::vector<std::uint32_t>{302, 304})) << "built by the host at its start";
    const long counted = countOf(always);
    source->UpdateActiveChildren();
    EXPECT_EQ(active(), (std::vector<std::uint32_t>{302, 304}));
    EXPECT_EQ(countOf(always), counted) << "a rebuild gives back the references it took before";

    // Only the active children hear from the container. One that rebuilds the list while the code goes round (the
    // camera has gone over to PC priority meanwhile, so the list grows) frees nothing in use, and the code reaches
    // the children that were active when it came.
    // The bridge sets a camera's priority mode back to the host's after an image pass; the camera refuses that
    // here, so that it stays in PC priority until the rebuild reads it.
    camera.failPropertyWrite(camsim::prop::PriorityMode, 0x2002, 1000000);
    ASSERT_TRUE(camera.setProperty(camsim::prop::PriorityMode, 2));
    cameraOnly->rebuildOnNotify = source;
    m_log.clear();
    source->OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    EXPECT_EQ(m_log.notified(302), std::vector<std::uint64_t>{NOTIFY_CAMERA_SETTINGS_CHANGED});
    EXPECT_EQ(m_log.notified(304), std::vector<std::uint64_t>{NOTIFY_CAMERA_SETTINGS_CHANGED});
    EXPECT_TRUE(m_log.notified(301).empty());
    EXPECT_EQ(active(), (std::vector<std::uint32_t>{301, 304, 305}));
    EXPECT_EQ(source->FindActiveChild(301), pcOnly);
    EXPECT_EQ(source->FindActiveChild(302), nullptr);
    EXPECT_EQ(source->GetActiveChild(3), nullptr);
    EXPECT_EQ(source->FindChildEntry(cameraOnly)->child.get(), cameraOnly);

    // 105 and 106 reach the active children as Disable and Enable; the container's own Enable and Disable do
    // nothing.
    m_log.clear();
    source->OnNotify(NOTIFY_CONTROLS_DISABLE, 0);
    source->Enable();
    EXPECT_EQ(m_log.idsOf("disable"), (std::vector<std::uint32_t>{301, 304, 305}));
    EXPECT_TRUE(m_log.idsOf("enable").empty());
    EXPECT_TRUE(m_log.idsOf("notify").empty());
    EXPECT_TRUE(pcOnly->IsDisabled());
}

}  // namespace
}  // namespace panelstest
