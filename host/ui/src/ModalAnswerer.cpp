/*
 * Answers modals from a queue filled in advance, so that alerts and panels can run without a
 * person. Constructing a ScriptedAnswerer installs it for the whole process; take then records a
 * request and hands out the front answer if it fits. A missing or unfitting answer goes to a
 * handler, which by default logs and aborts. One mutex guards the queue, the record and the
 * handler.
 */
#include "host/ui/ModalAnswerer.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "host/Log.h"

namespace host::ui {
namespace {

std::atomic<ScriptedAnswerer*> g_installed{nullptr};

const char* kindName(ModalKind kind)
{
    switch (kind) {
    case ModalKind::Alert: return "alert";
    case ModalKind::OpenPanel: return "open panel";
    case ModalKind::SavePanel: return "save panel";
    }
    return "modal";
}

void logAndAbort(const ModalRequest& request, const std::string& why)
{
    host::log("ScriptedAnswerer: unexpected %s \"%s\" (%s): %s", kindName(request.kind), request.title.c_str(),
              request.message.c_str(), why.c_str());
    std::abort();
}

// Why the answer does not fit the request, or an empty text when it does.
std::string mismatch(const ModalRequest& request, const ModalAnswer& answer)
{
    const bool alert = request.kind == ModalKind::Alert;
    // leaveOpen fits alerts and panels alike, so it is accepted before the kinds are compared.
    if (answer.leaveOpen)
        return {};
    if (alert != answer.forAlert)
        return alert ? "the next answer is for a panel" : "the next answer is for an alert";
    // Buttons count from zero: with two of them, 0 and 1 fit and 2 is refused.
    if (alert && (answer.button < 0 || static_cast<std::size_t>(answer.button) >= request.buttons.size()))
        return "the alert has no button " + std::to_string(answer.button);
    return {};
}

}  // namespace

struct ScriptedAnswerer::Impl {
    mutable std::mutex mutex;
    std::deque<ModalAnswer> answers;
    std::vector<ModalRequest> shown;
    UnexpectedHandler unexpected = logAndAbort;
};

ScriptedAnswerer::ScriptedAnswerer() : m_impl(std::make_unique<Impl>())
{
    ScriptedAnswerer* none = nullptr;
    if (!g_installed.compare_exchange_strong(none, this)) {
        host::log("ScriptedAnswerer: a second answerer while one is installed");
        std::abort();
    }
}

ScriptedAnswerer::~ScriptedAnswerer()
{
    ScriptedAnswerer* self = this;
    // The slot is cleared only if it holds this object.
    g_installed.compare_exchange_strong(self, nullptr);
}

ScriptedAnswerer* ScriptedAnswerer::installed() { return g_installed.load(); }

void ScriptedAnswerer::push(ModalAnswer answer)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->answers.push_back(std::move(answer));
}

std::size_t ScriptedAnswerer::pending() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->answers.size();
}

std::vector<ModalRequest> ScriptedAnswerer::shown() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->shown;
}

void ScriptedAnswerer::onUnexpected(UnexpectedHandler handler)
{
    std::lock_guard lock(m_impl->mutex);
    // An empty handler restores the default, so take can call the handler without checking it.
    m_impl->unexpected = handler ? std::move(handler) : logAndAbort;
}

std::optional<ModalAnswer> ScriptedAnswerer::take(const ModalRequest& request)
{
    UnexpectedHandler unexpected;
    std::string why;
    {
        std::lock_guard lock(m_impl->mutex);
        // Recorded before matching, so that shown also lists requests that got no answer.
        m_impl->shown.push_back(request);
        if (m_impl->answers.empty()) {
            why = "no answer is queued";
        } else {
            why = mismatch(request, m_impl->answers.front());
            // An answer that does not fit stays at the front, and the next request is compared
            // with it again.
            if (why.empty()) {
                ModalAnswer answer = std::move(m_impl->answers.front());
                m_impl->answers.pop_front();
                return answer;
            }
        }
        unexpected = m_impl->unexpected;
    }
    unexpected(request, why);  // outside the lock: the handler may look at the answerer
    // Reached only with a handler that returns; the default one aborts.
    return std::nullopt;
}

}  // namespace host::ui
