/*
 * Keeps the guideline's on/off state and colour, both stored as settings, and offers the choosable
 * colours as parallel lists of names and values. A change is written to the member first and then
 * announced to the live view hub, if there is one. Codes that arrive, as well as enabling and
 * disabling, go on to the panel's callback. The panel registers itself with the hub when built and
 * withdraws when destroyed.
 */
#include "panels/aids/KVTCtrlGuideline.h"

#include "liveview/HubRegistration.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/liveview/KVTCtrlLiveview.h"

// Each code packs red, green and blue as 0xRRGGBB: 16711680 is 0xFF0000, red, and 65535 is
// 0x00FFFF, cyan. The empty last row has a null key, which ends the loops over the table, so it
// must stay last.
PropValueKey GuidelineColorTable[8 + 1] = {
    {"GUIDELINE_COLOR_BLACK", 0},         {"GUIDELINE_COLOR_BLUE", 255},       {"GUIDELINE_COLOR_GREEN", 65280},
    {"GUIDELINE_COLOR_CYAN", 65535},      {"GUIDELINE_COLOR_RED", 16711680},   {"GUIDELINE_COLOR_VIOLET", 16711935},
    {"GUIDELINE_COLOR_YELLOW", 16776960}, {"GUIDELINE_COLOR_WHITE", 16777215}, {},
};

KVTCtrlGuideline::KVTCtrlGuideline() : KVTController(PANEL_ID_GUIDELINE)
{
    KVTCtrlLiveview::GetInstance()->SetGuidelinePanel(this);
}

KVTCtrlGuideline::~KVTCtrlGuideline()
{
    liveview::WithdrawFromHub(this, &KVTCtrlLiveview::GetGuidelinePanel, &KVTCtrlLiveview::SetGuidelinePanel);
}

void KVTCtrlGuideline::OnNotify(std::uint64_t code, std::uint64_t) { ReportToCallback(code); }

void KVTCtrlGuideline::Enable()
{
    // The base class goes first, so the callback hears of the change only once it has been made.
    KVTController::Enable();
    ReportToCallback(PANEL_ENABLE);
}

void KVTCtrlGuideline::Disable()
{
    KVTController::Disable();
    ReportToCallback(PANEL_DISABLE);
}

void KVTCtrlGuideline::RegisterSettings()
{
    KVTBase::RegisterSettings();
    AddSetting(kSettingBool, "m_GuidelineOn", &m_GuidelineOn, sizeof m_GuidelineOn, 0);
    // Kept as a 32-bit integer, which holds every colour of the table.
    AddSetting(kSettingInt32, "m_CurrentGidelineColor", &m_CurrentGidelineColor, sizeof m_CurrentGidelineColor, 0);
}

void KVTCtrlGuideline::LoadSettings()
{
    KVTController::LoadSettings();
    // A colour the file holds that no row has is nothing the user could have picked: the default is drawn
    // instead, and saved back.
    for (const PropValueKey* row = GuidelineColorTable; row->key; ++row) {
        if (row->code == m_CurrentGidelineColor)
            return;
    }
    m_CurrentGidelineColor = static_cast<std::int64_t>(kDefaultColor);
}

void KVTCtrlGuideline::GuidelineOn()
{
    m_GuidelineOn = 1;
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->NotifyGuidelineOn();
}

void KVTCtrlGuideline::GuidelineOff()
{
    m_GuidelineOn = 0;
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->NotifyGuidelineOff();
}

void KVTCtrlGuideline::SetGuidelineColor(std::uint64_t color)
{
    m_CurrentGidelineColor = static_cast<std::int64_t>(color);
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->NotifyGuidelineColor();
}

std::vector<std::string> KVTCtrlGuideline::GetColorNames()
{
    std::vector<std::string> names;
    for (PropValueKey* row = GuidelineColorTable; row->key; ++row) {
        // A row without a text takes its key and keeps it in the table, where GetCurrentColorName
        // reads it; a text already set is left alone.
        if (row->text.empty())
            row->text = row->key;
        names.push_back(row->text);
    }
    return names;
}

// Walks the same rows in the same order as GetColorNames, so an index into one list fits the
// other.
std::vector<long> KVTCtrlGuideline::GetColorValues()
{
    std::vector<long> values;
    for (const PropValueKey* row = GuidelineColorTable; row->key; ++row)
        values.push_back(static_cast<long>(row->code));
    return values;
}

std::string KVTCtrlGuideline::GetCurrentColorName()
{
    for (const PropValueKey* row = GuidelineColorTable; row->key; ++row) {
        if (row->code == m_CurrentGidelineColor)
            return row->text;
    }
    // A colour that no row has gives an empty name.
    return {};
}
