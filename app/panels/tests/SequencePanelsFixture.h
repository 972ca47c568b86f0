#pragma once
// The sequence panels as the panel host makes them over the tether service and camsim in this process: the
// camera-operation controller, the live-view hub and the bracketing panel with its time-lapse panel, a copy of
// every picture camsim makes, and what the bracketing and time-lapse panels reported.
#include "CameraControllerFixture.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/sequences/KVTCtrlSequentialShooting.h"
#include "testsupport/ExifTags.h"

namespace panelstest {

constexpr std::int64_t kManualFocus = 1, kSingleAF = 0x8001;

class SequencePanelsFixture : public CameraControllerFixture {
protected:
    // The panels over a camera of that model, prepared by setUp (camsim's properties) before the host starts;
    // ready() as for Follow.
    KVTCtrlSequentialShooting& SequencePanels(
        const std::string& model, const std::function<void(camsim::Simulator&)>& setUp = [](camsim::Simulator&) {},
        const std::function<bool()>& ready = [] { return true; })
    {
        m_camera = &Connected(model);
        std::filesystem::create_directories(shots());
        m_camera->setSaveShots(shots());
        setUp(*m_camera);
        Host({Entry("camera-operation", [] { return new KVTContainerCameraOperation(); }),
              Entry(
                  "camera", [] { return new KVTCtrlCamera(); }, PANEL_ID_CONTAINER_CAMERA_OPERATION, kControllerEvents),
              Entry("liveview", [] { return new KVTCtrlLiveview(); }),
              Entry("sequential-shooting", [] { return new KVTCtrlSequentialShooting(); })});
        m_host->SetReportSink([this](std::uint32_t id, long code) {
            if (id != PANEL_ID_SEQUENTIAL_SHOOTING && id != PANEL_ID_TIMELAPSE)
                return;
            std::lock_guard<std::mutex> hold(m_lock);
            m_reports.push_back(code);
        });
        m_host->ShowPanel(PANEL_ID_SEQUENTIAL_SHOOTING, true);
        m_panel = static_cast<KVTCtrlSequentialShooting*>(m_host->FindPanel(PANEL_ID_SEQUENTIAL_SHOOTING));
        m_panel->Timelapse().SetIntervalEventCallback(&NoteIntervalEvent, this);
        m_controller = &Follow(static_cast<KVTCtrlCamera*>(m_host->FindPanel(PANEL_ID_CAMERA)), ready);
        return *m_panel;
    }
    // Until the bracketing run ended and its end reached the controller (the main loop turning meanwhile).
    bool WaitForRunEnd(double seconds = 60)
    {
        return waitUntil(
            [&] {
                Pump(0.05);
                return !m_panel->IsSequenceActive() && !m_panel->Timelapse().IsSeriesActive();
            },
            seconds);
    }
    // Shoots the sequence and waits for its end.
    void Run()
    {
        ASSERT_EQ(m_controller->BulbShoot(), 0);
        ASSERT_TRUE(WaitForRunEnd());
        Pump(0.2);
    }
    std::string shots() const { return m_home.path() + "/saved-shots"; }
    // The pictures camsim made, by shot number.
    std::size_t PicturesMade() { return tethertest::landedFiles(shots()).size(); }
    // The interval events the time-lapse panel passed on, in order (main thread).
    std::vector<int> IntervalEvents()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_intervalEvents;
    }

    KVTCtrlSequentialShooting* m_panel = nullptr;
    KVTCtrlCamera* m_controller = nullptr;

private:
    static long NoteIntervalEvent(int code, void* context)
    {
        auto* self = static_cast<SequencePanelsFixture*>(context);
        std::lock_guard<std::mutex> hold(self->m_lock);
        self->m_intervalEvents.push_back(code);
        return 0;
    }
    std::vector<int> m_intervalEvents;
};

}  // namespace panelstest
