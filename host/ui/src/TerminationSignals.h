#pragma once
// SIGTERM and SIGINT brought to the main thread: the signal handler only writes the signal's number to a pipe,
// and Qt's loop reads it there and calls the handler, so that a signal takes the application's own way out. The
// signals are caught from catchSignals() on, which a program calls first thing: a signal that comes before the
// toolkit or a handler exists stays in the pipe and is delivered once they do.
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace host::ui {

class TerminationSignals {
public:
    // Installs the catcher, once per process; any thread, but before other threads depend on the signals' action.
    static void catchSignals();

    explicit TerminationSignals(std::function<void(int signal)> handler);  // with the QApplication up
    ~TerminationSignals();  // the signals get their default action back, and one not yet delivered is dropped
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    void setHandler(std::function<void(int signal)> handler);

private:
    void deliver();

    std::function<void(int)> m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace host::ui
