#pragma once
// The application's run, from its UI layer to its exit status: the delegate, the road of SIGTERM and SIGINT, and
// the main loop.
namespace host {
class Bundle;
}
namespace host::ui {
class Application;
}

// Runs the application until it quits and returns its exit status: 1 when the tether service could not start
// (with a line in the log saying why) and no quit was asked for, else 0. SIGTERM and SIGINT take the delegate's
// road out from here on, also while the start-up alert is up (the quit closes it). The bridge and the bundle are
// the delegate's (TetherTask.h). Main thread.
int RunTetherApplication(host::ui::Application& application, const char* bridgePath = nullptr,
                         host::Bundle* appBundle = nullptr);
