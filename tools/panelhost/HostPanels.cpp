#include "HostPanels.h"

#include "SettingsPanels.h"

#include "panels/KVTContainer.h"
#include "panels/KVTContainerDataSource.h"
#include "panels/KVTCtrlCamera.h"
#include "panels/PanelControlIds.h"

// One row per panel: its name in the commands, how it is made, the container it goes into (0: none) and the panel
// events it takes from that container. A container comes before the panels it holds.
std::vector<PanelEntry> HostPanelEntries()
{
    std::vector<PanelEntry> entries = {
        {"data-source", &MakePanel<KVTContainerDataSource>, 0, 0},
        {"camera-operation", &MakePanel<KVTContainerCameraOperation>, 0, 0},
        {"camera", &MakePanel<KVTCtrlCamera>, PANEL_ID_CONTAINER_CAMERA_OPERATION,
         std::uint64_t{PANEL_NOTIFY_FRAMEWORK_BIT} | std::uint64_t{CAMERA_EVENT_SHOOTING_STATE}},
    };
    const std::vector<PanelEntry> settings = SettingsPanelEntries();
    entries.insert(entries.end(), settings.begin(), settings.end());
    return entries;
}
