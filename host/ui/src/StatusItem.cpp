/*
 * Puts one menu behind a tray icon or, where there is no tray, behind a window of its own. show
 * asks about the tray on every call, makes the chosen presenter on first use and hides the other,
 * so the item can move when availability changes. Image and tooltip are kept in Impl, so a
 * presenter made later starts with the current ones, and the setters update those that exist.
 * Items are found and enabled by the integer tag stored as their data.
 */
#include "host/ui/StatusItem.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include "StatusItemWindow.h"
#include "host/Log.h"

namespace host::ui {
namespace {

std::function<bool()>& trayQuery()  // main thread only
{
    static std::function<bool()> query;
    return query;
}

}  // namespace

struct StatusItem::Impl {
    QMenu menu;
    std::function<bool(int)> validator;
    QIcon image, alternateImage;
    QString toolTip;
    std::unique_ptr<QSystemTrayIcon> tray;
    std::unique_ptr<StatusItemWindow> window;

    // Actions without data, such as separators, are skipped. Without a validator the enabled
    // states stay as they are.
    void validate()
    {
        if (!validator)
            return;
        for (QAction* action : menu.actions())
            if (action->data().isValid())
                action->setEnabled(validator(action->data().toInt()));
    }

    void showInTray()
    {
        if (!tray) {
            tray = std::make_unique<QSystemTrayIcon>(image);
            tray->setToolTip(toolTip);
            // The tray icon does not take ownership of the menu, so the menu has to outlive it.
            tray->setContextMenu(&menu);
            // A plain click opens the menu too, as a menu-bar item does.
            QObject::connect(tray.get(), &QSystemTrayIcon::activated, &menu,
                             [this](QSystemTrayIcon::ActivationReason reason) {
                                 // Other reasons are left alone; for a context click Qt opens the
                                 // context menu itself.
                                 if (reason == QSystemTrayIcon::Trigger)
                                     menu.popup(tray->geometry().bottomLeft());
                             });
        }
        if (window)
            window->hide();
        tray->show();
    }

    void showInWindow()
    {
        if (!window) {
            // Static, so the notice is logged once per process, however many items there are.
            static bool told = false;
            if (!told) {
                told = true;
                host::log("no system tray (Qt platform \"%s\"): the status menu is shown in a window of its own",
                          qPrintable(QGuiApplication::platformName()));
            }
            window = std::make_unique<StatusItemWindow>(menu);
            window->setImage(image);
            window->setToolTip(toolTip);
        }
        if (tray)
            tray->hide();
        window->show();
    }
};

StatusItem::StatusItem() : m_impl(std::make_unique<Impl>())
{
    // Runs validate just before the menu appears, so the states match that moment. The raw pointer
    // is good for as long as the connection, because the menu is part of Impl.
    QObject::connect(&m_impl->menu, &QMenu::aboutToShow, &m_impl->menu, [impl = m_impl.get()] { impl->validate(); });
}

StatusItem::~StatusItem()
{
    // Before the menu they show.
    m_impl->tray.reset();
    m_impl->window.reset();
}

// A query that is set replaces Qt's answer; setting an empty one brings Qt's answer back.
bool StatusItem::isTrayAvailable() { return trayQuery() ? trayQuery()() : QSystemTrayIcon::isSystemTrayAvailable(); }

void StatusItem::setTrayAvailabilityQuery(std::function<bool()> query) { trayQuery() = std::move(query); }

bool StatusItem::isShown() const
{
    return (m_impl->tray && m_impl->tray->isVisible()) || (m_impl->window && m_impl->window->isVisible());
}

void StatusItem::show()
{
    if (isTrayAvailable())
        m_impl->showInTray();
    else
        m_impl->showInWindow();
}

void StatusItem::hide()
{
    // Presenters are hidden, not destroyed, and the next show reuses them.
    if (m_impl->tray)
        m_impl->tray->hide();
    if (m_impl->window)
        m_impl->window->hide();
}

void StatusItem::setImage(const QIcon& image)
{
    m_impl->image = image;
    if (m_impl->tray)
        m_impl->tray->setIcon(image);
    if (m_impl->window)
        m_impl->window->setImage(image);
}

void StatusItem::setAlternateImage(const QIcon& image) { m_impl->alternateImage = image; }

QIcon StatusItem::image() const { return m_impl->image; }

QIcon StatusItem::alternateImage() const { return m_impl->alternateImage; }

void StatusItem::setToolTip(const QString& text)
{
    m_impl->toolTip = text;
    if (m_impl->tray)
        m_impl->tray->setToolTip(text);
    if (m_impl->window)
        m_impl->window->setToolTip(text);
}

QString StatusItem::toolTip() const { return m_impl->toolTip; }

QAction* StatusItem::addItem(const QString& title, int tag, std::function<void()> action)
{
    QAction* item = m_impl->menu.addAction(title);
    // Storing the tag makes the data valid, which is how validate and itemWithTag recognise an
    // item; tag 0 counts too. The menu owns the returned action.
    item->setData(tag);
    if (action)
        QObject::connect(item, &QAction::triggered, item, [action = std::move(action)] { action(); });
    return item;
}

void StatusItem::addSeparator() { m_impl->menu.addSeparator(); }

QAction* StatusItem::itemWithTag(int tag) const
{
    // If several items share a tag, the first in menu order is returned.
    for (QAction* action : m_impl->menu.actions())
        if (action->data().isValid() && action->data().toInt() == tag)
            return action;
    return nullptr;
}

void StatusItem::setValidator(std::function<bool(int tag)> validator)
{
    m_impl->validator = std::move(validator);
    // Applied at once, so the items are right before the menu is first opened. Removing the
    // validator leaves them as it last set them.
    m_impl->validate();
}

void StatusItem::update() { m_impl->validate(); }

QMenu& StatusItem::menu() { return m_impl->menu; }

QSystemTrayIcon* StatusItem::trayIcon() const
{
    // Null also for a tray icon that exists but is hidden, so trayIcon and window tell which
    // presenter is showing.
    return m_impl->tray && m_impl->tray->isVisible() ? m_impl->tray.get() : nullptr;
}

QWidget* StatusItem::window() const
{
    return m_impl->window && m_impl->window->isVisible() ? m_impl->window.get() : nullptr;
}

}  // namespace host::ui
