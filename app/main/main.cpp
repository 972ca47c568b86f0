// The application's entry: the UI layer's application with Qt's loop as the main run loop, and the delegate that
// owns the tether service. SIGTERM and SIGINT take the same way out as the menu's exit.
#include "TetherTask.h"
#include "host/Dispatch.h"
#include "host/ui/Application.h"

int main(int argc, char** argv)
{
    host::ui::Application application(argc, argv);
    TetherTask delegate;
    application.setTerminationHandler(
        [&delegate](int) { host::dispatch::async(host::dispatch::globalQueue(), [&delegate] { delegate.execShutdown(); }); });
    host::dispatch::async(host::dispatch::mainQueue(), [&delegate] { delegate.applicationDidFinishLaunching(); });
    application.run();
    application.setTerminationHandler({});
    host::dispatch::shutdownGlobalQueue();
    return 0;
}
