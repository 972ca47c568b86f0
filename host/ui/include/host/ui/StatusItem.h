#pragma once
// The status item: an icon in the desktop's tray with its menu, when the desktop has a tray. Without one it shows
// the same icon, tool tip and menu in a small window of its own, so that the application stays reachable, and the
// log says so once.
#include <functional>
#include <memory>
#include <string>

#include <QIcon>
#include <QString>

#include "host/ui/Export.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace host::ui {

class HOST_UI_API StatusItem {
public:
    StatusItem();  // main thread, with the Application up
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    // Whether the desktop offers a tray now.
    static bool isTrayAvailable();
    // Tests answer that question themselves (their offscreen platform has no tray); an empty query gives the
    // desktop's answer back. Main thread.
    static void setTrayAvailabilityQuery(std::function<bool()> query);
    // True while the icon is shown, in a tray or in the window of its own.
    bool isShown() const;
    // Shows the icon where it can be: in the tray when the desktop offers one at this moment, else in the window.
    void show();
    void hide();

    // The icon; the alternate one is kept for desktops that show a highlighted icon (Qt's tray shows one only).
    void setImage(const QIcon& image);
    void setAlternateImage(const QIcon& image);
    QIcon image() const;
    QIcon alternateImage() const;
    void setToolTip(const QString& text);
    QString toolTip() const;

    // Menu items are found by their tag; the validator decides, before the menu opens and on update(), which are
    // enabled.
    QAction* addItem(const QString& title, int tag, std::function<void()> action);
    void addSeparator();
    QAction* itemWithTag(int tag) const;
    void setValidator(std::function<bool(int tag)> validator);
    void update();
    QMenu& menu();

    // The tray icon, or nullptr while it is not shown.
    QSystemTrayIcon* trayIcon() const;
    // The window that stands in for the tray, or nullptr while the icon is not shown there.
    QWidget* window() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace host::ui
