#pragma once
// The status item: an icon in the desktop's tray with its menu, when the desktop has a tray. Without one the item
// still keeps its menu, images and tool tip (so that the application's state stays the same), but shows nothing.
#include <functional>
#include <memory>
#include <string>

#include <QIcon>
#include <QString>

#include "host/ui/Export.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace host::ui {

class HOST_UI_API StatusItem {
public:
    StatusItem();  // main thread, with the Application up
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    // Whether the desktop offers a tray now.
    static bool isTrayAvailable();
    // True while the icon is shown in a tray.
    bool isShown() const;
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

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace host::ui
