#pragma once
// The focus panels among the panels the panel host makes: the focus-setting panel and the AF-area panel, both
// registering with the live-view hub.
#include <vector>

#include "panels/host/PanelHost.h"

// After the live-view hub's rows.
void AppendFocusPanelEntries(std::vector<PanelEntry>& entries);
