#pragma once
// What alerts and panels share: they run on the main thread, at a window level.
#include <QWidget>

#include <functional>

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

} // namespace host::ui
