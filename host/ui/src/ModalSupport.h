#pragma once
// What alerts and panels share: they run on the main thread, at a window level, are closed by a quit, and answer
// at once where nobody can answer them.
#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>

#include "host/Dispatch.h"
#include "host/Thread.h"
#include "host/ui/WindowController.h"

namespace host::ui {

// Runs work on the main thread: here when already on it, else through the main queue, waiting for it.
template <typename Result>
Result onMainThread(const std::function<Result()>& work)
{
    if (host::isMainThread())
        return work();
    Result result{};
    host::dispatch::sync(host::dispatch::mainQueue(), [&] { result = work(); });
    return result;
}

inline void applyLevel(QWidget& window, WindowLevel level)
{
    window.setWindowFlag(Qt::WindowStaysOnTopHint, level != WindowLevel::Normal);
}

namespace detail {

// Without a display (Qt's offscreen platform) and without a scripted answerer nobody can answer a modal.
bool nobodyCanAnswer();
// Logs a modal that is answered without being shown, with the reason, so that its texts are not lost.
void logUnshownModal(const char* kind, const std::string& text, const std::string& outcome);

// An open alert or panel, known to the quit while it lives. Main thread.
class OpenModal {
public:
    explicit OpenModal(QDialog& dialog);
    ~OpenModal();
    OpenModal(const OpenModal&) = delete;
    OpenModal& operator=(const OpenModal&) = delete;

private:
    QDialog* m_dialog;
};

// A modal loop on the main thread's stack, counted while it runs. Main thread.
class ModalLoop {
public:
    ModalLoop();
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;
};

}  // namespace detail
}  // namespace host::ui
