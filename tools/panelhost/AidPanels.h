#pragma once
// The live-view aids among the panels the panel host makes: the histogram (fed through the live-view hub), the
// assist-tool container with the overlay, guideline and white/black warning panels, and the guideline view.
#include <vector>

#include "panels/host/PanelHost.h"

// After the live-view hub's rows: each of these panels registers with the hub.
void AppendAidPanelEntries(std::vector<PanelEntry>& entries);
