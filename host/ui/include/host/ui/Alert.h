#pragma once
// Alerts: modal message boxes. Tests answer them through a ScriptedAnswerer (ModalAnswerer.h). Where nobody can
// answer (Qt's offscreen platform without an answerer) an alert is not shown: its texts go to the log (standard
// error) and its first button is taken at once. Once the application quits (Quit.h) it takes its last one.
#include <string>
#include <vector>

#include "host/ui/Export.h"
#include "host/ui/WindowController.h"

namespace host::ui {

enum class AlertStyle { Informational, Warning, Critical };

struct Alert {
    std::string message;               // the alert's main text
    std::string informativeText;       // smaller text below it; may be empty
    std::vector<std::string> buttons;  // left to right, the first is the default; none gives one "OK"
    AlertStyle style = AlertStyle::Informational;
    std::string title;  // the window title; empty gives the application's name
    WindowLevel level = WindowLevel::ModalPanel;
};

// Shows the alert modally on the main thread (from another thread it waits for the main queue to run it) and
// returns the index of the button pressed. Closing the alert without a button (Escape) presses the last one.
HOST_UI_API int runAlert(const Alert& alert);

}  // namespace host::ui
