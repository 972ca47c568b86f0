#include "host/ui/Quit.h"

#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <vector>

#include "ModalSupport.h"
#include "host/Log.h"
#include "host/ui/ModalAnswerer.h"

namespace host::ui {
namespace {

std::atomic<bool> g_quitting{false};
// The main thread's: the alerts and panels open now, the modal loops on its stack and what waits for them to end.
std::vector<QPointer<QDialog>> g_open;
int g_loops = 0;
std::vector<std::function<void()>> g_afterLoops;

void closeOpenModals()
{
    // A copy: closing one ends its loop, and what runs after it may open or close others.
    const std::vector<QPointer<QDialog>> open = g_open;
    for (const QPointer<QDialog>& dialog : open)
        if (dialog)
            dialog->reject();
}

// From the main queue, so that the code after the last modal's return (a window's own method that asked) has left
// the stack before a block that may destroy that window runs.
void runBlocksAfterLoops()
{
    if (g_loops > 0)
        return;  // a new loop began meanwhile: its end runs them
    std::vector<std::function<void()>> blocks;
    blocks.swap(g_afterLoops);
    for (std::function<void()>& block : blocks)
        block();
}

}  // namespace

void beginQuit()
{
    g_quitting = true;
    if (host::isMainThread())
        closeOpenModals();
    else
        host::dispatch::async(host::dispatch::mainQueue(), [] { closeOpenModals(); });
}

bool isQuitting() { return g_quitting.load(); }

void endQuit() { g_quitting = false; }

bool modalLoopRunning() { return g_loops > 0; }

void afterModalLoops(std::function<void()> block)
{
    if (host::isMainThread() && g_loops == 0) {
        block();
        return;
    }
    if (host::isMainThread()) {
        g_afterLoops.push_back(std::move(block));
        return;
    }
    host::dispatch::async(host::dispatch::mainQueue(), [block = std::move(block)]() mutable {
        if (g_loops == 0)
            block();
        else
            g_afterLoops.push_back(std::move(block));
    });
}

namespace detail {

bool nobodyCanAnswer()
{
    return !ScriptedAnswerer::installed() && QGuiApplication::platformName() == QLatin1String("offscreen");
}

void logUnshownModal(const char* kind, const std::string& text, const std::string& outcome)
{
    host::log("%s: %s [%s]", kind, text.c_str(), outcome.c_str());
}

OpenModal::OpenModal(QDialog& dialog) : m_dialog(&dialog) { g_open.emplace_back(&dialog); }

OpenModal::~OpenModal()
{
    g_open.erase(std::remove_if(g_open.begin(), g_open.end(),
                                [this](const QPointer<QDialog>& d) { return !d || d.data() == m_dialog; }),
                 g_open.end());
}

ModalLoop::ModalLoop() { ++g_loops; }

ModalLoop::~ModalLoop()
{
    if (--g_loops == 0 && !g_afterLoops.empty())
        host::dispatch::async(host::dispatch::mainQueue(), [] { runBlocksAfterLoops(); });
}

}  // namespace detail
}  // namespace host::ui
