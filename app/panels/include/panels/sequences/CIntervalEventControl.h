#pragma once
// The interval shooting engine: a series of pictures at a fixed interval on a worker thread of its own. The worker
// prepares the camera (PC priority, live view stopped, zoom reset, single AF), releases once per interval until the
// shot limit is reached or a stop is asked for, puts the camera back and reports every step to the engine's own
// listeners as an interval event. No event passes through the camera session's notification road.
//
// Threads: the listeners are called on the worker. The listener list is locked and walked over a copy, so that a
// listener may be added or removed while a run reports. The counters are atomics written only by the worker.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "panels/framework/PanelsExport.h"
#include "platform/Worker.h"

class CKVCamera;

// The interval events; no parameter travels with them, the getters give the state.
enum IntervalEventCode : int {
    INTERVAL_EVENT_SHOT_BEGIN = 200,      // a shot is about to be released (always after a 204)
    INTERVAL_EVENT_SHOT_END = 201,        // the release returned, whether it succeeded or not
    INTERVAL_EVENT_RUN_BEGIN = 202,       // the worker started, before it touches the camera
    INTERVAL_EVENT_COMPLETED = 203,       // the run ended with the shots taken equal to the limit
    INTERVAL_EVENT_REMAIN_CHANGED = 204,  // the remaining time was worked out again
    INTERVAL_EVENT_ENDED = 205,           // the run ended any other way
};

// A listener's callback: (event code, context); its result is not used.
using IntervalEventProc = long (*)(int code, void* context);

struct IntervalEventListener {
    std::uint64_t id = 0;
    IntervalEventProc callback = nullptr;
    void* context = nullptr;
};

class PANELS_API CIntervalEventControl {
public:
    // The shot limit of a run without one.
    static constexpr int kNoLimit = -1;
    // A run without a limit stops counting here.
    static constexpr int kUnlimitedCountCap = 99999;

    CIntervalEventControl();
    // Asks a running worker to stop and joins it. A listener may destroy the engine only on the run's end event.
    ~CIntervalEventControl();
    CIntervalEventControl(const CIntervalEventControl&) = delete;
    CIntervalEventControl& operator=(const CIntervalEventControl&) = delete;

    // An entry of the same id takes the new callback and context in place; otherwise one is appended.
    void AddListener(std::uint64_t id, IntervalEventProc callback, void* context);
    // The first entry of that id; an unknown id does nothing.
    void RemoveListener(std::uint64_t id);

    // Starts a run: interval h * 3600 + m * 60 + s seconds, count shots (-1: no limit). False, with nothing
    // started, while a run is still going: the caller stops it first. A listener may start the next run on the
    // last one's end event.
    bool Start(int hours, int minutes, int seconds, int count);
    // Asks the run to stop and waits for its worker; 0 (also without a worker). Not from a listener.
    long Stop();
    // Asks the run to stop and returns at once: the worker ends after the release in progress and the camera's
    // restoring, with 205.
    void RequestStop();
    // Waits at most timeoutMs for the worker to end and joins it; true when none runs any more.
    bool WaitForEnd(long timeoutMs);
    bool IsRunning() const { return m_running.load(); }

    long long GetRemainSeconds() const { return m_remaining.load(); }
    int GetShotCount() const { return m_shotsTaken.load(); }
    int GetShotLimit() const { return m_shotLimit.load(); }
    long long GetInterval() const { return m_interval.load(); }
    // "1 h 2 m 5 s", "2 m 5 s" or "59 s".
    void FormatRemainTime(std::string& out) const;
    // "7/10", or "7" without a limit.
    void FormatShotCount(std::string& out) const;
    static void FormatRemainTime(long long remaining, std::string& out);
    static void FormatShotCount(int taken, int limit, std::string& out);

    // Every listener in list order, on the caller's thread.
    void NotifyListeners(int code);

private:
    void IntervalShootingThreadProc(const std::stop_token& stop);
    // The start lock held: the fields of a new run.
    void Prepare(int hours, int minutes, int seconds, int count);

    CKVCamera* const m_pCamera;
    // Whether a run may start is decided under this lock; the worker starts outside it, since the last run's end
    // listeners may call Start while it joins that run.
    std::mutex m_startLock;
    bool m_closing = false;  // being destroyed: no run starts any more
    std::mutex m_listenerLock;
    std::vector<IntervalEventListener> m_listeners;
    std::atomic<long long> m_interval{0};
    std::atomic<long long> m_remaining{0};
    std::atomic<int> m_shotLimit{0};
    std::atomic<int> m_shotsTaken{0};
    std::atomic<bool> m_running{false};
    platform::Worker m_worker;  // last: its threads end before the fields they use go
};
