#pragma once
// The application's delegate: it owns the tether service, the status menu over the service's camera session and
// the one road by which the application quits.
#include <memory>
#include <mutex>

class CImageCaptureTetherService;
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
    ~TetherTask();
    TetherTask(const TetherTask&) = delete;
    TetherTask& operator=(const TetherTask&) = delete;

    // On the main thread once the main loop runs: shuts down at once when the service could not start, else
    // creates the status menu over the service's camera session.
    void applicationDidFinishLaunching();
    // 1 (terminate now) once the service is gone, 0 (cancel) while it runs.
    int applicationShouldTerminate();
    // Cuts the status menu off the camera session and deletes the service (at most once), then asks the
    // application to terminate on the main thread. Any thread.
    void execShutdown();

    CImageCaptureTetherService* tetherService();
    StatusMenuController* statusMenuController() const { return m_statusMenuController.get(); }

private:
    void terminate();
    // Closes the status menu and its windows (on the main thread) and cuts the windows' camera calls off the
    // session the service is about to delete: from here on they answer "no camera".
    void terminateUI();

    std::recursive_mutex m_lock;
    CImageCaptureTetherService* _tetherService = nullptr;
    Terminator m_terminator;
    host::Bundle* m_appBundle;
    std::unique_ptr<SessionStatusMenuCamera> m_menuCamera;
    std::unique_ptr<StatusMenuController> m_statusMenuController;
};
