/*
 * Keeps an on/off flag for the warning, registers it as a setting, and tells the live-view
 * controller about each switch. The panel makes itself known to that controller on construction
 * and withdraws on destruction. Enable and Disable run the base class first and then report their
 * code to the callback.
 */
#include "panels/aids/KVTCtrlWhiteBlackWarn.h"

#include "liveview/HubRegistration.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/liveview/KVTCtrlLiveview.h"

KVTCtrlWhiteBlackWarn::KVTCtrlWhiteBlackWarn() : KVTController(PANEL_ID_WHITE_BLACK_WARN)
{
    KVTCtrlLiveview::GetInstance()->SetWhiteBlackWarnPanel(this);
}

KVTCtrlWhiteBlackWarn::~KVTCtrlWhiteBlackWarn()
{
    liveview::WithdrawFromHub(this, &KVTCtrlLiveview::GetWhiteBlackWarnPanel, &KVTCtrlLiveview::SetWhiteBlackWarnPanel);
}

void KVTCtrlWhiteBlackWarn::OnNotify(std::uint64_t code, std::uint64_t) { ReportToCallback(code); }

void KVTCtrlWhiteBlackWarn::Enable()
{
    KVTController::Enable();
    ReportToCallback(PANEL_ENABLE);
}

void KVTCtrlWhiteBlackWarn::Disable()
{
    KVTController::Disable();
    ReportToCallback(PANEL_DISABLE);
}

void KVTCtrlWhiteBlackWarn::RegisterSettings()
{
    KVTBase::RegisterSettings();
    AddSetting(kSettingBool, "m_isWhiteBlackWarn", &m_isWhiteBlackWarn, sizeof m_isWhiteBlackWarn, 0);
}

void KVTCtrlWhiteBlackWarn::WhiteBlackWarnOn()
{
    m_isWhiteBlackWarn = 1;
    // Current() can give null; the flag is then changed without a notification, so it has to be
    // stored first.
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->NotifyWhiteBlackWarnOn();
}

void KVTCtrlWhiteBlackWarn::WhiteBlackWarnOff()
{
    m_isWhiteBlackWarn = 0;
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->NotifyWhiteBlackWarnOff();
}
