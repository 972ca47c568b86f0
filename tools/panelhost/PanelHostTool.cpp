#include "PanelHostTool.h"

#include "HostCommands.h"
#include "HostPanels.h"
#include "TetherTask.h"
#include "host/Dispatch.h"
#include "tether/CImageCaptureTetherService.h"
#include "ui/StatusMenuController.h"

PanelHostTool::PanelHostTool(TetherTask& delegate, Printer print) : m_delegate(delegate), m_print(std::move(print)) {}

PanelHostTool::~PanelHostTool() = default;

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
    m_host = std::make_unique<PanelHost>(session, StatusMenuWatchedProperties());
    m_host->SetReportSink([this](std::uint32_t id, long code) {
        if (m_reports)
            m_print("report " + std::to_string(id) + " " + std::to_string(code));
    });
    return m_host->Start(HostPanelEntries());
}

void PanelHostTool::HandleLine(const std::string& line)
{
    if (m_exiting || !m_host)
        return;
    const std::string reply = RunHostCommand(*this, line);
    if (!reply.empty())
        m_print(reply);
}

void PanelHostTool::Exit()
{
    if (m_exiting)
        return;
    m_exiting = true;
    m_host.reset();
    // As the menu's exit: the service's shutdown waits for its threads, which must not hold the main thread.
    host::dispatch::async(host::dispatch::globalQueue(), [this] { m_delegate.execShutdown(); });
}
