#pragma once
// A window controller owns one window loaded from a layout of a bundle. The window is loaded on first use; the
// subclass sets it up in windowDidLoad() and reaches its widgets as outlets by object name. Its calls onto the main
// queue (onMain, mainCalls) run only while it lives.
#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "host/ui/Export.h"
#include "host/ui/Layout.h"
#include "host/ui/MainCalls.h"

class QWidget;

namespace host {
class Bundle;
}

namespace host::ui {

// Window levels, from plain windows up: a window above the normal level stays on top of the others.
enum class WindowLevel { Normal = 0, Floating = 3, ModalPanel = 8, Status = 25 };

class HOST_UI_API WindowController {
public:
    // The bundle (retained while the controller lives) holds "<layoutName>.ui" and the strings of the window.
    WindowController(host::Bundle& bundle, std::string layoutName);
    virtual ~WindowController();  // destroys the window

    WindowController(const WindowController&) = delete;
    WindowController& operator=(const WindowController&) = delete;

    // The window, loaded (and set up by windowDidLoad) on the first call; nullptr when the layout cannot be loaded
    // (loadError() tells why).
    QWidget* window();
    bool isWindowLoaded() const;
    const std::string& loadError() const;
    const std::string& layoutName() const;
    host::Bundle& bundle() const;

    template <typename T = QWidget>
    T* outlet(const char* name)
    {
        return findOutlet<T>(window(), name);
    }
    // Connects a button outlet's click to action; false when there is no such button.
    bool onClicked(const char* buttonName, std::function<void()> action);

    void showWindow();  // shows the window, raises it and makes it active
    void close();       // closes it as the user would: windowShouldClose() may refuse
    bool isVisible() const;
    void setLevel(WindowLevel level);
    WindowLevel level() const;

    // The bundle's localized string for key (the key itself when missing), from the "Localizable" table.
    QString localized(const std::string& key) const;

    // Calls onto the main queue that run only while this controller lives; work on another thread hands its
    // results back through a copy of mainCalls().
    MainCalls mainCalls() const;
    void onMain(std::function<void()> block) const;

protected:
    // Ends the controller's main-queue calls; a subclass's destructor calls it first, before its own members go.
    void endMainCalls();
    virtual void windowDidLoad() {}
    // Asked when the window is about to close (by close() or by the user); false keeps it open.
    virtual bool windowShouldClose() { return true; }
    virtual void windowWillClose() {}

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace host::ui
