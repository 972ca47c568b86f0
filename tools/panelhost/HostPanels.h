#pragma once
// The panels the panel host makes, in order.
#include <vector>

#include "panels/PanelHost.h"

std::vector<PanelEntry> HostPanelEntries();
