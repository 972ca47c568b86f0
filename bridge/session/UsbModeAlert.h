#pragma once
// The alert that asks the user to switch the camera's USB mode: one window at a time, held by
// dialogWindowController, shown and hidden on the main thread.
#include <ctime>
#include <memory>
#include <string>

#include "ravel/RavelExport.h"

// The window behind the alert. The bridge's own window loads the "WindowDialog" layout of its bundle; tests may
// put another in its place (setWindowDialogFactory).
class WindowDialog {
public:
    virtual ~WindowDialog() = default;
    // Loads the window (once) with the model's texts, puts it at the status-window level, shows it and brings
    // the application to the front.
    virtual void showWindow() = 0;
    virtual bool isVisible() = 0;
    virtual void close() = 0;
    virtual const std::string& modelName() const = 0;
};

using WindowDialogFactory = std::unique_ptr<WindowDialog> (*)(const std::string& modelName);
// Replaces the factory of alert windows (nullptr puts the bridge's own back); returns the previous one.
WindowDialogFactory setWindowDialogFactory(WindowDialogFactory factory);
// The bridge's own window, from the "WindowDialog" layout of the bridge bundle.
std::unique_ptr<WindowDialog> makeLayoutWindowDialog(const std::string& modelName);

namespace host {
class Bundle;
}
// The bridge bundle (one reference): among the main bundle's resources in the application, else the module
// path the host gave.
host::Bundle* openBridgeBundle();

// The localized texts of the alert for a model: "Q-M1" has texts of its own.
struct WindowDialogTexts {
    std::string title;
    std::string upper;
    std::string lower;
    std::string button;
};
WindowDialogTexts windowDialogTexts(const std::string& modelName);

extern "C" {
RAVEL_EXPORT extern WindowDialog* dialogWindowController;
RAVEL_EXPORT extern void* dialogWindow;  // never set
}

// The show and hide steps, each run synchronously on the main queue. The alert is shown at most once per five
// seconds (lastAlert), and an alert still visible is only raised again.
void ShowMtpMessage(void**, void**, time_t* lastAlert, const char* modelName);
void HideMtpMessage(void**, void**, time_t* lastAlert);
