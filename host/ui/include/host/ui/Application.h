#pragma once
// The UI layer's start: one Application per process, made and destroyed on the main thread. While it exists the
// process's QApplication exists and the main run loop is Qt's event loop: host::RunLoop::main()'s blocks, the main
// dispatch queue and main-loop timers are serviced by Qt (also inside QApplication::exec(), modal dialogs and
// nested runFor), and RunLoop::main().runFor on the main thread processes Qt events.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/ui/Export.h"

class QApplication;

namespace host::ui {

class HOST_UI_API Application {
public:
    // The arguments are copied (Qt reads its own options, such as -platform, from them). Without a display
    // (neither DISPLAY nor WAYLAND_DISPLAY set) and without QT_QPA_PLATFORM or -platform, Qt's "offscreen"
    // platform is used. Aborts when called off the main thread or while another Application exists.
    explicit Application(const std::vector<std::string>& arguments = {"Ombrix"});
    Application(int argc, char** argv);
    ~Application();  // hands the main run loop back to host/core, then destroys the QApplication

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The Application that exists now, or nullptr.
    static Application* instance();

    QApplication& qt();
    // Qt's platform plug-in in use ("offscreen", "xcb", "wayland", ...).
    std::string platformName() const;
    // Whether a person can see the windows: not on Qt's offscreen platform, which the layer chooses where there is
    // no screen. What the windows would show then goes to standard error.
    static bool hasDisplay();

    // Runs the main run loop until quit() (from any thread); the same as RunLoop::main().run().
    void run();
    void quit();

    // SIGTERM and SIGINT are caught from this call on, before the Application exists (a program calls it first
    // thing in main): a signal that comes before a termination handler is set waits for it instead of ending the
    // process. Any thread.
    static void catchTerminationSignals();
    // SIGTERM and SIGINT call handler (with the signal's number) on the main thread, from the main run loop (also
    // inside a modal loop), so that they take the same way out as the application's own exit. A handler set later
    // replaces it without a gap. An empty handler gives the signals their default action back.
    void setTerminationHandler(std::function<void(int signal)> handler);

    // True when Qt's offscreen platform must be chosen for these settings (the values of QT_QPA_PLATFORM,
    // DISPLAY and WAYLAND_DISPLAY, nullptr when unset, and whether the arguments name a -platform).
    static bool wantsOffscreen(const char* qpaPlatform, const char* display, const char* waylandDisplay,
                               bool platformArgument);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace host::ui
