/*
 * Adds the bracketing panel to the host's panels, passes its time-lapse events to the tool and
 * ends its runs at shutdown. The attach step needs the panel made; without one it does nothing.
 */
#include "SequencePanels.h"

#include "HostPanels.h"
#include "PanelHostTool.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/sequences/KVTCtrlSequentialShooting.h"
#include "platform/DebugLog.h"

namespace {

// Up to one release and the camera's restoring.
constexpr long kSequenceEndBoundMs = 60000;

// The context is the tool given at registration, so it must outlive the registration.
long IntervalEvent(int code, void* context)
{
    static_cast<PanelHostTool*>(context)->NoteIntervalEvent(code);
    return 0;
}

}  // namespace

void AppendSequencePanelEntries(std::vector<PanelEntry>& entries)
{
    entries.push_back({"sequential-shooting", &MakePanel<KVTCtrlSequentialShooting>, 0, 0});
}

void AttachSequenceEvents(PanelHostTool& tool)
{
    if (auto* panel = dynamic_cast<KVTCtrlSequentialShooting*>(tool.Host().FindPanel(PANEL_ID_SEQUENTIAL_SHOOTING)))
        panel->Timelapse().SetIntervalEventCallback(&IntervalEvent, &tool);
}

bool ShutDownSequences(PanelHostTool& tool)
{
    bool ended = true;
    if (auto* panel = dynamic_cast<KVTCtrlSequentialShooting*>(tool.Host().FindPanel(PANEL_ID_SEQUENTIAL_SHOOTING))) {
        // Cleared before the stop, so the ending run no longer reports to the tool.
        panel->Timelapse().ClearIntervalEventCallback();
        panel->AbortBKTShoot();
        panel->Timelapse().Engine().RequestStop();
        // The engine is waited for only if the bracketing wait succeeded; each wait has its own
        // bound.
        ended = panel->WaitForSequenceEnd(kSequenceEndBoundMs) &&
                panel->Timelapse().Engine().WaitForEnd(kSequenceEndBoundMs);
        if (!ended)
            debugmsg("PanelHostTool: a sequence did not end in time");
    }
    if (KVTCtrlLiveview* hub = tool.Hub())
        hub->ShutdownLiveView(true);
    return ended;
}
