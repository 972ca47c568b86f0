#include "host/ui/StatusItem.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace host::ui {

struct StatusItem::Impl {
    QMenu menu;
    std::function<bool(int)> validator;
    QIcon image, alternateImage;
    QString toolTip;
    std::unique_ptr<QSystemTrayIcon> tray;

    void validate()
    {
        if (!validator)
            return;
        for (QAction* action : menu.actions())
            if (action->data().isValid())
                action->setEnabled(validator(action->data().toInt()));
    }
};

StatusItem::StatusItem() : m_impl(std::make_unique<Impl>())
{
    QObject::connect(&m_impl->menu, &QMenu::aboutToShow, &m_impl->menu, [impl = m_impl.get()] { impl->validate(); });
}

StatusItem::~StatusItem()
{
    m_impl->tray.reset();  // before the menu it shows
}

bool StatusItem::isTrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool StatusItem::isShown() const { return m_impl->tray && m_impl->tray->isVisible(); }

void StatusItem::show()
{
    Impl& d = *m_impl;
    if (!isTrayAvailable())
        return;
    if (!d.tray) {
        d.tray = std::make_unique<QSystemTrayIcon>(d.image);
        d.tray->setToolTip(d.toolTip);
        d.tray->setContextMenu(&d.menu);
        // A plain click opens the menu too, as a menu-bar item does.
        QObject::connect(d.tray.get(), &QSystemTrayIcon::activated, &d.menu,
                         [&d](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger)
                                 d.menu.popup(d.tray->geometry().bottomLeft());
                         });
    }
    d.tray->show();
}

void StatusItem::hide()
{
    if (m_impl->tray)
        m_impl->tray->hide();
}

void StatusItem::setImage(const QIcon& image)
{
    m_impl->image = image;
    if (m_impl->tray)
        m_impl->tray->setIcon(image);
}

void StatusItem::setAlternateImage(const QIcon& image) { m_impl->alternateImage = image; }

QIcon StatusItem::image() const { return m_impl->image; }

QIcon StatusItem::alternateImage() const { return m_impl->alternateImage; }

void StatusItem::setToolTip(const QString& text)
{
    m_impl->toolTip = text;
    if (m_impl->tray)
        m_impl->tray->setToolTip(text);
}

QString StatusItem::toolTip() const { return m_impl->toolTip; }

QAction* StatusItem::addItem(const QString& title, int tag, std::function<void()> action)
{
    QAction* item = m_impl->menu.addAction(title);
    item->setData(tag);
    if (action)
        QObject::connect(item, &QAction::triggered, item, [action = std::move(action)] { action(); });
    return item;
}

void StatusItem::addSeparator() { m_impl->menu.addSeparator(); }

QAction* StatusItem::itemWithTag(int tag) const
{
    for (QAction* action : m_impl->menu.actions())
        if (action->data().isValid() && action->data().toInt() == tag)
            return action;
    return nullptr;
}

void StatusItem::setValidator(std::function<bool(int tag)> validator)
{
    m_impl->validator = std::move(validator);
    m_impl->validate();
}

void StatusItem::update() { m_impl->validate(); }

QMenu& StatusItem::menu() { return m_impl->menu; }

QSystemTrayIcon* StatusItem::trayIcon() const { return isShown() ? m_impl->tray.get() : nullptr; }

}  // namespace host::ui
