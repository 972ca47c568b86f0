#pragma once
// The application's delegate: it owns the tether service, the status menu over the service's camera session and
// the one road by which the application quits.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "host/ui/MainCalls.h"

class CImageCaptureTetherService;
class HeadlessStatusLines;
class SessionStatusMenuCamera;
class StatusMenuController;
namespace host {
class Bundle;
}

class TetherTask {
public:
    // Asks the application to end its main loop (the default quits host/ui's Application).
    using Terminator = void (*)();

    // The log file, the bridge's module path (the application bundle's resource "Ravel.bundle", or bridgePath
    // when given) and the tether service (which starts everything it runs). The application bundle is the main
    // bundle unless one is given; it also holds the menu's strings, layouts and images.
    explicit TetherTask(Terminator terminator = nullptr, const char* bridgePath = nullptr,
                        host::Bundle* appBundle = nullptr);
    ~TetherTask();  // shuts down as execShutdown does, without asking the application to terminate
    TetherTask(const TetherTask&) = delete;
    TetherTask& operator=(const TetherTask&) = delete;

    // On the main thread once the main loop runs: shuts down at once when the service could not start or a
    // shutdown already began, else creates the status menu over the service's camera session, and, without a
    // display, the lines on standard error that tell what its windows would show.
    void applicationDidFinishLaunching();
    // 1 (terminate now) once the service is gone, 0 (cancel) while it runs.
    int applicationShouldTerminate();
    // The quit, any thread: nobody is asked anything any more (open alerts and panels are closed); the windows'
    // view lets go of the camera session, so that no event of the service reaches a window; the status menu and
    // its windows go on the main thread once no modal loop runs there; the blocks they left on the global queue
    // end; then the service is deleted (at most once). Then the application is asked to terminate on the main
    // thread; a second call only asks again.
    void execShutdown();

    CImageCaptureTetherService* tetherService();
    StatusMenuController* statusMenuController() const { return m_statusMenuController.get(); }
    // Why the service did not start, said for a person; empty when it started.
    const std::string& startFailure() const { return m_startFailure; }

private:
    void terminate();
    // Takes the service for the shutdown when none began; waits for a launch under way to finish its menu.
    CImageCaptureTetherService* takeServiceForShutdown();
    void shutDown(CImageCaptureTetherService* service);
    void terminateUI();

    std::mutex m_lock;
    std::condition_variable m_changed;  // m_launching or _tetherService changed
    CImageCaptureTetherService* _tetherService = nullptr;
    bool m_stopping = false;   // a shutdown began: nothing more is created
    bool m_launching = false;  // the status menu is being created on the main thread
    Terminator m_terminator;
    host::Bundle* m_appBundle;
    std::string m_startFailure;
    std::unique_ptr<SessionStatusMenuCamera> m_menuCamera;
    std::unique_ptr<StatusMenuController> m_statusMenuController;
    std::unique_ptr<HeadlessStatusLines> m_headlessLines;  // without a display only
    host::ui::Lifetime m_lifetime;                         // for work that waits for the modal loops
};
