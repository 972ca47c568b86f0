#include "SettingsFamilies.h"

#include "panels/framework/PanelControlIds.h"
#include "panels/settings/KVTCtrlFinderGridWindow.h"
#include "panels/settings/KVTCtrlImageQualitySettings.h"
#include "panels/settings/KVTCtrlSetUp.h"
#include "panels/settings/KVTCtrlShootingSettings.h"

namespace {

using Quality = KVTCtrlImageQualitySettings;
using Shooting = KVTCtrlShootingSettings;
using SetUp = KVTCtrlSetUp;
using Grid = KVTCtrlFinderGridWindow;

// The five operations of family P of a panel class, named by the common pattern.
#define FAMILY_ROW(Panel, id, P)                                                                                       \
    Family<Panel>(#P, id, &Panel::Get##P, &Panel::Get##P##Name, &Panel::Get##P##Values, &Panel::Get##P##Names,         \
                  &Panel::Set##P),
// QUALITY_ROW(ImageSize) makes a row named "ImageSize" from GetImageSize, GetImageSizeName,
// GetImageSizeValues, GetImageSizeNames and SetImageSize. The comma is part of FAMILY_ROW, so rows
// made by it stand side by side without one.
#define QUALITY_ROW(P) FAMILY_ROW(Quality, PANEL_ID_IMAGE_QUALITY_SETTINGS, P)
#define SHOOTING_ROW(P) FAMILY_ROW(Shooting, PANEL_ID_SHOOTING_SETTINGS, P)

// Family tests only the setter for emptiness, so the grid row needs real functions here: calling
// an empty std::function throws.
std::string NoKey(Grid&) { return {}; }
std::vector<std::string> NoKeys(Grid&) { return {}; }
std::vector<long> NoValues(Grid&) { return {}; }

}  // namespace

// FrameGuideMode appears twice, for the set-up panel and for the finder grid, so a search by name
// alone meets the set-up row first; the panel id tells them apart.
const std::vector<PropertyFamily>& SettingsPropertyFamilies()
{
    static const std::vector<PropertyFamily> rows = {
        QUALITY_ROW(ImageSize) QUALITY_ROW(ImageQuality) IMAGE_QUALITY_STANDARD_FAMILIES(QUALITY_ROW)
        // On a body whose grain codes compose a strength and a size, the value is the strength, the size kept.
        Family<Quality>("GrainEffect", PANEL_ID_IMAGE_QUALITY_SETTINGS, &Quality::GetGrainEffect,
                        &Quality::GetGrainEffectName, &Quality::GetGrainEffectValues, &Quality::GetGrainEffectNames,
                        [](Quality& q, long value) {
                            // Where the codes are not composed, the value is a whole code and is
                            // set directly.
                            if (!q.IsGrainEffectComposed())
                                return q.SetGrainEffect(value);
                            // An unread size is -1 and is replaced by 1: strength 3 is sent as (3,
                            // 2) with size 2, and as (3, 1) with none read.
                            const long size = q.GetGrainEffectSize();
                            q.SetGrainEffectBy(static_cast<int>(value), size == -1 ? 1 : size);
                        }),
        Family<Quality>("GrainEffectSize", PANEL_ID_IMAGE_QUALITY_SETTINGS, &Quality::GetGrainEffectSize,
                        &Quality::GetGrainEffectSizeName, &Quality::GetGrainEffectSizeValues,
                        &Quality::GetGrainEffectSizeNames,
                        [](Quality& q, long size) {
                            // The mirror case: the strength is kept, or 1 if unread, and only the
                            // size changes.
                            const long strength = q.GetGrainEffect();
                            q.SetGrainEffectBy(static_cast<int>(strength == -1 ? 1 : strength), size);
                        }),
        SHOOTING_ROW(DriveMode) SHOOTING_SETTINGS_STANDARD_FAMILIES(SHOOTING_ROW) SHOOTING_ROW(CropMode)
            FAMILY_ROW(SetUp, PANEL_ID_SET_UP, DispMMode) FAMILY_ROW(SetUp, PANEL_ID_SET_UP, PerformanceSettings)
                FAMILY_ROW(SetUp, PANEL_ID_SET_UP, LensZoomSpeed) Family<SetUp>(
                    "DateTimeDispFormat", PANEL_ID_SET_UP, &SetUp::GetDateTimeDispFormat,
                    &SetUp::GetDateTimeDispFormatName, &SetUp::GetDateTimeDispFormatValues,
                    &SetUp::GetDateTimeDispFormatNames, [](SetUp& s, long value) { s.SetDateTimeDispFormat(value); }),
        Family<SetUp>(
            "FrameGuideMode", PANEL_ID_SET_UP, &SetUp::GetFrameGuideMode, [](SetUp&) { return std::string(); },
            &SetUp::GetFrameGuideModeValues, &SetUp::GetFrameGuideModeNames, &SetUp::SetFrameGuideMode),
        Family<Grid>("FrameGuideMode", PANEL_ID_FINDER_GRID_WINDOW, &Grid::GetFrameGuideMode, &NoKey, &NoValues,
                     &NoKeys, &Grid::SetFrameGuideMode),
    };
    return rows;
}
