#pragma once
// The host of a set of panels over the camera session: it makes the panels a host program chooses, gives each its
// user-interface callback, loads their settings, feeds the top panels with the session's codes through one session
// listener, keeps the session's watched list (the status menu's properties followed by those of the shown panels)
// and at the end saves and releases every panel, the last made first.
//
// One owner thread: panels live on the main thread. A session code raised there reaches the panels at once; one
// raised on another thread (the bridge's session thread, the camera-event or image-reading thread) is queued and
// reaches them on the main thread, in order. An image announced with 102 is held across the hop; live-view frame
// codes are coalesced, so that a busy main thread skips frames. An exception a panel throws stops at the host and
// is logged.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panels/framework/MainThreadInbox.h"
#include "panels/framework/PanelRef.h"
#include "panels/framework/PanelsExport.h"
#include "ravel/RavelTypes.h"

class CCameraData;
class CKVCamera;

// One panel a host makes.
struct PanelEntry {
    std::string name;  // how the host's user names it
    std::function<PanelRef()> make;
    std::uint32_t parentId = 0;   // 0: a top panel; else the control id of a container made before it
    std::uint64_t eventMask = 0;  // the panel events and framework codes it takes from its container
    // false: a top panel that takes its codes from another panel (the live-view panels from the live-view hub),
    // not from the host.
    bool fedByHost = true;
};

class PANELS_API PanelHost {
public:
    // A panel's report: its control id and the code, on the main thread.
    using ReportSink = std::function<void(std::uint32_t controlId, long code)>;
    // A session code after every panel fed by the host took it, on the main thread.
    using DeliverySink = std::function<void(long code)>;
    struct PanelInfo {
        std::string name;
        std::uint32_t controlId = 0;
        std::uint32_t parentId = 0;
        bool shown = false;
    };

    // Without a camera session the panels are made and driven, but nothing reaches a camera. The session outlives
    // the host.
    PanelHost(CKVCamera* camera, std::vector<std::string> statusMenuProperties);
    ~PanelHost();  // Finish
    PanelHost(const PanelHost&) = delete;
    PanelHost& operator=(const PanelHost&) = delete;

    void SetReportSink(ReportSink sink);
    void SetDeliverySink(DeliverySink sink);
    // Main thread, once: makes the panels in order, adds each to its container, sets the callbacks, loads the
    // settings, registers the session listener, rebuilds the active lists and the watched list. False when an entry
    // makes no panel or names no container made before it; the panels made until then stay.
    bool Start(const std::vector<PanelEntry>& entries);
    // Main thread: withdraws the listener (a code still on its way is dropped), saves the top panels' settings,
    // clears the callbacks and releases every panel, the last made first; the watched list is the status menu's
    // again.
    void Finish();

    std::vector<PanelInfo> Panels() const;
    // The first panel made with that control id, or null.
    KVTBase* FindPanel(std::uint32_t controlId) const;
    // False when no panel has that id.
    bool ShowPanel(std::uint32_t controlId, bool show);
    void SaveSettings();
    void LoadSettings();
    void UpdateMonitorProperties();

private:
    struct Slot {
        PanelHost* host = nullptr;
        std::string name;
        PanelRef panel;
        std::uint32_t parentId = 0;
        bool fedByHost = true;
    };

    static long SessionListener(RSDK_HANDLE camera, long code, void* context);
    static long PanelCallback(long code, void* context, long param1, long param2);
    // The code into every top panel (main thread); image is the image announced with 102.
    void Deliver(long code, CCameraData* image);
    void UpdateActiveLists();
    // The top panels' settings, read from the file once for all of them.
    void LoadTopPanels();
    Slot* FindSlot(std::uint32_t controlId) const;

    CKVCamera* const m_pCamera;
    const std::vector<std::string> m_statusMenuProperties;
    ReportSink m_reportSink;
    DeliverySink m_deliverySink;
    std::vector<std::unique_ptr<Slot>> m_slots;  // in the order made; a slot is its panel's callback context
    std::unique_ptr<MainThreadInbox> m_inbox;    // while the listener is registered
};
