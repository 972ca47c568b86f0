#include "TetherApplication.h"

#include <signal.h>

#include "TetherTask.h"
#include "host/Dispatch.h"
#include "host/Log.h"
#include "host/ui/Application.h"
#include "host/ui/Quit.h"

int RunTetherApplication(host::ui::Application& application, const char* bridgePath, host::Bundle* appBundle)
{
    // Both on the main thread only, where the termination handler runs too.
    TetherTask* delegate = nullptr;
    bool quitAsked = false;
    application.setTerminationHandler([&delegate, &quitAsked](int signal) {
        host::log("%s: quitting", signal == SIGINT ? "SIGINT" : "SIGTERM");
        quitAsked = true;
        // Before the delegate exists (its service shows the start-up alert) this closes the alert; the shutdown
        // follows once it does.
        host::ui::beginQuit();
        if (delegate)
            host::dispatch::async(host::dispatch::globalQueue(), [delegate] { delegate->execShutdown(); });
    });
    int status = 0;
    {
        TetherTask task(nullptr, bridgePath, appBundle);
        delegate = &task;
        if (!task.startFailure().empty()) {
            host::log("Ombrix did not start: %s", task.startFailure().c_str());
            status = quitAsked ? 0 : 1;
        }
        if (quitAsked)
            host::dispatch::async(host::dispatch::globalQueue(), [&task] { task.execShutdown(); });
        else
            host::dispatch::async(host::dispatch::mainQueue(), [&task] { task.applicationDidFinishLaunching(); });
        application.run();
        delegate = nullptr;
    }
    application.setTerminationHandler({});
    host::dispatch::shutdownGlobalQueue();
    host::ui::endQuit();
    return status;
}
