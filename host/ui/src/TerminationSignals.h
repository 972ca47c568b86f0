#pragma once
// SIGTERM and SIGINT brought to the main thread: the signal handler only writes the signal's number to a pipe,
// and Qt's loop reads it there and calls the handler, so that a signal takes the application's own way out.
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace host::ui {

class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void(int signal)> handler);
    ~TerminationSignals();  // the signals get their default action back
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void deliver();

    std::function<void(int)> m_handler;
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace host::ui
