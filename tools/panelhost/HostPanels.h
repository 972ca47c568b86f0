#pragma once
// The panels the panel host makes, in order.
#include <vector>

#include "panels/host/PanelHost.h"

std::vector<PanelEntry> HostPanelEntries();

// A new panel of that class, its own reference held.
template <typename Panel>
PanelRef MakePanel()
{
    return PanelRef::Adopt(new Panel());
}
