/*
 * Adds the two focus panels to the host's table, each outside any container and taking no
 * container events.
 */
#include "FocusPanels.h"

#include "HostPanels.h"
#include "panels/focus/KVTCtrlAFArea.h"
#include "panels/focus/KVTCtrlFocusSetting.h"

void AppendFocusPanelEntries(std::vector<PanelEntry>& entries)
{
    entries.push_back({"focus-setting", &MakePanel<KVTCtrlFocusSetting>, 0, 0});
    entries.push_back({"af-area", &MakePanel<KVTCtrlAFArea>, 0, 0});
}
