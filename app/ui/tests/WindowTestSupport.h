#pragma once
// The application bundle of the build tree (Ombrix.app with its layouts, strings and images) for window tests.
#include <QApplication>
#include <QCoreApplication>

#include "host/Bundle.h"
#include "host/RunLoop.h"

host::Bundle& AppBundle();

// Runs the main loop until done() or the time is up; true when done() became true.
template <typename Done>
bool RunUntil(Done done, double seconds = 5.0)
{
    for (int i = 0; i < static_cast<int>(seconds * 100) && !done(); ++i)
        host::RunLoop::main().runFor(0.01);
    return done();
}
