#pragma once
// The settings and status panels the panel host makes, each a top panel of its own, after the controller's rows.
#include <vector>

#include "panels/host/PanelHost.h"

std::vector<PanelEntry> SettingsPanelEntries();
