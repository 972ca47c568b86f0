#pragma once
// The camera-operation controller as the panel host makes it (in the camera-operation container, shown) over the
// tether service and camsim in this process: what it reported, what the session raised, and where camsim's
// history stood at each busy code.
#include <atomic>
#include <mutex>

#include "PanelFixture.h"
#include "panels/controller/KVTCtrlCamera.h"
#include "panels/framework/PanelControlIds.h"
#include "ptp/Codes.h"

namespace panelstest {

// The framework codes and the controller's event, which the container hands on.
constexpr std::uint64_t kControllerEvents = std::uint64_t{PANEL_NOTIFY_FRAMEWORK_BIT} |
                                            std::uint64_t{CAMERA_EVENT_SHOOTING_STATE};

class CameraControllerFixture : public PanelFixture {
protected:
    struct Raised {
        long code;
        std::size_t historyAt;  // entries in camsim's history when the code was raised or reported
        bool report = false;    // reported by the controller rather than raised by the session
    };

    void TearDown() override
    {
        if (m_listening)
            Session().RemoveNotifyListener(reinterpret_cast<std::uint64_t>(this));
        PanelFixture::TearDown();
    }

    // The service with a USB camera of that model, the host with the controller; the controller's caches hold
    // the camera's values.
    // alsoWatched: properties the session follows besides the controller's (as other panels of a host have it
    // follow them).
    KVTCtrlCamera& Controller(const std::string& model = "Q-M3", std::vector<std::string> alsoWatched = {})
    {
        m_camera = &Connected(model);
        return HostController(std::move(alsoWatched));
    }
    KVTCtrlCamera& HostController(std::vector<std::string> alsoWatched = {})
    {
        Host(
            {Entry("camera-operation", [] { return new KVTContainerCameraOperation(); }),
             Entry(
                 "camera", [] { return new KVTCtrlCamera(); }, PANEL_ID_CONTAINER_CAMERA_OPERATION, kControllerEvents)},
            std::move(alsoWatched));
        m_host->SetReportSink([this](std::uint32_t id, long code) {
            if (id != PANEL_ID_CAMERA)
                return;
            const std::size_t at = m_camera ? m_camera->history().size() : 0;
            std::lock_guard<std::mutex> hold(m_lock);
            m_reports.push_back(code);
            m_timeline.push_back({code, at, true});
        });
        return Follow(static_cast<KVTCtrlCamera*>(m_host->FindPanel(PANEL_ID_CAMERA)));
    }
    // The host's controller shown, the session's codes recorded, and its caches filled with the camera's values
    // (and whatever else ready() waits for); the records start empty.
    KVTCtrlCamera& Follow(
        KVTCtrlCamera* controller, const std::function<bool()>& ready = [] { return true; })
    {
        m_host->ShowPanel(PANEL_ID_CAMERA, true);
        Session().AddNotifyListener(reinterpret_cast<std::uint64_t>(this), &RecordRaised, this);
        m_listening = true;
        // Once the session has read the watched properties, a refill gives the controller the camera's values.
        EXPECT_TRUE(waitUntil([&] {
            controller->OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
            return controller->GetShutterSpeed() != -1 && controller->GetFocusMode() != -1 && ready();
        }));
        ClearRecords();
        return *controller;
    }

    static long RecordRaised(RSDK_HANDLE, long code, void* context)
    {
        auto* self = static_cast<CameraControllerFixture*>(context);
        const std::size_t at = self->m_camera ? self->m_camera->history().size() : 0;
        std::lock_guard<std::mutex> hold(self->m_lock);
        self->m_raised.push_back({code, at});
        self->m_timeline.push_back({code, at});
        return 0;
    }
    std::vector<long> Reports()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_reports;
    }
    std::size_t ReportCount(long code)
    {
        const auto reports = Reports();
        return static_cast<std::size_t>(std::count(reports.begin(), reports.end(), code));
    }
    std::vector<Raised> RaisedCodes()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_raised;
    }
    // The codes raised and reported, in order.
    std::vector<Raised> Timeline()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_timeline;
    }
    void ClearRecords()
    {
        Pump();
        if (m_camera)
            m_camera->clearHistory();
        std::lock_guard<std::mutex> hold(m_lock);
        m_reports.clear();
        m_raised.clear();
        m_timeline.clear();
    }
    // camsim's writes of one property, oldest first.
    std::vector<camsim::HistoryEntry> Writes(std::uint16_t property)
    {
        std::vector<camsim::HistoryEntry> writes;
        for (const camsim::HistoryEntry& e : m_camera->history())
            if (e.kind == camsim::HistoryEntry::Kind::Write && e.property == property)
                writes.push_back(e);
        return writes;
    }
    // The release functions camsim performed, oldest first.
    std::vector<std::uint32_t> Releases()
    {
        std::vector<std::uint32_t> functions;
        for (const camsim::HistoryEntry& e : m_camera->history())
            if (e.kind == camsim::HistoryEntry::Kind::Release)
                functions.push_back(e.function);
        return functions;
    }
    std::int64_t CameraValue(std::uint16_t code) { return m_camera->property(code).value_or(-1); }
    // Until done() holds, the controller hears of each change the service reports.
    bool WaitFor(const std::function<bool()>& done, double seconds = 15) { return waitUntil(done, seconds); }

    camsim::Simulator* m_camera = nullptr;
    std::mutex m_lock;
    std::vector<long> m_reports;
    std::vector<Raised> m_raised;
    std::vector<Raised> m_timeline;
    bool m_listening = false;
};

}  // namespace panelstest
