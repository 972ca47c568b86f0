/*
 * Puts up and takes down the USB mode alert by running the window work synchronously on the main
 * queue, whichever thread asks. A show request raises a visible window or builds a new one through
 * the factory, and a hide request closes and destroys it. The owning pointer, its exported raw
 * copy and the atomic flag describe the same controller, so code that replaces it must update all
 * three.
 */
#include "session/UsbModeAlert.h"

#include <atomic>

#include "host/Bundle.h"
#include "host/Dispatch.h"
#include "host/Strings.h"
#include "platform/ModulePath.h"

extern "C" {
WindowDialog* dialogWindowController = nullptr;
void* dialogWindow = nullptr;
}

namespace {

constexpr double kAlertQuietSeconds = 5;

WindowDialogFactory g_factory = nullptr;
// Whether a controller exists, for the session thread's cheap test before it asks the main queue to hide it.
std::atomic<bool> g_controllerExists{false};

// Only the main thread touches the controller; this owns it.
std::unique_ptr<WindowDialog>& controllerSlot()
{
    static std::unique_ptr<WindowDialog> controller;
    return controller;
}

void showStep(time_t* lastAlert, const std::string& modelName)
{
    const time_t now = time(nullptr);
    auto& controller = controllerSlot();
    if (controller && controller->isVisible()) {
        controller->showWindow();
        *lastAlert = now;
        return;
    }
    // Each request that finds the window open moves lastAlert on, so the quiet time runs from the
    // last of them: after one at second 100, nothing opens through 105, and 106 opens a new
    // window.
    if (difftime(now, *lastAlert) <= kAlertQuietSeconds)
        return;
    *lastAlert = now;
    // A controller whose window was closed by its button is still held here; it is destroyed
    // before its successor is made.
    controller.reset();
    dialogWindowController = nullptr;
    controller = (g_factory ? g_factory : makeLayoutWindowDialog)(modelName);
    dialogWindowController = controller.get();
    // The factory may give no window; lastAlert is already set by then, so the next attempt waits
    // out the quiet time too.
    g_controllerExists = controller != nullptr;
    if (controller)
        controller->showWindow();
}

void hideStep()
{
    auto& controller = controllerSlot();
    if (!controller)
        return;
    controller->close();
    controller.reset();
    dialogWindowController = nullptr;
    g_controllerExists = false;
}

}  // namespace

host::Bundle* openBridgeBundle()
{
    // Once the main bundle lists the resource, the result of opening it is final; the module path
    // serves only when that lookup finds nothing.
    if (host::Bundle* main = host::Bundle::main())
        if (auto path = main->resource("Ravel", "bundle"))
            return host::Bundle::open(*path);
    const char* modulePath = GetModulePath();
    return (modulePath && *modulePath) ? host::Bundle::open(modulePath) : nullptr;
}

WindowDialogFactory setWindowDialogFactory(WindowDialogFactory factory)
{
    WindowDialogFactory previous = g_factory;
    g_factory = factory;
    return previous;
}

WindowDialogTexts windowDialogTexts(const std::string& modelName)
{
    WindowDialogTexts texts;
    host::Bundle* bundle = openBridgeBundle();
    // Without a bundle the keys themselves become the texts.
    auto lookUp = [bundle](const char* key) { return bundle ? host::localizedString(*bundle, key) : std::string(key); };
    const bool old = modelName == "Q-M1";
    texts.title = lookUp("ALERT_USB_MODE_INVALID_TITLE");
    texts.upper = lookUp(old ? "ALERT_USB_MODE_INVALID_UPPER_OLD" : "ALERT_USB_MODE_INVALID_UPPER");
    texts.lower = lookUp(old ? "ALERT_USB_MODE_INVALID_LOWER_OLD" : "ALERT_USB_MODE_INVALID_LOWER");
    texts.button = lookUp("ALERT_USB_MODE_INVALID_BUTTON");
    if (bundle)
        bundle->release();
    return texts;
}

void ShowMtpMessage(void**, void**, time_t* lastAlert, const char* modelName)
{
    const std::string model = modelName ? modelName : "";
    // The step can use the caller's lastAlert pointer because sync returns only after it has run.
    host::dispatch::sync(host::dispatch::mainQueue(), [lastAlert, model] { showStep(lastAlert, model); });
}

// Leaves lastAlert untouched, so an alert hidden and requested again within the quiet time stays
// away.
void HideMtpMessage(void**, void**, time_t* lastAlert)
{
    if (!g_controllerExists)
        return;
    host::dispatch::sync(host::dispatch::mainQueue(), [] { hideStep(); });
}
