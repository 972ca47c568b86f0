#pragma once
// Where the desktop has no tray (stock GNOME, a bare X server), the status item shows in this small window of its
// own: its icon and tool tip on a button that opens the same menu the tray would, so that everything the menu
// reaches (the application's windows, its exit) stays reachable. Closing it only minimises it: the application
// goes on without windows, and it would be out of reach.
#include <QIcon>
#include <QWidget>

class QMenu;
class QToolButton;

namespace host::ui {

class StatusItemWindow : public QWidget {
public:
    explicit StatusItemWindow(QMenu& menu);

    void setImage(const QIcon& image);
    void setToolTip(const QString& text);
    QToolButton* button() const { return m_button; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QToolButton* m_button;
};

}  // namespace host::ui
