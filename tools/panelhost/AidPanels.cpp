#include "AidPanels.h"

#include "panels/KVTContainerAssistTool.h"
#include "panels/KVTCtrlGuidelineView.h"
#include "panels/KVTCtrlHistogram.h"

namespace {

template <typename Panel>
PanelRef make()
{
    return PanelRef::Adopt(new Panel());
}

}  // namespace

void AppendAidPanelEntries(std::vector<PanelEntry>& entries)
{
    entries.push_back({"histogram", &make<KVTCtrlHistogram>, 0, 0, false});
    entries.push_back({"assist-tool", &make<KVTContainerAssistTool>, 0, 0});
    entries.push_back({"guideline-view", &make<KVTCtrlGuidelineView>, 0, 0});
}
