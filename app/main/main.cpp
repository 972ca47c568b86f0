// The application's entry: the UI layer's application with Qt's loop as the main run loop, run by the delegate
// that owns the tether service.
#include "TetherApplication.h"
#include "host/ui/Application.h"

int main(int argc, char** argv)
{
    // First of all: SIGTERM and SIGINT end the application in order from here on, also while the UI layer starts
    // or the start-up alert is up.
    host::ui::Application::catchTerminationSignals();
    host::ui::Application application(argc, argv);
    return RunTetherApplication(application);
}
