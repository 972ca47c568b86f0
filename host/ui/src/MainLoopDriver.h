#pragma once
// Hands host/core's main run loop to Qt: posted blocks wake Qt through a posted event, main-loop timers through a
// Qt timer set for the next one due, and runFor on the main thread waits in a nested Qt event loop.
#include <QObject>
#include <QTimer>

#include <atomic>
#include <vector>

#include "host/RunLoop.h"

class QEventLoop;

namespace host::ui {

class MainLoopDriver final : public QObject, public host::RunLoop::Driver {
public:
    explicit MainLoopDriver(host::RunLoop& loop);
    ~MainLoopDriver() override;

    void runFor(double seconds) override;
    void wake() override;

protected:
    bool event(QEvent* event) override;

private:
    void service();
    void armTimer();

    host::RunLoop& m_loop;
    QTimer m_timerDue;  // fires when the loop's next timer is due
    std::atomic<bool> m_wakePosted{false};
    std::atomic<QEvent*> m_wakeEvent{nullptr};  // the wake event posted and not yet delivered
    std::vector<QEventLoop*> m_waits;           // the runFor calls waiting now, innermost last
};

}  // namespace host::ui
