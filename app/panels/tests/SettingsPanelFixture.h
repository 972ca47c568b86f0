#pragma once
// The settings and status panels as top panels of a host over the tether service and camsim in this process:
// what they reported, what the session raised, and where camsim's history stood at each code.
#include <algorithm>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>

#include "PanelFixture.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "panels/settings/KVTCtrlBattery.h"
#include "panels/settings/KVTCtrlFinderGridWindow.h"
#include "panels/settings/KVTCtrlImageInfomation.h"
#include "panels/settings/KVTCtrlImageQualitySettings.h"
#include "panels/settings/KVTCtrlMediaInfo.h"
#include "panels/settings/KVTCtrlPriority.h"
#include "panels/settings/KVTCtrlSetUp.h"
#include "panels/settings/KVTCtrlShootingSettings.h"
#include "panels/settings/KVTCtrlTitlePain.h"

namespace panelstest {

// The five operations of one property family of a panel class.
template <typename Panel>
struct FamilyRow {
    const char* name;
    long (Panel::*get)();
    std::string (Panel::*key)();
    std::vector<long> (Panel::*values)();
    std::vector<std::string> (Panel::*keys)();
    void (Panel::*set)(long);
};
#define FAMILY_ROW_OF(Panel, P)                                                                                        \
    FamilyRow<Panel>{                                                                                                  \
        #P, &Panel::Get##P, &Panel::Get##P##Name, &Panel::Get##P##Values, &Panel::Get##P##Names, &Panel::Set##P},

class SettingsPanelFixture : public PanelFixture {
protected:
    struct Code {
        std::uint32_t from;  // the reporting panel; 0 for a code the session raised
        long code;
        std::size_t historyAt;  // entries in camsim's history at that moment
    };

    void TearDown() override
    {
        if (m_listening)
            Session().RemoveNotifyListener(reinterpret_cast<std::uint64_t>(this));
        PanelFixture::TearDown();
    }

    // The panels over a connected USB camera of that model, each shown and with the camera's values.
    void Panels(const std::string& model, std::vector<std::string> alsoWatched = {})
    {
        m_camera = &Connected(model);
        HostPanels(std::move(alsoWatched));
    }
    void HostPanels(std::vector<std::string> alsoWatched = {})
    {
        // The live-view hub first, as the panel host makes it: the panels' zoom resets and live-view starts reach it.
        Host({PanelEntry{"liveview", [] { return PanelRef::Adopt(new KVTCtrlLiveview()); }, 0, 0},
              PanelEntry{"liveview-nav", [] { return PanelRef::Adopt(new KVTCtrlLiveviewNav()); }, 0, 0, false},
              PanelEntry{"liveview-switch", [] { return PanelRef::Adopt(new KVTCtrlLiveViewSwitchAndZoom()); }, 0, 0,
                         false},
              Entry("title", [] { return new KVTCtrlTitlePain(); }),
              Entry("priority", [] { return new KVTCtrlPriority(); }),
              Entry("image-quality", [] { return new KVTCtrlImageQualitySettings(); }),
              Entry("shooting-settings", [] { return new KVTCtrlShootingSettings(); }),
              Entry("setup", [] { return new KVTCtrlSetUp(); }),
              Entry("finder-grid", [] { return new KVTCtrlFinderGridWindow(); }),
              Entry("image-info", [] { return new KVTCtrlImageInfomation(); }),
              Entry("media", [] { return new KVTCtrlMediaInfo(); }),
              Entry("battery", [] { return new KVTCtrlBattery(); })},
             std::move(alsoWatched));
        m_host->SetReportSink([this](std::uint32_t id, long code) { Record(id, code); });
        for (std::uint32_t id : {PANEL_ID_IMAGE_QUALITY_SETTINGS, PANEL_ID_SHOOTING_SETTINGS, PANEL_ID_SET_UP,
                                 PANEL_ID_FINDER_GRID_WINDOW, PANEL_ID_MEDIA_INFO, PANEL_ID_BATTERY})
            m_host->ShowPanel(id, true);
        Session().AddNotifyListener(reinterpret_cast<std::uint64_t>(this), &RecordRaised, this);
        m_listening = true;
        // Once the session has read the watched properties, a refill gives the panels the camera's values.
        EXPECT_TRUE(waitUntil([&] {
            QualityPanel().OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
            return QualityPanel().GetImageQuality() != -1;
        }));
        for (std::uint32_t id : {PANEL_ID_SHOOTING_SETTINGS, PANEL_ID_SET_UP, PANEL_ID_FINDER_GRID_WINDOW,
                                 PANEL_ID_MEDIA_INFO, PANEL_ID_BATTERY, PANEL_ID_PRIORITY})
            m_host->FindPanel(id)->OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
        ClearRecords();
    }

    template <typename Panel>
    Panel& Find(std::uint32_t id)
    {
        return *static_cast<Panel*>(m_host->FindPanel(id));
    }
    KVTCtrlImageQualitySettings& QualityPanel()
    {
        return Find<KVTCtrlImageQualitySettings>(PANEL_ID_IMAGE_QUALITY_SETTINGS);
    }
    KVTCtrlShootingSettings& ShootingPanel() { return Find<KVTCtrlShootingSettings>(PANEL_ID_SHOOTING_SETTINGS); }
    KVTCtrlSetUp& SetUpPanel() { return Find<KVTCtrlSetUp>(PANEL_ID_SET_UP); }
    KVTCtrlTitlePain& TitlePanel() { return Find<KVTCtrlTitlePain>(PANEL_ID_TITLE_PANE); }
    KVTCtrlPriority& PriorityPanel() { return Find<KVTCtrlPriority>(PANEL_ID_PRIORITY); }
    KVTCtrlImageInfomation& ImageInfoPanel() { return Find<KVTCtrlImageInfomation>(PANEL_ID_IMAGE_INFORMATION); }
    KVTCtrlMediaInfo& MediaPanel() { return Find<KVTCtrlMediaInfo>(PANEL_ID_MEDIA_INFO); }
    KVTCtrlBattery& BatteryPanel() { return Find<KVTCtrlBattery>(PANEL_ID_BATTERY); }
    KVTCtrlLiveview& Hub() { return Find<KVTCtrlLiveview>(PANEL_ID_LIVEVIEW); }
    KVTCtrlFinderGridWindow& FinderGridPanel() { return Find<KVTCtrlFinderGridWindow>(PANEL_ID_FINDER_GRID_WINDOW); }

    long SessionPriority() { return Session().GetAppCameraPriorityMode(false, true); }
    // Whether another thread can take the session's backup lock now (a road that kept it would block it).
    bool BackupLockFree()
    {
        auto taken = std::async(std::launch::async, [this] {
            Session().EnterCriticalSectionForBackup(7);
            Session().LeaveCriticalSectionForBackup(7);
        });
        return taken.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    }
    // Live view running at that zoom, as the hub keeps it.
    void LiveViewAt(int zoom)
    {
        ASSERT_TRUE(waitUntil([&] { return Hub().GetImageSizeCode() != -1; }));
        if (!Hub().IsLiveViewRunning()) {
            ASSERT_EQ(Hub().StartLiveView(0), 0);
        }
        Hub().SetZoom(zoom, false, false, true, 0);
        ASSERT_EQ(Hub().GetZoom(), zoom);
    }

    static long RecordRaised(RSDK_HANDLE, long code, void* context)
    {
        static_cast<SettingsPanelFixture*>(context)->Record(0, code);
        return 0;
    }
    void Record(std::uint32_t from, long code)
    {
        const std::size_t at = m_camera ? m_camera->history().size() : 0;
        std::lock_guard<std::mutex> hold(m_lock);
        m_codes.push_back({from, code, at});
    }
    // The codes the session raised (from 0) or that panel reported, in order.
    std::vector<Code> Codes(std::uint32_t from = 0)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<Code> codes;
        for (const Code& c : m_codes)
            if (c.from == from)
                codes.push_back(c);
        return codes;
    }
    std::vector<long> CodeValues(std::uint32_t from = 0)
    {
        std::vector<long> values;
        for (const Code& c : Codes(from))
            values.push_back(c.code);
        return values;
    }
    // The busy codes among those the session raised.
    std::vector<long> BusyCodes()
    {
        std::vector<long> busy;
        for (long c : CodeValues())
            if (c == NOTIFY_CONTROLS_DISABLE || c == NOTIFY_CONTROLS_ENABLE)
                busy.push_back(c);
        return busy;
    }
    void ClearRecords()
    {
        Pump();
        if (m_camera)
            m_camera->clearHistory();
        std::lock_guard<std::mutex> hold(m_lock);
        m_codes.clear();
    }
    // camsim's property writes, oldest first, leaving out the force-mode writes the session makes before a write in
    // camera priority.
    std::vector<camsim::HistoryEntry> Writes(std::optional<std::uint16_t> property = std::nullopt)
    {
        std::vector<camsim::HistoryEntry> writes;
        for (const camsim::HistoryEntry& e : m_camera->history())
            if (e.kind == camsim::HistoryEntry::Kind::Write && e.property != kForceModeProperty &&
                (!property || e.property == *property))
                writes.push_back(e);
        return writes;
    }
    static constexpr std::uint16_t kForceModeProperty = 0xD230;
    // Whether camsim's history entry at that index came between the first 105 the session raised and the 106 after it.
    bool InsideBusyCodes(std::size_t historyIndex)
    {
        const std::vector<Code> raised = Codes();
        const auto disable = std::find_if(raised.begin(), raised.end(),
                                          [](const Code& c) { return c.code == NOTIFY_CONTROLS_DISABLE; });
        if (disable == raised.end())
            return false;
        const auto enable = std::find_if(disable, raised.end(),
                                         [](const Code& c) { return c.code == NOTIFY_CONTROLS_ENABLE; });
        return enable != raised.end() && disable->historyAt <= historyIndex && historyIndex < enable->historyAt;
    }
    // Whether every entry of camsim's history came inside the busy codes.
    bool WritesInsideBusyCodes()
    {
        const std::size_t entries = m_camera->history().size();
        return entries > 0 && InsideBusyCodes(0) && InsideBusyCodes(entries - 1);
    }

    // Every family the body describes: its keys parallel to its values, the cached value's key, and a write of
    // another value inside the busy codes read back (or, where the body refuses a value its description lists, the
    // panel refreshed with the camera's value). The number of values camsim took.
    template <typename Panel>
    int ExpectFamiliesFollowCamsim(Panel& panel, std::uint32_t panelId, const std::vector<FamilyRow<Panel>>& rows)
    {
        int taken = 0;
        for (const FamilyRow<Panel>& family : rows) {
            SCOPED_TRACE(family.name);
            const std::vector<long> values = (panel.*family.values)();
            const std::vector<std::string> keys = (panel.*family.keys)();
            EXPECT_EQ(values.size(), keys.size());
            if (values.size() < 2 || values.size() != keys.size())
                continue;  // a property this body does not describe
            const long current = (panel.*family.get)();
            const auto at = std::find(values.begin(), values.end(), current);
            EXPECT_NE(at, values.end()) << "the cached value is one the camera lists";
            if (at != values.end()) {
                EXPECT_EQ((panel.*family.key)(), keys[static_cast<std::size_t>(at - values.begin())]);
            }

            const long other = values.front() != current ? values.front() : values.back();
            ClearRecords();
            (panel.*family.set)(other);
            EXPECT_EQ(BusyCodes(), (std::vector<long>{NOTIFY_CONTROLS_DISABLE, NOTIFY_CONTROLS_ENABLE}));
            const std::vector<camsim::HistoryEntry> writes = Writes();
            EXPECT_FALSE(writes.empty());
            EXPECT_TRUE(WritesInsideBusyCodes());
            const bool refused = std::any_of(writes.begin(), writes.end(),
                                             [](const camsim::HistoryEntry& e) { return e.response != kPtpOk; });
            if (refused) {
                const std::vector<long> reported = CodeValues(panelId);
                EXPECT_NE(std::find(reported.begin(), reported.end(), NOTIFY_CAMERA_SETTINGS_CHANGED), reported.end());
                EXPECT_EQ((panel.*family.get)(), current);
            }
            const long expected = refused ? current : other;
            EXPECT_TRUE(waitUntil([&] {
                panel.OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
                return (panel.*family.get)() == expected;
            }));
            taken += refused ? 0 : 1;
        }
        return taken;
    }
    static constexpr std::uint16_t kPtpOk = 0x2001;

    camsim::Simulator* m_camera = nullptr;
    std::mutex m_lock;
    std::vector<Code> m_codes;
    bool m_listening = false;
};

}  // namespace panelstest
