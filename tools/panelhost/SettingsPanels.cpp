#include "SettingsPanels.h"

#include "HostPanels.h"

#include "panels/KVTCtrlBattery.h"
#include "panels/KVTCtrlFinderGridWindow.h"
#include "panels/KVTCtrlImageInfomation.h"
#include "panels/KVTCtrlImageQualitySettings.h"
#include "panels/KVTCtrlMediaInfo.h"
#include "panels/KVTCtrlPriority.h"
#include "panels/KVTCtrlSetUp.h"
#include "panels/KVTCtrlShootingSettings.h"
#include "panels/KVTCtrlTitlePain.h"

std::vector<PanelEntry> SettingsPanelEntries()
{
    return {
        {"title", &MakePanel<KVTCtrlTitlePain>, 0, 0},
        {"priority", &MakePanel<KVTCtrlPriority>, 0, 0},
        {"image-quality", &MakePanel<KVTCtrlImageQualitySettings>, 0, 0},
        {"shooting-settings", &MakePanel<KVTCtrlShootingSettings>, 0, 0},
        {"setup", &MakePanel<KVTCtrlSetUp>, 0, 0},
        {"finder-grid", &MakePanel<KVTCtrlFinderGridWindow>, 0, 0},
        {"image-info", &MakePanel<KVTCtrlImageInfomation>, 0, 0},
        {"media", &MakePanel<KVTCtrlMediaInfo>, 0, 0},
        {"battery", &MakePanel<KVTCtrlBattery>, 0, 0},
    };
}
