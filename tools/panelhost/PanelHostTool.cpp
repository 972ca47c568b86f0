/*
 * Owns the panels and their aids from Start to TearDown, and feeds them input lines while counting
 * frames and printing reports. Control can come back in while a command waits on the main loop, so
 * m_busy counts the calls in progress and Exit only marks the end while it is above 0. The last
 * EndBusy then starts the teardown, which is put off further while the main loop is nested. Aids
 * and sinks are set up before the panels start.
 */
#include "PanelHostTool.h"

#include "FrameNumber.h"
#include "HostCommands.h"
#include "HostPanels.h"
#include "LiveViewAids.h"
#include "SequencePanels.h"
#include "TetherTask.h"
#include "host/Dispatch.h"
#include "host/RunLoop.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "panels/sequences/CIntervalEventControl.h"
#include "tether/CImageCaptureTetherService.h"
#include "ui/StatusMenuController.h"

namespace {

// How often an end asked for under a wait on the main thread looks whether the waits have returned.
constexpr double kWaitsLeftCheckSeconds = 0.01;

}  // namespace

PanelHostTool::PanelHostTool(TetherTask& delegate, Printer print) : m_delegate(delegate), m_print(std::move(print)) {}

PanelHostTool::~PanelHostTool()
{
    if (m_waitsLeft)
        m_waitsLeft->invalidate();
}

CKVCamera* PanelHostTool::Session() const
{
    CImageCaptureTetherService* service = m_delegate.tetherService();
    return service ? service->Camera() : nullptr;
}

bool PanelHostTool::Start()
{
    CKVCamera* session = Session();
    if (!session || !session->m_bInitialized)
        return false;
    // The start counts as busy, so an Exit during it waits for EndBusy below instead of releasing
    // the host under its own Start.
    ++m_busy;
    m_host = std::make_unique<PanelHost>(session, StatusMenuWatchedProperties());
    // Made before the report sink is set, since the sink uses m_aids without a check.
    m_aids = std::make_unique<LiveViewAids>(*m_host, [this](std::uint32_t id, long code) { Report(id, code); });
    m_host->SetReportSink([this](std::uint32_t id, long code) {
        if (id == PANEL_ID_LIVEVIEW && code == NOTIFY_LIVEVIEW_FRAME)
            CountPassedFrame();
        m_aids->OnReport(id, code);
        Report(id, code);
    });
    m_host->SetDeliverySink([this](long code) {
        // Deliveries without image bytes are not counted as fetched.
        KVTCtrlLiveview* hub = Hub();
        if (code == NOTIFY_LIVEVIEW_FRAME && hub && hub->GetLiveViewImageSize() > 0)
            ++m_frames.fetched;
    });
    const bool started = m_host->Start(HostPanelEntries());
    m_aids->Attach();
    AttachSequenceEvents(*this);
    EndBusy();
    return started;
}

void PanelHostTool::Report(std::uint32_t controlId, long code)
{
    if (m_reports == Reports::Off || (m_reports == Reports::Events && code == NOTIFY_LIVEVIEW_FRAME))
        return;
    m_print("report " + std::to_string(controlId) + " " + std::to_string(code));
}

KVTCtrlLiveview* PanelHostTool::Hub() const
{
    // Null before Start, after the teardown, and when the panel under this id is of another type.
    return m_host ? dynamic_cast<KVTCtrlLiveview*>(m_host->FindPanel(PANEL_ID_LIVEVIEW)) : nullptr;
}

KVTCtrlLiveviewNav* PanelHostTool::Navigator() const
{
    return m_host ? dynamic_cast<KVTCtrlLiveviewNav*>(m_host->FindPanel(PANEL_ID_LIVEVIEW_NAV)) : nullptr;
}

KVTCtrlLiveViewSwitchAndZoom* PanelHostTool::SwitchPanel() const
{
    return m_host ? dynamic_cast<KVTCtrlLiveViewSwitchAndZoom*>(m_host->FindPanel(PANEL_ID_LIVEVIEW_SWITCH_AND_ZOOM))
                  : nullptr;
}

void PanelHostTool::NoteIntervalEvent(int code)
{
    if (code == INTERVAL_EVENT_COMPLETED || code == INTERVAL_EVENT_ENDED)
        m_lastIntervalEnd = code;
    Report(PANEL_ID_TIMELAPSE, code);
}

void PanelHostTool::CountPassedFrame()
{
    ++m_frames.passed;
    KVTCtrlLiveview* hub = Hub();
    if (!hub)
        return;
    hub->EnterFrameLock();
    const auto number = LiveViewFrameNumber(hub->GetLiveViewImage(),
                                            static_cast<std::size_t>(hub->GetLiveViewImageSize()));
    hub->LeaveFrameLock();
    // Compared with the previous number only: 5, 5, 6, 5 counts three. As last begins at 0, a
    // first frame numbered 0 is not counted.
    if (number && *number != m_frames.last) {
        ++m_frames.distinct;
        m_frames.last = *number;
    }
}

void PanelHostTool::HandleLine(const std::string& line)
{
    // Once an end is asked for, further lines are dropped without a reply.
    if (m_exiting || !m_host)
        return;
    ++m_busy;
    const std::string reply = RunHostCommand(*this, line);
    if (!reply.empty())
        m_print(reply);
    EndBusy();
}

void PanelHostTool::EndBusy()
{
    // With a line handled inside another's wait the count is 2: the inner call brings it to 1, and
    // only the outer one, reaching 0, may tear down.
    if (--m_busy == 0 && m_exiting)
        TearDownOutsideWaits();
}

void PanelHostTool::Exit()
{
    if (m_exiting)
        return;
    m_exiting = true;
    if (m_busy == 0)
        TearDownOutsideWaits();
}

void PanelHostTool::TearDownOutsideWaits()
{
    host::RunLoop& main = host::RunLoop::main();
    if (!main.isNested()) {
        TearDown();
        return;
    }
    // A panel waits for the camera under this call: the end comes once every such wait has returned.
    if (m_waitsLeft)
        return;
    m_waitsLeft = host::Timer::schedule(main, kWaitsLeftCheckSeconds, true, [this] {
        if (host::RunLoop::main().isNested())
            return;
        // Stopped first, because the timer repeats and must not start a second teardown.
        m_waitsLeft->invalidate();
        TearDown();
    });
}

void PanelHostTool::TearDown()
{
    // The sequences are shut down while the panels still exist, and the aids go before the host
    // they hold a reference to.
    if (m_host)
        ShutDownSequences(*this);
    m_aids.reset();
    m_host.reset();
    // As the menu's exit: the service's shutdown waits for its threads, which must not hold the main thread.
    host::dispatch::async(host::dispatch::globalQueue(), [this] { m_delegate.execShutdown(); });
    // Called without waiting for the shutdown queued above, which may still be running.
    if (m_ended)
        m_ended();
}
