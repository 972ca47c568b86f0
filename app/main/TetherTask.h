#pragma once
// The application's delegate: it owns the tether service and the one road by which the application quits.
#include <memory>
#include <mutex>

class CImageCaptureTetherService;

class TetherTask {
public:
    // Asks the application to end its main loop (the default quits host/ui's Application).
    using Terminator = void (*)();

    // The log file, the bridge's module path (the main bundle's resource "Ravel.bundle", or bridgePath when
    // given) and the tether service (which starts everything it runs).
    explicit TetherTask(Terminator terminator = nullptr, const char* bridgePath = nullptr);
    ~TetherTask();
    TetherTask(const TetherTask&) = delete;
    TetherTask& operator=(const TetherTask&) = delete;

    // On the main thread once the main loop runs: shuts down at once when the service could not start.
    void applicationDidFinishLaunching();
    // 1 (terminate now) once the service is gone, 0 (cancel) while it runs.
    int applicationShouldTerminate();
    // Deletes the service (at most once), then asks the application to terminate on the main thread. Any thread.
    void execShutdown();

    CImageCaptureTetherService* tetherService();

private:
    void terminate();

    std::recursive_mutex m_lock;
    CImageCaptureTetherService* _tetherService = nullptr;
    Terminator m_terminator;
};
