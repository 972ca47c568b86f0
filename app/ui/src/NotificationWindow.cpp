/*
 * Shows a small frameless balloon with title, text and icon in the top right corner of the primary
 * screen. windowDidLoad fills in the default texts, setTexts replaces them, and showNotify sizes,
 * places and shows or hides the window. Hiding after a delay is separate: resetTimer has to be
 * called for it.
 */
#include "ui/NotificationWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include "host/ui/Images.h"

QPoint BalloonOrigin(const QRect& visibleFrame, const QSize& window)
{
    // The visible area's own offset counts too, so the balloon stays on a screen whose area does not start at 0.
    return {visibleFrame.x() + visibleFrame.width() - window.width(), visibleFrame.y()};
}

NotificationWindowController::NotificationWindowController(host::Bundle& bundle)
    : WindowController(bundle, "NotificationWindowController")
{
}

// The timer's lambda holds a bare this, so it must not outlive the controller.
NotificationWindowController::~NotificationWindowController() { delete m_hideTimer; }

void NotificationWindowController::windowDidLoad()
{
    window()->setWindowFlag(Qt::FramelessWindowHint);
    if (auto* icon = outlet<QLabel>("imgIcon"))
        icon->setPixmap(host::ui::bundleImage(bundle(), "ABOUT.png"));
    if (auto* title = outlet<QLabel>("lblTitle"))
        title->setText(localized("BalloonTipTitle"));
    if (auto* text = outlet<QLabel>("lblInformativeText"))
        text->setText(localized("BalloonTipMsg"));
}

void NotificationWindowController::setTexts(const QString& title, const QString& text)
{
    if (auto* label = outlet<QLabel>("lblTitle"))
        label->setText(title);
    if (auto* label = outlet<QLabel>("lblInformativeText"))
        label->setText(text);
}

void NotificationWindowController::showNotify(bool show)
{
    QWidget* balloon = window();
    if (!balloon)
        return;
    // Sized first, because the origin is worked out from the frame's width.
    balloon->adjustSize();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    balloon->move(BalloonOrigin(visible, balloon->frameGeometry().size()));
    balloon->setVisible(show);
}

void NotificationWindowController::resetTimer()
{
    // A running timer is dropped, so the delay counts from the latest call.
    delete m_hideTimer;
    m_hideTimer = new QTimer;
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_hideTimer, &QTimer::timeout, [this] { onTimer(); });
    m_hideTimer->start(kHideDelayMs);
}

void NotificationWindowController::onTimer()
{
    if (m_hideTimer) {
        // deleteLater, because this runs inside the timer's own timeout signal and the sender must
        // outlive it.
        m_hideTimer->deleteLater();
        m_hideTimer = nullptr;
    }
    if (QWidget* balloon = window())
        balloon->setVisible(false);
}
