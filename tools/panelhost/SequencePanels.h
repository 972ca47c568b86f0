#pragma once
// The sequence panels among the panels the panel host makes: the bracketing panel with its time-lapse panel, and
// what the host keeps of their runs.
#include <vector>

#include "panels/host/PanelHost.h"

class PanelHostTool;

// After the camera-operation controller's and the live-view hub's rows.
void AppendSequencePanelEntries(std::vector<PanelEntry>& entries);
// Once the panels are made: the time-lapse panel's interval events reach the host (as reports of the time-lapse
// panel, on the main thread).
void AttachSequenceEvents(PanelHostTool& tool);
// At the host's end: every running sequence is asked to stop and waited for within a bound, then the live view is
// shut down. False when a sequence did not end in time.
bool ShutDownSequences(PanelHostTool& tool);
