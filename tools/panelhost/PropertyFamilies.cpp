/*
 * Builds one table that ties a property's name and panel id to the functions that read its value
 * and key, list its choices and set it. The camera panel's rows are written out here, and the
 * settings families are appended behind them. The lookup walks the joined table from the front, so
 * callers can work on a property by name without knowing the controller method behind it.
 */
#include "PropertyFamilies.h"

#include "SettingsFamilies.h"

#include "panels/controller/KVTCtrlCamera.h"
#include "panels/framework/PanelControlIds.h"

namespace {

using Camera = KVTCtrlCamera;

// The exposure bias has no value operations of its own in the controller: its cached value and key.
long CachedBias(Camera& c) { return c.GetPropValue("ExposureBias"); }
std::string CachedBiasKey(Camera& c)
{
    // A property that is not in the cache gives a null pointer, answered with an empty key.
    const DevicePropValue* value = c.FindPropValue("ExposureBias");
    return value ? value->m_strKey : std::string();
}

// These two fill the list slots of the exposure bias row, so it has the same shape as the others
// and offers no choices.
std::vector<long> NoValues(Camera&) { return {}; }
std::vector<std::string> NoKeys(Camera&) { return {}; }

}  // namespace

const std::vector<PropertyFamily>& PropertyFamilies()
{
    // A plain member pointer serves where the method needs nothing more. Lambdas supply the extra
    // arguments elsewhere: setting Mode passes the current AE mode along with it. A row ending in
    // nullptr, such as MeteringMode, has no setter.
    static const std::vector<PropertyFamily> rows = {
        Family<Camera>(
            "ShutterSpeed", PANEL_ID_CAMERA, &Camera::GetShutterSpeed, &Camera::GetShutterSpeedName,
            [](Camera& c) { return c.GetShutterSpeedValues(false); },
            [](Camera& c) { return c.GetShutterSpeedList(false); }, &Camera::SetShutterSpeed),
        Family<Camera>("Aperture", PANEL_ID_CAMERA, &Camera::GetAperture, &Camera::GetApertureName,
                       &Camera::GetApertureValues, &Camera::GetApertureList, &Camera::SetAperture),
        Family<Camera>("Sensitivity", PANEL_ID_CAMERA, &Camera::GetSensitivity, &Camera::GetSensitivityName,
                       &Camera::GetSensitivityValues, &Camera::GetSensitivityList, &Camera::SetSensitivity),
        Family<Camera>("WBMode", PANEL_ID_CAMERA, &Camera::GetWBMode, &Camera::GetWBModeName, &Camera::GetWBModeValues,
                       &Camera::GetWBModeList, &Camera::SetWBMode),
        Family<Camera>("WBColorTemp", PANEL_ID_CAMERA, &Camera::GetWBColorTemp, &Camera::GetWBColorTempName,
                       &Camera::GetWBColorTempValues, &Camera::GetWBColorTempList, &Camera::SetWBColorTemp),
        // The controller offers the bias's list by index (GetExposureBiasRange, SetExposureBiasByIndex) only.
        Family<Camera>("ExposureBias", PANEL_ID_CAMERA, &CachedBias, &CachedBiasKey, &NoValues, &NoKeys,
                       &Camera::SetExposureBias),
        Family<Camera>(
            "Mode", PANEL_ID_CAMERA, &Camera::GetMode, &Camera::GetModeName,
            [](Camera& c) { return c.GetModeValues(false); }, [](Camera& c) { return c.GetModeList(false); },
            [](Camera& c, long mode) { c.SetMode(mode, c.GetAEMode()); }),
        Family<Camera>(
            "AEMode", PANEL_ID_CAMERA, &Camera::GetAEMode, &Camera::GetAEModeName,
            [](Camera& c) { return c.GetAEModeValues(false); }, [](Camera& c) { return c.GetAEModeList(false); },
            [](Camera& c, long mode) { c.SetAEMode(mode, true); }),
        Family<Camera>("MeteringMode", PANEL_ID_CAMERA, &Camera::GetMeteringMode, &Camera::GetMeteringModeName,
                       &Camera::GetMeteringModeValues, &Camera::GetMeteringModeList, nullptr),
        Family<Camera>("FocusMode", PANEL_ID_CAMERA, &Camera::GetFocusMode, &Camera::GetFocusModeName,
                       &Camera::GetFocusModeValues, &Camera::GetFocusModeList, &Camera::SetFocusMode),
        Family<Camera>("DynamicRange", PANEL_ID_CAMERA, &Camera::GetDynamicRange, &Camera::GetDynamicRangeName,
                       &Camera::GetDynamicRangeValues, &Camera::GetDynamicRangeList, nullptr),
    };
    // Joined once, on the first call, and constant afterwards, so references and row pointers
    // handed out stay good for later calls.
    static const std::vector<PropertyFamily> all = [] {
        std::vector<PropertyFamily> joined = rows;
        const std::vector<PropertyFamily>& settings = SettingsPropertyFamilies();
        // Appended behind the camera rows, so for a name found in both the camera row comes first
        // in a lookup without a panel.
        joined.insert(joined.end(), settings.begin(), settings.end());
        return joined;
    }();
    return all;
}

const PropertyFamily* FindPropertyFamily(const std::string& name, std::uint32_t panelId)
{
    // Panel id 0 matches any panel: "Aperture" with 0 or PANEL_ID_CAMERA finds the camera row,
    // while another id passes over it. The name must match exactly, including case.
    for (const PropertyFamily& row : PropertyFamilies())
        if (name == row.name && (panelId == 0 || panelId == row.panelId))
            return &row;
    // Null means that no row has this name on the panel asked for, so the result needs a check
    // before use.
    return nullptr;
}
