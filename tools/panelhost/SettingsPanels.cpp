#include "SettingsPanels.h"

#include "panels/KVTCtrlBattery.h"
#include "panels/KVTCtrlFinderGridWindow.h"
#include "panels/KVTCtrlImageInfomation.h"
#include "panels/KVTCtrlImageQualitySettings.h"
#include "panels/KVTCtrlMediaInfo.h"
#include "panels/KVTCtrlPriority.h"
#include "panels/KVTCtrlSetUp.h"
#include "panels/KVTCtrlShootingSettings.h"
#include "panels/KVTCtrlTitlePain.h"

namespace {

template <typename Panel>
PanelRef make()
{
    return PanelRef::Adopt(new Panel());
}

} // namespace

std::vector<PanelEntry> SettingsPanelEntries()
{
    return {
        {"title", &make<KVTCtrlTitlePain>, 0, 0},
        {"priority", &make<KVTCtrlPriority>, 0, 0},
        {"image-quality", &make<KVTCtrlImageQualitySettings>, 0, 0},
        {"shooting-settings", &make<KVTCtrlShootingSettings>, 0, 0},
        {"setup", &make<KVTCtrlSetUp>, 0, 0},
        {"finder-grid", &make<KVTCtrlFinderGridWindow>, 0, 0},
        {"image-info", &make<KVTCtrlImageInfomation>, 0, 0},
        {"media", &make<KVTCtrlMediaInfo>, 0, 0},
        {"battery", &make<KVTCtrlBattery>, 0, 0},
    };
}
