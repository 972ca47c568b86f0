// The camera's history of writes and releases and the refusal of writes on request.
#include "Camera.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

constexpr std::uint16_t kLiveViewSizeProperty = 0xD174;

}  // namespace

// Each write of a registered property uses up one count of its entry: first the writes let
// through, then the refusals. With passing 1 and remaining 2, the first write goes ahead, the next
// two get the response, and the entry is then erased, so a fourth write goes ahead.
std::optional<std::uint16_t> Camera::injectedWriteFailure(const ptp::Transaction& op)
{
    if (op.code != ptp::op::SetDevicePropValue || op.params.empty())
        return std::nullopt;
    auto it = m_writeFailures.find(static_cast<std::uint16_t>(op.params[0]));
    if (it == m_writeFailures.end())
        return std::nullopt;
    if (it->second.passing > 0) {
        --it->second.passing;
        return std::nullopt;
    }
    // Copied out first, because the erase below destroys the entry that holds it.
    const std::uint16_t response = it->second.response;
    if (--it->second.remaining <= 0)
        m_writeFailures.erase(it);
    return response;
}

// Needs m_mutex held by the caller, since it reads the live-view state and the property store. A
// SetDevicePropValue without parameters leaves no entry, and a release with nothing pending is
// noted with code 0.
void Camera::noteHistory(const ptp::Transaction& op, std::span<const std::uint8_t> hostData,
                         const std::optional<Release>& pendingRelease, std::uint16_t response)
{
    if (op.code == ptp::op::SetDevicePropValue && !op.params.empty()) {
        const auto code = static_cast<std::uint16_t>(op.params[0]);
        // The order of zoom, live-view size and live-view changes is what a host gets right or wrong.
        std::optional<bool> running;
        if (code == prop::ThroughImageZoom || code == kLiveViewSizeProperty)
            running = liveViewRunningLocked();
        m_history.noteWrite(m_props, code, op.params.size() > 1 ? op.params[1] : 0, hostData, response, running);
    } else if (op.code == ptp::op::InitiateCapture)
        m_history.noteRelease(pendingRelease ? pendingRelease->code : 0, response);
}

void Camera::failPropertyWrite(std::uint16_t code, std::uint16_t response, int count, int after)
{
    std::lock_guard lock(m_mutex);
    // A count of 0 or less withdraws an earlier request; otherwise the new counts replace what was
    // left of it.
    if (count <= 0)
        m_writeFailures.erase(code);
    else
        m_writeFailures[code] = {response, count, after > 0 ? after : 0};
}

std::vector<HistoryEntry> Camera::history() const
{
    std::lock_guard lock(m_mutex);
    return m_history.entries();
}

void Camera::clearHistory()
{
    std::lock_guard lock(m_mutex);
    m_history.clear();
}

}  // namespace camsim
