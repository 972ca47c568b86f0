/*
 * Brings up Qt for the process and ties it to the host main run loop. The constructor settles the
 * argument list, creates the QApplication and then gives the main run loop a MainLoopDriver; the
 * destructor takes these down in reverse. run and quit act on the host loop, not on QApplication.
 * One instance may exist at a time, made on the main thread; breaking either rule aborts.
 */
#include "host/ui/Application.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

#include "MainLoopDriver.h"
#include "TerminationSignals.h"
#include "host/Log.h"
#include "host/RunLoop.h"
#include "host/Thread.h"

namespace host::ui {
namespace {

Application* g_instance = nullptr;  // main thread only

bool isSet(const char* value) { return value && *value; }

}  // namespace

struct Application::Impl {
    // QApplication keeps references to argc and argv for its whole life.
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    int argc = 0;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<MainLoopDriver> driver;
    std::unique_ptr<TerminationSignals> termination;
};

// An empty variable counts as unset, so DISPLAY="" with the other two missing gives true, while
// DISPLAY=":0" or a platform argument gives false.
bool Application::wantsOffscreen(const char* qpaPlatform, const char* display, const char* waylandDisplay,
                                 bool platformArgument)
{
    return !platformArgument && !isSet(qpaPlatform) && !isSet(display) && !isSet(waylandDisplay);
}

// A null argv yields an empty list whatever argc says.
Application::Application(int argc, char** argv) : Application(std::vector<std::string>(argv, argv + (argv ? argc : 0)))
{
}

Application::Application(const std::vector<std::string>& arguments) : m_impl(std::make_unique<Impl>())
{
    if (!host::isMainThread() || g_instance) {
        host::log("host::ui::Application: %s", g_instance ? "a second application" : "made off the main thread");
        std::abort();
    }
    Impl& d = *m_impl;
    d.arguments = arguments;
    // The insertion at begin() + 1 below needs a first element to stand behind.
    if (d.arguments.empty())
        d.arguments.emplace_back("Ombrix");
    bool platformArgument = false;
    for (const std::string& a : d.arguments)
        platformArgument = platformArgument || a == "-platform" || a.rfind("-platform=", 0) == 0;
    if (wantsOffscreen(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                       platformArgument)) {
        // No screen: the application still runs (and tethers) on Qt's offscreen platform.
        d.arguments.insert(d.arguments.begin() + 1, {"-platform", "offscreen"});
    }
    // Pointers are taken only after the last insertion, since a growing vector moves its strings
    // and would leave them dangling.
    for (std::string& a : d.arguments)
        d.argv.push_back(a.data());
    d.argv.push_back(nullptr);
    d.argc = static_cast<int>(d.arguments.size());
    // QApplication takes argc by reference and removes the options it handles, so argc and argv
    // may afterwards be shorter than arguments.
    d.app = std::make_unique<QApplication>(d.argc, d.argv.data());
    // A menu-bar application lives on without windows; it ends through quit().
    d.app->setQuitOnLastWindowClosed(false);

    d.driver = std::make_unique<MainLoopDriver>(host::RunLoop::main());
    host::RunLoop::main().setDriver(d.driver.get());
    // Blocks and timers queued before the layer came up are serviced from the first turn of Qt's loop.
    d.driver->wake();
    g_instance = this;
}

Application::~Application()
{
    m_impl->termination.reset();
    // The loop lets go of the driver before the driver is destroyed, and the driver, a QObject
    // with a timer, goes before the QApplication.
    host::RunLoop::main().setDriver(nullptr);
    m_impl->driver.reset();
    m_impl->app.reset();
    g_instance = nullptr;
}

Application* Application::instance() { return g_instance; }

QApplication& Application::qt() { return *m_impl->app; }

std::string Application::platformName() const { return QGuiApplication::platformName().toStdString(); }

// Also false before a QApplication exists, when qApp is null.
bool Application::hasDisplay() { return qApp && QGuiApplication::platformName() != QLatin1String("offscreen"); }

void Application::run() { host::RunLoop::main().run(); }

void Application::quit() { host::RunLoop::main().stop(); }

void Application::catchTerminationSignals() { TerminationSignals::catchSignals(); }

void Application::setTerminationHandler(std::function<void(int signal)> handler)
{
    // An empty handler removes the signal object; otherwise an existing one is kept and only its
    // handler changes.
    if (!handler)
        m_impl->termination.reset();
    else if (m_impl->termination)
        m_impl->termination->setHandler(std::move(handler));
    else
        m_impl->termination = std::make_unique<TerminationSignals>(std::move(handler));
}

}  // namespace host::ui
