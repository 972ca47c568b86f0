#include "TetherTask.h"

#include "host/Bundle.h"
#include "host/Dispatch.h"
#include "host/Log.h"
#include "host/Thread.h"
#include "host/ui/Application.h"
#include "host/ui/Quit.h"
#include "platform/DebugLog.h"
#include "platform/ModulePath.h"
#include "platform/PrivateRuntimeFolder.h"
#include "ravel/RavelTypes.h"
#include "tether/CImageCaptureTetherService.h"
#include "ui/Controls.h"
#include "ui/HeadlessStatusLines.h"
#include "ui/MainLoopWait.h"
#include "ui/SessionAdapters.h"
#include "ui/StatusMenuController.h"
#include "ui/WindowWork.h"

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

bool started(CImageCaptureTetherService* service)
{
    return service && !service->StartFailed() && service->Camera() && service->Camera()->m_bInitialized;
}

std::string startFailureText(CImageCaptureTetherService& service, const std::string& bridge)
{
    if (service.StartFailed())
        return bridge.empty() ? "the application bundle holds no camera bridge (Ravel.bundle)"
                              : "the camera bridge could not be loaded from \"" + bridge + "\"";
    const long init = service.Camera() ? service.Camera()->m_lInitResult : long{RAVEL_ERR_FAILED};
    switch (init) {
    case RAVEL_ERR_LOCKED:
        // The bridge keeps its lock in the user's private runtime folder.
        return "another Ombrix is running for this user: the single-instance lock under \"" +
               platform::privateRuntimeFolder() + "\" is held, or that folder cannot be used by this user";
    case RAVEL_ERR_FAILED: return "the camera bridge could not load the camera SDK (QVLMAPI.bundle)";
    default: return "the camera bridge did not start (error " + std::to_string(init) + ")";
    }
}

}  // namespace

TetherTask::TetherTask(Terminator terminator, const char* bridgePath, host::Bundle* appBundle)
    : m_terminator(terminator ? terminator : &quitApplication),
      m_appBundle(appBundle ? appBundle : host::Bundle::main())
{
    InitLogFile(platform::debugLogPath("kv_tether_plugin.log").c_str());
    std::string bridge = m_appBundle ? m_appBundle->resource("Ravel.bundle").value_or(std::string()) : std::string();
    if (bridgePath)
        bridge = bridgePath;
    SetModulePath(bridge.c_str());
    _tetherService = new CImageCaptureTetherService();
    if (!started(_tetherService))
        m_startFailure = startFailureText(*_tetherService, bridge);
}

TetherTask::~TetherTask()
{
    m_lifetime.end();
    if (CImageCaptureTetherService* service = takeServiceForShutdown()) {
        shutDown(service);
    } else {
        // A shutdown on another thread ends first: it still uses the menu and the service.
        std::unique_lock<std::mutex> hold(m_lock);
        WaitTurningMainLoop(hold, m_changed, [this] { return _tetherService == nullptr; });
    }
    m_statusMenuController.reset();
    m_headlessLines.reset();
    m_menuCamera.reset();
}

void TetherTask::applicationDidFinishLaunching()
{
    CImageCaptureTetherService* service = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_stopping && started(_tetherService)) {
            service = _tetherService;
            m_launching = true;
        }
    }
    if (!service) {
        execShutdown();
        return;
    }
    // A shutdown that begins meanwhile waits for the menu (m_launching) and takes it down with the rest.
    if (m_appBundle) {
        RegisterOmbrixWidgetClasses();
        m_menuCamera = std::make_unique<SessionStatusMenuCamera>(service->Camera());
        m_statusMenuController = std::make_unique<StatusMenuController>(*m_appBundle, m_menuCamera.get(),
                                                                        [this] { execShutdown(); });
        if (!host::ui::Application::hasDisplay())
            m_headlessLines = std::make_unique<HeadlessStatusLines>(*m_appBundle, m_menuCamera.get());
    } else {
        host::log("no application bundle: the status menu has no resources and is not shown");
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_launching = false;
    m_changed.notify_all();
}

CImageCaptureTetherService* TetherTask::takeServiceForShutdown()
{
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_stopping)
        return nullptr;
    m_stopping = true;
    WaitTurningMainLoop(hold, m_changed, [this] { return !m_launching; });
    return _tetherService;
}

void TetherTask::shutDown(CImageCaptureTetherService* service)
{
    terminateUI();
    deleteService(service);
    std::lock_guard<std::mutex> hold(m_lock);
    _tetherService = nullptr;
    m_changed.notify_all();
}

void TetherTask::terminateUI()
{
    // From here on the windows' listeners are off the camera session and their calls answer "no camera".
    if (m_menuCamera)
        m_menuCamera->Detach();
    m_headlessLines.reset();
    // The menu goes before the service: its preferences window holds a settings interface of the bridge. Its
    // windows live on the main thread and go once no modal loop of theirs is on its stack.
    if (m_statusMenuController) {
        std::mutex lock;
        std::condition_variable changed;
        bool gone = false;
        host::ui::afterModalLoops([&] {
            m_statusMenuController.reset();
            std::lock_guard<std::mutex> hold(lock);
            gone = true;
            changed.notify_all();
        });
        std::unique_lock<std::mutex> hold(lock);
        WaitTurningMainLoop(hold, changed, [&] { return gone; });
    }
    // What the windows left on the global queue still uses the session or the bridge's settings.
    WaitForWindowWork();
}

int TetherTask::applicationShouldTerminate()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return _tetherService ? 0 : 1;
}

CImageCaptureTetherService* TetherTask::tetherService()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return _tetherService;
}

void TetherTask::execShutdown()
{
    debugmsg("execShutdown");
    host::ui::beginQuit();
    if (host::isMainThread() && host::ui::modalLoopRunning()) {
        // The windows cannot go while a modal loop below this call still runs: the quit closes it, and the
        // shutdown follows once it has returned.
        host::ui::afterModalLoops(m_lifetime.mainCalls().guarded([this] { execShutdown(); }));
        return;
    }
    if (CImageCaptureTetherService* service = takeServiceForShutdown())
        shutDown(service);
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
