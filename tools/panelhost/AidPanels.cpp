/*
 * Appends the entries from which the host makes the three aid panels, after whatever the caller's
 * list already holds.
 */
#include "AidPanels.h"

#include "HostPanels.h"
#include "panels/aids/KVTContainerAssistTool.h"
#include "panels/aids/KVTCtrlGuidelineView.h"
#include "panels/aids/KVTCtrlHistogram.h"

void AppendAidPanelEntries(std::vector<PanelEntry>& entries)
{
    entries.push_back({"histogram", &MakePanel<KVTCtrlHistogram>, 0, 0, false});
    entries.push_back({"assist-tool", &MakePanel<KVTContainerAssistTool>, 0, 0});
    entries.push_back({"guideline-view", &MakePanel<KVTCtrlGuidelineView>, 0, 0});
}
