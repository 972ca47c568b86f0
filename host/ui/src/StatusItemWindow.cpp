#include "StatusItemWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace host::ui {

StatusItemWindow::StatusItemWindow(QMenu& menu) : m_button(new QToolButton(this))
{
    setObjectName(QStringLiteral("StatusItemWindow"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    m_button->setObjectName(QStringLiteral("StatusItemButton"));
    m_button->setMenu(&menu);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_button->setIconSize(QSize(32, 32));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    // The window is sized to its button, with no size limits for the window system to keep.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(m_button);
}

void StatusItemWindow::setImage(const QIcon& image)
{
    m_button->setIcon(image);
    setWindowIcon(image);
}

void StatusItemWindow::setToolTip(const QString& text)
{
    // The tray shows the tool tip on hover; here it is the button's text, always in sight.
    m_button->setText(text);
    m_button->setToolTip(text);
    adjustSize();
}

void StatusItemWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    showMinimized();
}

}  // namespace host::ui
