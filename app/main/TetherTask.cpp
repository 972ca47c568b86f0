#include "TetherTask.h"

#include "host/Bundle.h"
#include "host/Dispatch.h"
#include "host/Log.h"
#include "host/Thread.h"
#include "host/ui/Application.h"
#include "platform/DebugLog.h"
#include "platform/ModulePath.h"
#include "tether/CImageCaptureTetherService.h"
#include "ui/Controls.h"
#include "ui/SessionAdapters.h"
#include "ui/StatusMenuController.h"

namespace {

void quitApplication()
{
    if (host::ui::Application* application = host::ui::Application::instance())
        application->quit();
}

// A service whose threads did not end is kept, since they still use it; the process ends without it.
void deleteService(CImageCaptureTetherService* service)
{
    if (service->Shutdown())
        delete service;
    else
        host::log("a tether service thread did not end; the service is left to the end of the process");
}

} // namespace

TetherTask::TetherTask(Terminator terminator, const char* bridgePath, host::Bundle* appBundle)
    : m_terminator(terminator ? terminator : &quitApplication), m_appBundle(appBundle ? appBundle : host::Bundle::main())
{
    InitLogFile("/tmp/kvdbg/kv_tether_plugin.log");
    std::string bridge = m_appBundle ? m_appBundle->resource("Ravel.bundle").value_or(std::string()) : std::string();
    if (bridgePath)
        bridge = bridgePath;
    SetModulePath(bridge.c_str());
    _tetherService = new CImageCaptureTetherService();
}

TetherTask::~TetherTask()
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (_tetherService) {
            terminateUI();
            deleteService(_tetherService);
        }
        _tetherService = nullptr;
    }
    m_statusMenuController.reset();
    m_menuCamera.reset();
}

void TetherTask::applicationDidFinishLaunching()
{
    CImageCaptureTetherService* service = tetherService();
    if (!service || service->StartFailed() || !service->Camera() || !service->Camera()->m_bInitialized) {
        execShutdown();
        return;
    }
    if (!m_appBundle) {
        host::log("no application bundle: the status menu has no resources and is not shown");
        return;
    }
    RegisterOmbrixWidgetClasses();
    m_menuCamera = std::make_unique<SessionStatusMenuCamera>(service->Camera());
    m_statusMenuController =
        std::make_unique<StatusMenuController>(*m_appBundle, m_menuCamera.get(), [this] { execShutdown(); });
}

void TetherTask::terminateUI()
{
    if (m_menuCamera)
        m_menuCamera->Detach();
    // The menu goes before the service: its preferences window holds a settings interface of the bridge, and a
    // save waiting for a folder is released by it. Its windows live on the main thread.
    if (!m_statusMenuController)
        return;
    if (host::isMainThread())
        m_statusMenuController.reset();
    else
        host::dispatch::sync(host::dispatch::mainQueue(), [this] { m_statusMenuController.reset(); });
}

int TetherTask::applicationShouldTerminate()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return _tetherService ? 0 : 1;
}

CImageCaptureTetherService* TetherTask::tetherService()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return _tetherService;
}

void TetherTask::execShutdown()
{
    debugmsg("execShutdown");
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (_tetherService) {
            terminateUI();
            deleteService(_tetherService);
            _tetherService = nullptr;
        }
    }
    if (host::isMainThread())
        terminate();
    else
        host::dispatch::async(host::dispatch::mainQueue(), [this] { terminate(); });
}

void TetherTask::terminate()
{
    if (applicationShouldTerminate() == 1)
        m_terminator();
}
