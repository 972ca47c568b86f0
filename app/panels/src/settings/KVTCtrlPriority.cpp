/*
 * Refreshes the cached property descriptions and values when the camera's settings change, and
 * reads or switches the priority mode. The mode calls go straight to the camera rather than
 * through the caches, and give -1 without one.
 */
#include "panels/settings/KVTCtrlPriority.h"

#include "panels/framework/PanelControlIds.h"
#include "platform/SectionGuard.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"

KVTCtrlPriority::KVTCtrlPriority() : KVTController(PANEL_ID_PRIORITY) {}

void KVTCtrlPriority::OnNotify(std::uint64_t code, std::uint64_t)
{
    if (code != NOTIFY_CAMERA_SETTINGS_CHANGED)
        return;
    if (m_pCamera) {
        // While the bridge live view is on, the descriptions already cached are kept and only the
        // values are read again.
        if (!m_pCamera->IsBridgeLiveViewOn()) {
            SectionGuard hold(m_csDescCache);
            ClearDevicePropDescMap(m_DescCache);
            m_pCamera->GetDevicePropDescs(m_DescCache, true, false, false);
        }
        // The description lock is released before this one is taken, so the two are not nested.
        SectionGuard hold(m_csValueCache);
        m_pCamera->GetDeviceProps(m_ValueCache, true);
    }
    ReportToCallback(code);
}

long KVTCtrlPriority::GetPriorityMode() { return m_pCamera ? m_pCamera->GetAppCameraPriorityMode(false, true) : -1; }

long KVTCtrlPriority::SetPCPriority()
{
    return m_pCamera ? m_pCamera->SetAppCameraPriorityMode(kPriorityPC, 0, 0, 0) : -1;
}

long KVTCtrlPriority::SetCameraPriority()
{
    return m_pCamera ? m_pCamera->SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0) : -1;
}
