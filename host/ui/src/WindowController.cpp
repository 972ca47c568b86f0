/*
 * Loads a window from a bundle's layout when window() is first called and keeps it, closed or not,
 * as long as the controller lives. A close event on that window passes through CloseGuard, which
 * asks windowShouldClose() and, if the close may go on, calls windowWillClose(). Subclasses set up
 * their widgets in windowDidLoad(). Calls queued through onMain() hang on the controller's
 * Lifetime and are dropped once it ends.
 */
#include "host/ui/WindowController.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QWidget>

#include "host/Bundle.h"
#include "host/ui/Localized.h"

namespace host::ui {
namespace {

// Asks the controller before its window closes, whoever closes it.
class CloseGuard final : public QObject {
public:
    CloseGuard(std::function<bool()> shouldClose, std::function<void()> willClose)
        : m_shouldClose(std::move(shouldClose)), m_willClose(std::move(willClose))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            if (!m_shouldClose()) {
                event->ignore();
                // True keeps the event from the widget, and the ignored event makes
                // QWidget::close() leave the window open.
                return true;
            }
            m_willClose();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_shouldClose;
    std::function<void()> m_willClose;
};

}  // namespace

struct WindowController::Impl {
    host::Bundle* bundle = nullptr;
    std::string layoutName;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<CloseGuard> guard;
    bool triedLoading = false;
    std::string loadError;
    WindowLevel level = WindowLevel::Normal;
    Lifetime lifetime;
};

WindowController::WindowController(host::Bundle& bundle, std::string layoutName) : m_impl(std::make_unique<Impl>())
{
    bundle.retain();
    m_impl->bundle = &bundle;
    m_impl->layoutName = std::move(layoutName);
}

WindowController::~WindowController()
{
    // Ended before anything is torn down, so that calls still queued on the main thread do not run
    // into a controller that has gone.
    m_impl->lifetime.end();
    // The window goes first: its close guard refers to this controller.
    if (m_impl->window)
        m_impl->window->removeEventFilter(m_impl->guard.get());
    m_impl->window.reset();
    m_impl->guard.reset();
    m_impl->bundle->release();
}

QWidget* WindowController::window()
{
    Impl& d = *m_impl;
    if (!d.triedLoading) {
        // Set before the load, so a layout that failed is not tried again and loadError() keeps
        // its reason. A window() call from within windowDidLoad() gets the loaded window instead
        // of starting over.
        d.triedLoading = true;
        d.window = loadLayout(*d.bundle, d.layoutName, nullptr, &d.loadError);
        if (d.window) {
            d.guard = std::make_unique<CloseGuard>([this] { return windowShouldClose(); },
                                                   [this] { windowWillClose(); });
            d.window->installEventFilter(d.guard.get());
            if (d.level != WindowLevel::Normal)
                d.window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            // Comes last: the guard and the level are in place, and the subclass may already ask
            // for outlets or close the window.
            windowDidLoad();
        }
    }
    return d.window.get();
}

bool WindowController::isWindowLoaded() const { return m_impl->window != nullptr; }

const std::string& WindowController::loadError() const { return m_impl->loadError; }

const std::string& WindowController::layoutName() const { return m_impl->layoutName; }

host::Bundle& WindowController::bundle() const { return *m_impl->bundle; }

bool WindowController::onClicked(const char* buttonName, std::function<void()> action)
{
    auto* button = outlet<QAbstractButton>(buttonName);
    if (!button)
        return false;
    // The button is also the context object, so the connection goes when the button does.
    // Connections add up: two calls for one button run both actions at each click.
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
    return true;
}

void WindowController::showWindow()
{
    if (QWidget* w = window()) {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void WindowController::close()
{
    // Looks at the member and not at window(), which would load a layout just to close it.
    if (m_impl->window)
        m_impl->window->close();
}

bool WindowController::isVisible() const { return m_impl->window && m_impl->window->isVisible(); }

void WindowController::setLevel(WindowLevel level)
{
    Impl& d = *m_impl;
    // Remembered even without a window; window() applies it after loading.
    d.level = level;
    if (!d.window)
        return;
    const bool onTop = level != WindowLevel::Normal;
    // Only Normal or not matters to the flag, so a change between two other levels leaves the
    // window untouched.
    if (d.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing a window's flags hides it; a shown window is shown again.
    const bool visible = d.window->isVisible();
    d.window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        d.window->show();
}

WindowLevel WindowController::level() const { return m_impl->level; }

QString WindowController::localized(const std::string& key) const { return localizedText(*m_impl->bundle, key); }

MainCalls WindowController::mainCalls() const { return m_impl->lifetime.mainCalls(); }

void WindowController::onMain(std::function<void()> block) const { mainCalls().async(std::move(block)); }

void WindowController::endMainCalls() { m_impl->lifetime.end(); }

}  // namespace host::ui
