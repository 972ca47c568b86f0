#pragma once
// The panel host as a tool: the tether service and its camera session as the application's delegate starts them,
// the panels over that session, and the commands read from standard input, each answered with one line. Everything
// here runs on the main thread; it ends the way the menu's exit does.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "panels/host/PanelHost.h"

namespace host {
class Timer;
}
class LiveViewAids;
class TetherTask;
class KVTCtrlLiveview;
class KVTCtrlLiveviewNav;
class KVTCtrlLiveViewSwitchAndZoom;

// The live-view frames the host has seen: fetched by the hub, handed to its listeners, and of those the distinct
// frame numbers and the last one.
struct FrameStats {
    std::uint64_t fetched = 0;
    std::uint64_t passed = 0;
    std::uint64_t distinct = 0;
    std::uint64_t last = 0;  // 0 before the first numbered frame
};

class PanelHostTool {
public:
    using Printer = std::function<void(const std::string& line)>;
    // Which panel reports are printed: none, those a person waits for (every code but the live-view frames each
    // panel passes on), or all.
    enum class Reports { Off, Events, All };

    PanelHostTool(TetherTask& delegate, Printer print);
    ~PanelHostTool();

    // After the delegate's launch: makes the panels over the service's session. False when the service did not
    // start (the delegate is ending the application then).
    bool Start();
    // One line of input; its reply is printed (an empty line gets none).
    void HandleLine(const std::string& line);
    // The orderly end, once: the panels' settings are saved and the panels released, then the delegate takes the
    // service down off the main thread and ends the main loop. Asked for while the host is inside a command or
    // its start, or while any wait on the main thread keeps the main loop turning (a panel's call into the camera
    // during a delivery or a timer), so that a signal's handler or a line may run in it, it takes place once the
    // main thread has left it: neither the panels nor the session are released under a call into them.
    void Exit();
    // Called once the end has taken place on the main thread.
    void SetEndedHook(std::function<void()> ended) { m_ended = std::move(ended); }

    PanelHost& Host() { return *m_host; }
    CKVCamera* Session() const;
    void SetReports(Reports which) { m_reports = which; }
    bool Exiting() const { return m_exiting; }
    // The live-view panels the host made; null when it made none.
    KVTCtrlLiveview* Hub() const;
    KVTCtrlLiveviewNav* Navigator() const;
    KVTCtrlLiveViewSwitchAndZoom* SwitchPanel() const;
    const FrameStats& Frames() const { return m_frames; }
    // An interval event of the time-lapse panel (main thread): reported, and the run's end kept.
    void NoteIntervalEvent(int code);
    // The last interval run's end event (203 or 205), 0 before the first.
    int LastIntervalEnd() const { return m_lastIntervalEnd; }
    // The live-view aids' host side; only while the panels exist.
    LiveViewAids& Aids() { return *m_aids; }

private:
    void CountPassedFrame();
    void Report(std::uint32_t controlId, long code);
    void EndBusy();
    void TearDownOutsideWaits();
    void TearDown();

    TetherTask& m_delegate;
    Printer m_print;
    std::unique_ptr<PanelHost> m_host;
    std::unique_ptr<LiveViewAids> m_aids;  // goes before the panels
    Reports m_reports = Reports::Off;
    bool m_exiting = false;
    int m_busy = 0;  // the commands (and the start) on the main thread's stack
    std::function<void()> m_ended;
    std::shared_ptr<host::Timer> m_waitsLeft;  // looks for the main thread's waits to end, once an end is asked for
    FrameStats m_frames;
    int m_lastIntervalEnd = 0;
};
