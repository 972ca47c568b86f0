/*
 * Moves the camera between camera priority and PC priority, and supplies the pane's title text and
 * buffer counts. ChangePriorityMode() drives a switch: it notes the bridge's live-view flags, runs
 * SwitchToPC() or SwitchToCamera(), then keeps the new mode or puts the flags back.
 * m_lPriorityMode holds the last known mode, reset on disconnect and read afresh on connect. The
 * two switch helpers use m_pCamera unchecked and depend on the connection test made before them.
 */
#include "panels/settings/KVTCtrlTitlePain.h"

#include "panels/controller/KVTCtrlCamera.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/framework/PanelTimeLimits.h"
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "platform/TextFields.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"

namespace {

// The live-view function of a stop for a priority change.
constexpr long kFunctionPriority = 2;

}  // namespace

KVTCtrlTitlePain::KVTCtrlTitlePain() : KVTController(PANEL_ID_TITLE_PANE)
{
    if (m_pCamera)
        m_pCamera->m_tempFocusMode = 1;
    m_bShowCtrl = 1;
}

void KVTCtrlTitlePain::OnNotify(std::uint64_t code, std::uint64_t)
{
    if (code == NOTIFY_DISCONNECTED && m_pCamera) {
        // Priority and live-view flags are both reset here, so neither carries over to the next
        // connection.
        m_pCamera->ClearCameraConditionCache();
        m_lPriorityMode = kPriorityCamera;
        m_pCamera->ReSetAppCameraPriorityMode();
        if (m_pCamera->m_pRavel)
            m_pCamera->m_pRavel->SetAppLiveViewMode(0, 0);
    } else if (code == NOTIFY_CONNECTED && m_pCamera) {
        m_lPriorityMode = m_pCamera->GetAppCameraPriorityMode(true, true);
    }
    ReportToCallback(code);
}

void KVTCtrlTitlePain::Enable()
{
    KVTController::Enable();
    ReportToCallback(PANEL_ENABLE);
}

void KVTCtrlTitlePain::Disable() { ReportToCallback(PANEL_DISABLE); }

void KVTCtrlTitlePain::CollectMonitorProperties(PropKeyList& watched)
{
    if (m_bShowCtrl)
        AddMonitorProperties(
            watched, {"ForceMode", "FocusMode", "FunctionLock", "FunctionCategoryLock1", "FunctionCategoryLock2"},
            false);
}

// Manufacturer "A" and model "B" over "ETHER" give "A B(NETWORK)"; an interface text not listed
// here adds nothing.
std::string KVTCtrlTitlePain::TitleTextOf(const std::string& manufacturer, const std::string& model,
                                          const std::string& interfaceText)
{
    std::string title = manufacturer + " " + model;
    if (interfaceText == "USB")
        title += "(USB)";
    else if (interfaceText == "IP" || interfaceText == "ETHER")
        title += "(NETWORK)";
    return title;
}

std::string KVTCtrlTitlePain::GetTitleText()
{
    if (!IsCameraConnected())
        return {};
    RSDK_DeviceInformation device{};
    if (m_pCamera->GetDeviceInfo(&device) != 0)
        return {};
    return TitleTextOf(platform::fieldText(device.strManufacturer), platform::fieldText(device.strModelName),
                       platform::fieldText(device.strInterface));
}

// Turns force mode on, updates the supported mode caches, then takes PC priority. With seamless
// live view it ends after the force-mode write and returns 0: no priority is set, and the caller
// reads the mode in force from the session.
long KVTCtrlTitlePain::SwitchToPC(bool seamless)
{
    DevicePropValueMap props;
    props["ForceMode"].SetEmptyAlloc();
    props["ForceMode"].AssignLong(kForceModeOn);
    m_pCamera->SetDeviceProp(props, false, kForceModeTimeoutMs, true);
    if (m_pCamera->IsReleaseExSupport() && !seamless) {
        if (m_pCamera->IsSetDriveModeSupport())
            m_pCamera->UpdateDriveModeCache(true);
        if (m_pCamera->IsCapModeSupport())
            m_pCamera->UpdateModeCache();
    }
    if (seamless)
        return 0;
    long result = m_pCamera->SetAppCameraPriorityMode(kPriorityPC, 0, 0, 0);
    // The reported priority decides here. PC priority with the focus mode set gives 0 whatever the
    // call returned; if the focus mode fails, the priority is undone and -1 makes the caller
    // restore live view. Without PC priority the call's own result stands.
    if (m_pCamera->GetAppCameraPriorityMode(false, true) == kPriorityPC) {
        if (m_pCamera->SetTempFocusModeForShoot() == 0) {
            result = 0;
        } else {
            result = -1;
            m_pCamera->SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
        }
    }
    return result;
}

// Works in a fixed order: live view stopped, zoom back to 1, temporary focus mode reset, force
// mode set, priority changed last. A failed stop or focus reset returns its code before the
// priority is touched.
long KVTCtrlTitlePain::SwitchToCamera(long mode, bool seamless, bool applyToCamera)
{
    long result = 0;
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current(); hub && hub->IsLiveViewRunning()) {
        // Hidden for the stop and shown again if the stop fails. The panel is fetched anew
        // afterwards, not kept across the stop.
        if (KVTCtrlLiveviewNav* nav = hub->GetLiveviewNavPanel())
            nav->SetCameraZoomDisplay(false);
        result = hub->StopLiveView(true, 1, true, 0, kFunctionPriority);
        if (KVTCtrlLiveviewNav* nav = hub->GetLiveviewNavPanel(); result != 0 && nav)
            nav->SetCameraZoomDisplay(true);
    }
    if (!m_pCamera->IsQM1() && !seamless) {
        long zoom = 1;
        m_pCamera->GetThroughImageZoom(&zoom);
        if (zoom != 1)
            m_pCamera->SetThroughImageZoomNotify(1, false, false, kZoomTimeoutMs, 0);
    }
    // Checked after the zoom step, so the zoom goes back to 1 even when live view did not stop.
    if (result != 0)
        return result;
    if (!seamless) {
        result = m_pCamera->ResetTempFocusModeForShoot();
        if (result != 0)
            return result;
    }
    if (m_pCamera->IsTempPCPriorityModeSupport())
        m_pCamera->SetForceMode();
    // Without applyToCamera the result stays 0, and the caller records the new mode although no
    // priority was sent.
    if (applyToCamera && !seamless)
        result = m_pCamera->SetAppCameraPriorityMode(mode, 0, 0, 0);
    return result;
}

// Has three outcomes. 0 keeps the new mode; -1 or no connection restores the live-view flags and
// returns -1; another code is returned as it is, with the flags left alone. The settings-changed
// message goes out in all three while there is a session.
long KVTCtrlTitlePain::ChangePriorityMode(long mode, bool notify, bool applyToCamera)
{
    if (notify && m_pCamera)
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    IRavel* ravel = m_pCamera ? m_pCamera->m_pRavel : nullptr;
    const bool running = ravel && ravel->IsAppStartLiveView();
    const bool restart = ravel && ravel->IsAppReStartLiveView();
    const bool seamless = m_pCamera && m_pCamera->IsLiveviewSeamlessSupport();

    long result = -1;
    bool restoreLiveView = true;
    if (IsCameraConnected()) {
        result = mode == kPriorityPC ? SwitchToPC(seamless) : SwitchToCamera(mode, seamless, applyToCamera);
        if (result == 0) {
            // A seamless switch sets no priority itself, so the mode in force is read back instead
            // of taking the requested one.
            m_lPriorityMode = seamless ? m_pCamera->GetAppCameraPriorityMode(false, true) : mode;
            if (mode == kPriorityPC)
                m_pCamera->SendCallbackMessage(NOTIFY_PC_PRIORITY_SET);
            restoreLiveView = false;
        } else {
            m_lPriorityMode = m_pCamera->GetAppCameraPriorityMode(false, true);
            restoreLiveView = result == -1;
        }
    }
    if (restoreLiveView) {
        // The bridge's live-view flags go back to what they were before the switch.
        const bool runningAfter = (m_pCamera && m_pCamera->IsTempPCPriorityModeSupport()) || running;
        if (ravel)
            ravel->SetAppLiveViewMode(runningAfter ? 1 : 0, restart ? 1 : 0);
        KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
        if (runningAfter && restart && hub) {
            hub->OnNotify(LV_NOTIFY_LIVEVIEW_STARTED, 0);
            if (KVTCtrlLiveViewSwitchAndZoom* panel = hub->GetSwitchAndZoomPanel())
                panel->OnNotify(LV_NOTIFY_LIVEVIEW_STARTED, 0);
        }
        result = -1;
    }
    if (m_pCamera) {
        m_pCamera->SendCallbackMessage(NOTIFY_CAMERA_SETTINGS_CHANGED);
        if (KVTCtrlCamera* controller = KVTCtrlCamera::Current()) {
            if (IsCameraConnected() && (m_lPriorityMode == kPriorityPC || m_pCamera->IsTempPCPriorityModeSupport()))
                controller->Enable();
            else
                controller->Refresh();
        }
        if (notify)
            m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    }
    return result;
}

long KVTCtrlTitlePain::GetBridgePriorityMode()
{
    return m_pCamera ? m_pCamera->GetAppCameraPriorityMode(true, true) : -1;
}

void KVTCtrlTitlePain::GetDeviceInfo(RSDK_DeviceInformation* out)
{
    if (m_pCamera && out)
        m_pCamera->GetDeviceInfo(out);
}

bool KVTCtrlTitlePain::IsCameraConnected() { return m_pCamera && m_pCamera->IsCameraConnect(); }

// Returns 0 with or without a session; without one the outputs keep what the caller put in them.
long KVTCtrlTitlePain::GetBufferCapacity(long* shootable, long* total)
{
    if (m_pCamera)
        m_pCamera->GetBufferCapacity(shootable, total);
    return 0;
}

long KVTCtrlTitlePain::GetBufferCount()
{
    long count = 0;
    if (m_pCamera)
        m_pCamera->GetBufferCapacity(&count, nullptr);
    return count;
}
