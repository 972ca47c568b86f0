#include "HostPanels.h"

#include "panels/KVTContainer.h"
#include "panels/KVTContainerDataSource.h"
#include "panels/PanelControlIds.h"

namespace {

template <typename Panel>
PanelRef make()
{
    return PanelRef::Adopt(new Panel());
}

}  // namespace

// One row per panel: its name in the commands, how it is made, the container it goes into (0: none) and the panel
// events it takes from that container. A container comes before the panels it holds.
std::vector<PanelEntry> HostPanelEntries()
{
    return {
        {"data-source", &make<KVTContainerDataSource>, 0, 0},
        {"camera-operation", &make<KVTContainerCameraOperation>, 0, 0},
    };
}
