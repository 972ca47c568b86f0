/*
 * Runs interval shooting: a worker releases the shutter, counts down to the next release and
 * reports each stage to the registered listeners as an event code. Start() stores the interval and
 * the shot limit and launches the worker, which prepares the camera, alternates between countdown
 * and release, and then puts the camera's settings back. The worker writes the remaining time and
 * the shot count as it goes, and the Format methods turn them into text. A failed release or a
 * stop request ends a run early, and the last event tells whether the limit was met.
 */
#include "panels/sequences/CIntervalEventControl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/DebugLog.h"
#include "sequences/SequenceCamera.h"

namespace {

using Clock = std::chrono::steady_clock;
using sequence::kAFTimeoutMs;

constexpr long kCountdownPollMs = 500;

// Fractions are cut off, so 1.9 s counts as 1. The steady clock keeps a change of the system time
// from altering an interval.
long long WholeSecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
}

}  // namespace

CIntervalEventControl::CIntervalEventControl() : m_pCamera(CKVCamera::GetInstance()) {}

CIntervalEventControl::~CIntervalEventControl()
{
    {
        std::lock_guard<std::mutex> hold(m_startLock);
        // From here on Start() returns false, so a listener called during the final stop cannot
        // begin another run.
        m_closing = true;
    }
    // Destroyed by a listener of the run's end, on the worker itself: that thread is not joined but only returns
    // from here on, touching nothing of the engine.
    Stop();
}

// A known id gets its callback and context replaced in place, so no id is listed twice.
void CIntervalEventControl::AddListener(std::uint64_t id, IntervalEventProc callback, void* context)
{
    std::lock_guard<std::mutex> hold(m_listenerLock);
    for (IntervalEventListener& listener : m_listeners) {
        if (listener.id == id) {
            listener.callback = callback;
            listener.context = context;
            return;
        }
    }
    m_listeners.push_back({id, callback, context});
}

void CIntervalEventControl::RemoveListener(std::uint64_t id)
{
    std::lock_guard<std::mutex> hold(m_listenerLock);
    const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                 [id](const IntervalEventListener& listener) { return listener.id == id; });
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

// The callbacks run on a copy and without the lock, so a listener may add or remove listeners,
// itself included, without a deadlock. Such a change counts from the next code on.
void CIntervalEventControl::NotifyListeners(int code)
{
    std::vector<IntervalEventListener> listeners;
    {
        std::lock_guard<std::mutex> hold(m_listenerLock);
        listeners = m_listeners;
    }
    for (const IntervalEventListener& listener : listeners) {
        if (listener.callback)
            listener.callback(code, listener.context);
    }
}

// Returns false while a run is going or once destruction has begun. The check and Prepare(), which
// sets m_running, share one lock, so only one of two simultaneous calls gets through.
bool CIntervalEventControl::Start(int hours, int minutes, int seconds, int count)
{
    {
        std::lock_guard<std::mutex> hold(m_startLock);
        if (m_closing || m_running.load())
            return false;
        Prepare(hours, minutes, seconds, count);
    }
    // Started by a listener of the last run's end, on that run's worker: that thread ends once its listeners
    // return, and is joined by the next call from another thread.
    m_worker.Start([this](std::stop_token stop) { IntervalShootingThreadProc(stop); });
    return true;
}

void CIntervalEventControl::Prepare(int hours, int minutes, int seconds, int count)
{
    // Worked out in 64 bits: no product of the three can overflow.
    m_interval = static_cast<long long>(hours) * 3600 + static_cast<long long>(minutes) * 60 + seconds;
    // With nothing remaining, the first pass of the loop releases at once instead of waiting a
    // full interval.
    m_remaining = 0;
    m_shotLimit = count;
    m_shotsTaken = 0;
    m_running = true;
}

// The worker looks at the request between shots, so a release in progress is finished first and
// the camera is still restored.
void CIntervalEventControl::RequestStop() { m_worker.RequestStop(); }

long CIntervalEventControl::Stop()
{
    m_worker.Stop();
    return 0;
}

bool CIntervalEventControl::WaitForEnd(long timeoutMs)
{
    return m_worker.WaitForEnd(std::chrono::milliseconds(timeoutMs));
}

// Leading units that are zero are dropped: 3725 gives "1 h 2 m 5 s", 125 gives "2 m 5 s" and 42
// gives "42 s". Once there are hours the other two stay, so 3600 gives "1 h 0 m 0 s".
void CIntervalEventControl::FormatRemainTime(long long remaining, std::string& out)
{
    const long long h = remaining / 3600;
    const long long m = (remaining - h * 3600) / 60;
    const long long s = remaining - h * 3600 - m * 60;
    char text[64];
    if (h >= 1)
        std::snprintf(text, sizeof text, "%lld h %lld m %lld s", h, m, s);
    else if (m < 1)
        std::snprintf(text, sizeof text, "%lld s", s);
    else
        std::snprintf(text, sizeof text, "%lld m %lld s", m, s);
    out = text;
}

// Three shots of ten give "3/10"; under kNoLimit the text is just "3".
void CIntervalEventControl::FormatShotCount(int taken, int limit, std::string& out)
{
    char text[32];
    if (limit == kNoLimit)
        std::snprintf(text, sizeof text, "%d", taken);
    else
        std::snprintf(text, sizeof text, "%d/%d", taken, limit);
    out = text;
}

void CIntervalEventControl::FormatRemainTime(std::string& out) const { FormatRemainTime(m_remaining.load(), out); }

void CIntervalEventControl::FormatShotCount(std::string& out) const
{
    FormatShotCount(m_shotsTaken.load(), m_shotLimit.load(), out);
}

void CIntervalEventControl::IntervalShootingThreadProc(const std::stop_token& stop)
{
    // Sent before the camera is looked at, so listeners get a begin and an end even for a run
    // without a session.
    NotifyListeners(INTERVAL_EVENT_RUN_BEGIN);
    CKVCamera* const session = m_pCamera;
    IRavel* const ravel = session ? session->m_pRavel : nullptr;
    if (!session || !ravel) {
        m_running = false;
        NotifyListeners(m_shotsTaken.load() == m_shotLimit.load() ? INTERVAL_EVENT_COMPLETED : INTERVAL_EVENT_ENDED);
        return;
    }
    CKVCamera& camera = *session;

    // Preparing the camera.
    const bool seamless = camera.IsLiveviewSeamlessSupport();
    long savedZoom = 1;
    bool switched = false;
    // A seamless camera's zoom is read before the priority switch. That value stands unless the
    // read after live view has stopped finds a zoom other than 1.
    if (seamless) {
        savedZoom = static_cast<long>(camera.m_throughImageZoom);
        switched = camera.SetTempPCPriorityMode(sequence::kSequenceRefresh) != 0;
    }
    const bool liveViewWasOn = ravel->IsAppStartLiveView() != 0;
    if (liveViewWasOn)
        ravel->SetAppStopLiveView(RunningFunction{sequence::kSequenceFunction});
    if (!camera.IsQM1()) {
        const long zoom = static_cast<long>(camera.m_throughImageZoom);
        if (zoom != 1) {
            camera.SetThroughImageZoomNotify(1, false, false, kZoomTimeoutMs, sequence::kSequenceFunction);
            savedZoom = zoom;
        }
    }
    const bool restoreZoom = liveViewWasOn && savedZoom != 1;
    if (restoreZoom && !seamless)
        camera.ApplyAFSettings(kAFTimeoutMs);
    if (!seamless)
        switched = camera.SetTempPCPriorityMode(sequence::kSequenceRefresh) != 0;

    // AF-C gives way to AF-S for the run, and afSwitched records that it has to be written back.
    // If the change fails, afOk skips the shooting, but the restoring below still takes place.
    bool afOk = true, afSwitched = false;
    long focusMode = 0;
    if (sequence::InPCPriority(camera) && sequence::CachedLong(camera, "FocusMode", &focusMode) &&
        focusMode == kFocusModeAFC) {
        if (sequence::WriteFocusModeWait(camera, kFocusModeAFS)) {
            debugmsg("CIntervalEventControl::IntervalShootingThreadProc SetFocusMode AF-S");
            afSwitched = true;
        } else {
            debugmsg("CIntervalEventControl::IntervalShootingThreadProc SetFocusMode AF-S error");
            afOk = false;
        }
    }

    // Shooting. The limit is tested before the first release too, so that a limit of 0 takes no picture.
    if (sequence::InPCPriority(camera) && afOk) {
        const long long interval = m_interval.load();
        const int limit = m_shotLimit.load();
        Clock::time_point started = Clock::now();
        for (;;) {
            if (limit != kNoLimit && m_shotsTaken.load() >= limit)
                break;
            bool shootNow = true;
            if (m_remaining.load() > 0) {
                // Worked out anew from the start of the last shot instead of being counted down,
                // so late wake-ups do not add up. With an interval of 10 s and 3.4 s gone, 7
                // remain.
                const long long r = std::max(0LL, interval - WholeSecondsSince(started));
                if (r != m_remaining.load()) {
                    m_remaining = r;
                    NotifyListeners(INTERVAL_EVENT_REMAIN_CHANGED);
                }
                shootNow = m_remaining.load() <= 0;
            }
            if (shootNow) {
                NotifyListeners(INTERVAL_EVENT_REMAIN_CHANGED);
                NotifyListeners(INTERVAL_EVENT_SHOT_BEGIN);
                started = Clock::now();
                const long result = sequence::ReleaseOnce(camera);
                NotifyListeners(INTERVAL_EVENT_SHOT_END);
                // The release counts towards the interval: 10 s with a 3 s release leave 7. A
                // release longer than the interval leaves 0, and the next one follows without a
                // countdown.
                const long long took = WholeSecondsSince(started);
                // A failed release took no picture: it is not counted, and the run ends with 205.
                if (result == 0) {
                    const int taken = m_shotsTaken.load();
                    m_shotsTaken = limit == kNoLimit ? std::min(taken + 1, kUnlimitedCountCap) : taken + 1;
                }
                m_remaining = std::max(0LL, interval - took);
                NotifyListeners(INTERVAL_EVENT_REMAIN_CHANGED);
                if (result != 0)
                    break;
                // Tested here as well, so that the run ends with its last shot and not after one
                // more wait.
                if (limit != kNoLimit && m_shotsTaken.load() >= limit)
                    break;
            }
            // The countdown is looked at every 500 ms at most, and at each whole second, so that a shot starts
            // when its second comes rather than up to half a second later.
            long waitMs = 0;
            // At 3200 ms after the shot's start the wait is 500 ms; at 3700 ms it is 300 ms, which
            // ends on the fourth second.
            if (m_remaining.load() > 0) {
                const auto elapsed =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
                waitMs = std::min<long>(kCountdownPollMs, 1000 - static_cast<long>(elapsed % 1000));
            }
            if (platform::Worker::WaitForStop(stop, std::chrono::milliseconds(waitMs)))
                break;
        }
    }

    // Restoring the camera, in reverse.
    if (afSwitched) {
        if (sequence::WriteFocusModeWait(camera, kFocusModeAFC))
            debugmsg("CIntervalEventControl::IntervalShootingThreadProc SetFocusMode AF-C");
        else
            debugmsg("CIntervalEventControl::IntervalShootingThreadProc SetFocusMode AF-C error");
    }
    // The priority mode goes back before the zoom. Where the camera is not seamless,
    // ApplyAFModeSettings() has to come before the zoom as well.
    if (switched) {
        if (seamless) {
            camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 1, sequence::kSequenceRefresh);
            if (restoreZoom)
                ravel->SetThroughImageZoom(savedZoom);
        } else {
            ravel->ReSetAppCameraPriorityMode();
            if (restoreZoom) {
                camera.ApplyAFModeSettings(kAFTimeoutMs);
                camera.SetThroughImageZoomNotify(savedZoom, false, false, kZoomTimeoutMs, sequence::kSequenceFunction);
            }
        }
    } else if (restoreZoom) {
        if (seamless) {
            ravel->SetThroughImageZoom(savedZoom);
        } else {
            camera.ApplyAFModeSettings(kAFTimeoutMs);
            camera.SetThroughImageZoomNotify(savedZoom, false, false, kZoomTimeoutMs, sequence::kSequenceFunction);
        }
    }
    if (liveViewWasOn)
        ravel->SetAppLiveViewMode(true, true);

    // A reached limit counts as completed even if a stop was requested during the last shot.
    const int end = m_shotsTaken.load() == m_shotLimit.load() ? INTERVAL_EVENT_COMPLETED : INTERVAL_EVENT_ENDED;
    // Cleared before the last event, so that a listener of that event can call Start() again
    // straight away.
    m_running = false;
    NotifyListeners(end);
}
