#include "HostPanels.h"

#include "AidPanels.h"
#include "FocusPanels.h"
#include "SequencePanels.h"
#include "SettingsPanels.h"
#include "panels/controller/KVTCtrlCamera.h"
#include "panels/framework/KVTContainer.h"
#include "panels/framework/KVTContainerDataSource.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"

// One row per panel: its name in the commands, how it is made, the container it goes into (0: none), the panel
// events it takes from that container and whether the host feeds it. A container comes before the panels it holds;
// the live-view hub comes before the panels that register with it, which take their codes from it.
std::vector<PanelEntry> HostPanelEntries()
{
    std::vector<PanelEntry> entries = {
        {"data-source", &MakePanel<KVTContainerDataSource>, 0, 0},
        {"camera-operation", &MakePanel<KVTContainerCameraOperation>, 0, 0},
        {"liveview", &MakePanel<KVTCtrlLiveview>, 0, 0},
        {"liveview-nav", &MakePanel<KVTCtrlLiveviewNav>, 0, 0, false},
        {"liveview-switch", &MakePanel<KVTCtrlLiveViewSwitchAndZoom>, 0, 0, false},
        {"camera", &MakePanel<KVTCtrlCamera>, PANEL_ID_CONTAINER_CAMERA_OPERATION,
         std::uint64_t{PANEL_NOTIFY_FRAMEWORK_BIT} | std::uint64_t{CAMERA_EVENT_SHOOTING_STATE}},
    };
    AppendAidPanelEntries(entries);
    AppendFocusPanelEntries(entries);
    const std::vector<PanelEntry> settings = SettingsPanelEntries();
    entries.insert(entries.end(), settings.begin(), settings.end());
    AppendSequencePanelEntries(entries);
    return entries;
}
