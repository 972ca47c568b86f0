/*
 * Carries a panel's live-view commands to the process-wide hub: start and stop, zoom, rotation and
 * the three switches. The constructor makes the hub if there is none and registers with it; later
 * calls only look for a current hub and, finding none, do nothing or return a fixed fallback.
 * Starting, stopping and SetZoom send a controls-disable code before the hub's work and a
 * controls-enable code after it. The panel itself keeps m_bLiveViewOn, which is also a stored
 * setting, and reports the codes it gets to its own callback.
 */
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"

#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "session/CKVCamera.h"

namespace {

constexpr const char* kLiveViewOnName = "stsLiveView";
constexpr RunningFunction kPanelFunction{2};

}  // namespace

KVTCtrlLiveViewSwitchAndZoom::KVTCtrlLiveViewSwitchAndZoom() : KVTController(PANEL_ID_LIVEVIEW_SWITCH_AND_ZOOM)
{
    KVTCtrlLiveview::GetInstance()->SetSwitchAndZoomPanel(this);
}

// Withdraws only while the hub still names this panel, so that one registered later in its place
// stays registered.
KVTCtrlLiveViewSwitchAndZoom::~KVTCtrlLiveViewSwitchAndZoom()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (hub && hub->GetSwitchAndZoomPanel() == this)
        hub->SetSwitchAndZoomPanel(nullptr);
}

void KVTCtrlLiveViewSwitchAndZoom::OnNotify(std::uint64_t code, std::uint64_t) { ReportToCallback(code); }

void KVTCtrlLiveViewSwitchAndZoom::Enable()
{
    KVTController::Enable();
    ReportToCallback(PANEL_ENABLE);
}

void KVTCtrlLiveViewSwitchAndZoom::Disable()
{
    KVTController::Disable();
    ReportToCallback(PANEL_DISABLE);
}

void KVTCtrlLiveViewSwitchAndZoom::RegisterSettings()
{
    KVTBase::RegisterSettings();
    // The setting is bound to the member's address, so loading writes the flag directly, without
    // starting a live view.
    AddSetting(kSettingBool, kLiveViewOnName, &m_bLiveViewOn, sizeof m_bLiveViewOn, 0);
}

void KVTCtrlLiveViewSwitchAndZoom::RequestA()
{
    if (m_pCamera)
        m_pCamera->SendCallbackMessage(static_cast<long>(LV_NOTIFY_REQUEST_A));
}

void KVTCtrlLiveViewSwitchAndZoom::RequestB()
{
    if (m_pCamera)
        m_pCamera->SendCallbackMessage(static_cast<long>(LV_NOTIFY_REQUEST_B));
}

long KVTCtrlLiveViewSwitchAndZoom::StartLiveView()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    // Checked before the disable code is sent, so this early return owes no enable code.
    if (!m_pCamera || !hub)
        return -1;
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    const long r = hub->StartLiveView(0);
    // A failed start leaves the flag as it was.
    if (r == 0)
        m_bLiveViewOn = 1;
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    return r;
}

long KVTCtrlLiveViewSwitchAndZoom::StopLiveView()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (!m_pCamera || !hub)
        return -1;
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    const long r = hub->StopLiveView(true, 1, true, 0, kPanelFunction);
    // A camera that is still connected refused the stop: its live view counts as on, so the flag
    // stays set, and the controls are enabled again before the error is returned.
    if (r != 0 && m_pCamera->IsCameraConnect()) {
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
        return r;
    }
    // Stopped, or the camera is gone and with it its live view.
    m_bLiveViewOn = 0;
    // Reached with an error only when the camera is gone; the caller still gets 0, as the live
    // view has ended either way.
    if (r != 0) {
        if (KVTBase* controller = hub->GetCameraControllerPanel())
            controller->Refresh();
    }
    // A pick of focus positions cannot go on without live view. Both picking flags are cleared
    // before the code goes out, so whoever reacts to it finds the pick ended. The cast gives null
    // when no panel is registered or it lacks this role.
    auto* bracketing = dynamic_cast<LiveViewSequentialShootingRole*>(hub->GetSequentialShootingPanel());
    if (bracketing && bracketing->IsFocusPosPicking()) {
        bracketing->SetPickingStartPos(false);
        bracketing->SetPickingEndPos(false);
        hub->OnNotify(LV_NOTIFY_FOCUS_PICK_ENDED, 0);
    }
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    return 0;
}

bool KVTCtrlLiveViewSwitchAndZoom::IsNavigatorZoomDisplay()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    return hub && hub->IsNavigatorZoomDisplay();
}

// Works without a camera too: only the codes around the hub's call are left out.
void KVTCtrlLiveViewSwitchAndZoom::SetZoom(int zoom)
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (!hub)
        return;
    if (m_pCamera)
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    hub->SetZoom(zoom, false, false, true, 0);
    if (m_pCamera)
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
}

// Unlike SetZoom, needs a camera that allows the focus area to change, and sends no disable or
// enable codes itself.
void KVTCtrlLiveViewSwitchAndZoom::SetZoomIfAllowed(int zoom)
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (hub && m_pCamera && m_pCamera->IsFocusAreaChangeable())
        hub->SetZoom(zoom, true, true, true, 0);
}

int KVTCtrlLiveViewSwitchAndZoom::GetZoom()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    return hub ? hub->GetZoom() : kZoomUnzoomed;
}

long KVTCtrlLiveViewSwitchAndZoom::GetZoomStepCount()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    return hub ? hub->GetZoomStepCount() : 0;
}

int KVTCtrlLiveViewSwitchAndZoom::GetZoomValueByIndex(long index)
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    return hub ? hub->GetZoomValueByIndex(index) : kZoomUnzoomed;
}

int KVTCtrlLiveViewSwitchAndZoom::GetZoomSliderIndex()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    return hub ? hub->GetZoomSliderIndex() : 1;
}

// The flag tells the hub whether live view is shown; when it is off, the captured image's
// orientation may be added to the turn.
void KVTCtrlLiveViewSwitchAndZoom::Rotate()
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->RotateLiveView(m_bLiveViewOn != 0);
}

std::uint64_t KVTCtrlLiveViewSwitchAndZoom::GetCapturedImageRotation()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    return hub ? hub->GetCapturedImageRotation() : 0;
}

// Hands the hub its own rotation back, so the step stays and only the displayed rotation is worked
// out again. With step 1 and an image orientation of 3, hiding live view gives (1 + 3) % 4 = 0,
// showing it gives 1.
void KVTCtrlLiveViewSwitchAndZoom::SetImageRotationMode(bool liveViewShown)
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->SetRotation(hub->GetRotation(), !liveViewShown);
}

// The hub goes first: it updates the switch state and reports to its own callback, then this panel
// reports the same code to its callback. The second report is made even without a hub.
void KVTCtrlLiveViewSwitchAndZoom::SetSwitch1(bool on)
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        on ? hub->LiveViewSwitch1On() : hub->LiveViewSwitch1Off();
    OnNotify(on ? LV_NOTIFY_SWITCH1_ON : LV_NOTIFY_SWITCH1_OFF, 0);
}

void KVTCtrlLiveViewSwitchAndZoom::SetSwitch2(bool on)
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        on ? hub->LiveViewSwitch2On() : hub->LiveViewSwitch2Off();
    OnNotify(on ? LV_NOTIFY_SWITCH2_ON : LV_NOTIFY_SWITCH2_OFF, 0);
}

void KVTCtrlLiveViewSwitchAndZoom::SetSwitch3(bool on)
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        on ? hub->LiveViewSwitch3On() : hub->LiveViewSwitch3Off();
    OnNotify(on ? LV_NOTIFY_SWITCH3_ON : LV_NOTIFY_SWITCH3_OFF, 0);
}
