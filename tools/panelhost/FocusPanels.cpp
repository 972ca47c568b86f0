#include "FocusPanels.h"

#include "panels/KVTCtrlAFArea.h"
#include "panels/KVTCtrlFocusSetting.h"

namespace {

template <typename Panel>
PanelRef make()
{
    return PanelRef::Adopt(new Panel());
}

}  // namespace

void AppendFocusPanelEntries(std::vector<PanelEntry>& entries)
{
    entries.push_back({"focus-setting", &make<KVTCtrlFocusSetting>, 0, 0});
    entries.push_back({"af-area", &make<KVTCtrlAFArea>, 0, 0});
}
