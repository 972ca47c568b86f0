#pragma once
// The application's quit as its alerts and panels meet it. Once a quit began nobody is asked anything any more:
// every alert and panel that is open is closed as its cancel would close it (an alert gets its last button, a
// panel answers "cancel"), and every one asked for later answers so at once without being shown. Windows are
// torn down only once no modal loop of an alert or panel is on the main thread's stack, so that no window goes
// while a modal of its own still runs.
#include <functional>

#include "host/ui/Export.h"

namespace host::ui {

// Any thread; the open modals are closed on the main thread.
HOST_UI_API void beginQuit();
HOST_UI_API bool isQuitting();
// Modals are asked again (for a process that runs the application more than once, such as a test suite).
HOST_UI_API void endQuit();

// Whether an alert or panel runs its modal loop on the main thread now. Main thread.
HOST_UI_API bool modalLoopRunning();
// Runs block on the main thread once no modal loop runs there: at once when called on the main thread while none
// runs, else from the main queue once the last one has returned. Any thread.
HOST_UI_API void afterModalLoops(std::function<void()> block);

}  // namespace host::ui
