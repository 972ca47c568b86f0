/*
 * Pairs each settings and status panel's command name with the MakePanel instantiation for its
 * class. The table holds function pointers, so building it makes no panel; a panel comes into
 * being when an entry's function is called.
 */
#include "SettingsPanels.h"

#include "HostPanels.h"

#include "panels/settings/KVTCtrlBattery.h"
#include "panels/settings/KVTCtrlFinderGridWindow.h"
#include "panels/settings/KVTCtrlImageInfomation.h"
#include "panels/settings/KVTCtrlImageQualitySettings.h"
#include "panels/settings/KVTCtrlMediaInfo.h"
#include "panels/settings/KVTCtrlPriority.h"
#include "panels/settings/KVTCtrlSetUp.h"
#include "panels/settings/KVTCtrlShootingSettings.h"
#include "panels/settings/KVTCtrlTitlePain.h"

std::vector<PanelEntry> SettingsPanelEntries()
{
    // Each call builds a new vector, so a caller may change or extend its copy without touching
    // another's.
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
