#include "MainLoopDriver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <algorithm>
#include <climits>
#include <cmath>

namespace host::ui {
namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Whole milliseconds, rounded up so that a Qt timer never fires before the host timer is due.
int milliseconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    return static_cast<int>(std::min(std::ceil(seconds * 1000.0), static_cast<double>(INT_MAX)));
}

}  // namespace

MainLoopDriver::MainLoopDriver(host::RunLoop& loop) : m_loop(loop)
{
    m_timerDue.setSingleShot(true);
    m_timerDue.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timerDue, &QTimer::timeout, this, [this] { service(); });
}

MainLoopDriver::~MainLoopDriver() = default;

void MainLoopDriver::wake()
{
    // Any thread, with the host loop's lock held: only post (Qt's queue has its own lock and calls nothing back).
    // One wake event at a time is enough, since servicing drains everything that is due.
    // The event is also published through m_wakeEvent: Qt hands it over to the main thread through locks of its
    // own that the thread sanitizer cannot see, and the main thread knows its wake event by that pointer.
    if (!m_wakePosted.exchange(true)) {
        auto* wakeEvent = new QEvent(kWakeEvent);
        m_wakeEvent.store(wakeEvent, std::memory_order_release);
        QCoreApplication::postEvent(this, wakeEvent);
    }
}

bool MainLoopDriver::event(QEvent* event)
{
    QEvent* expected = event;
    if (m_wakeEvent.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) {
        m_wakePosted = false;
        service();
        return true;
    }
    return QObject::event(event);
}

void MainLoopDriver::service()
{
    // A waiting runFor returns so that the host loop checks its stop request and deadline again; the outer ones of
    // nested waits return once the inner ones have.
    for (QEventLoop* wait : m_waits)
        wait->quit();
    m_loop.drain();
    armTimer();
}

void MainLoopDriver::armTimer()
{
    if (std::optional<double> due = m_loop.secondsUntilWork())
        m_timerDue.start(milliseconds(*due));
    else
        m_timerDue.stop();
}

void MainLoopDriver::runFor(double seconds)
{
    QEventLoop wait;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &wait, &QEventLoop::quit);
    deadline.start(milliseconds(seconds));
    m_waits.push_back(&wait);
    wait.exec();
    m_waits.erase(std::find(m_waits.begin(), m_waits.end(), &wait));
}

}  // namespace host::ui
