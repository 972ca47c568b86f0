#pragma once
// The balloon at the top right of the screen that tells the user that pictures on the camera were skipped; it
// hides itself 5 s after the last time it was shown.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

#include "host/ui/WindowController.h"

// Where the balloon's top-left corner goes: its top at the top of the screen's visible area, its right edge at
// that area's right edge.
QPoint BalloonOrigin(const QRect& visibleFrame, const QSize& window);

class NotificationWindowController : public host::ui::WindowController {
public:
    static constexpr int kHideDelayMs = 5000;

    explicit NotificationWindowController(host::Bundle& bundle);
    ~NotificationWindowController() override;

    void showNotify(bool show);
    // The title and text the balloon shows (until set again).
    void setTexts(const QString& title, const QString& text);
    void resetTimer();
    void onTimer();
    // The pending hide timer, or nullptr.
    QTimer* hideTimer() const { return m_hideTimer; }

protected:
    void windowDidLoad() override;

private:
    QTimer* m_hideTimer = nullptr;
};
