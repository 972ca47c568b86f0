/*
 * Holds what the settings panels share: a value cache and a descriptor cache, each with its own
 * lock, and the helpers that read, refill and write them. SetStandard() ends a write either by
 * reading that one value again or, on failure, by sending the panel a settings-changed
 * notification and leaving the reading to its OnNotify(). The full refill reads from the camera
 * without the lock, which is why refills are numbered.
 */
#include "panels/settings/KVTSettingsPanel.h"

#include "panels/framework/PanelNotifyCodes.h"
#include "panels/framework/PanelTimeLimits.h"
#include "platform/SectionGuard.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"

void KVTSettingsPanel::SetShowCtrl(bool show)
{
    KVTController::SetShowCtrl(show);
    if (show)
        m_bBringToFront = true;
}

void KVTSettingsPanel::Enable()
{
    KVTController::Enable();
    ReportToCallback(PANEL_ENABLE);
}

void KVTSettingsPanel::Disable()
{
    KVTController::Disable();
    ReportToCallback(PANEL_DISABLE);
}

// Asks for a named model that is not the common one, and for PC priority or a camera with
// temporary PC priority. The base class then has the last word.
bool KVTSettingsPanel::CheckAvailableForPCPriority(long priorityMode, const RSDK_DeviceInformation* device)
{
    if (!device || device->strModelName[0] == '\0' || !m_pCamera || m_pCamera->IsCommonModel())
        return false;
    if (priorityMode != kPriorityPC && !m_pCamera->IsTempPCPriorityModeSupport())
        return false;
    return KVTController::CheckAvailable(priorityMode, device);
}

bool KVTSettingsPanel::HandleEnableRequest(std::uint64_t code)
{
    if (code == PANEL_DISABLE)
        Disable();
    else if (code == PANEL_ENABLE)
        Enable();
    else
        return false;
    return true;
}

std::string KVTSettingsPanel::CachedKey(const char* name)
{
    SectionGuard hold(m_csValueCache);
    const DevicePropValue& value = m_ValueCache[name];
    return value.m_lResult == 0 ? value.m_strKey : std::string();
}

std::vector<long> KVTSettingsPanel::DescValues(const char* name)
{
    SectionGuard hold(m_csDescCache);
    // A name not yet cached gets a null entry, so missing and null both give an empty list. The
    // list is copied while the lock is held, because a refill works on the same map.
    const DevicePropDesc* desc = m_DescCache.try_emplace(name, nullptr).first->second;
    return desc ? desc->m_vecValues : std::vector<long>();
}

std::vector<std::string> KVTSettingsPanel::DescKeys(const char* name)
{
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = m_DescCache.try_emplace(name, nullptr).first->second;
    return desc ? desc->m_vecKeys : std::vector<std::string>();
}

bool KVTSettingsPanel::HasDesc(const char* name)
{
    SectionGuard hold(m_csDescCache);
    return m_DescCache.try_emplace(name, nullptr).first->second != nullptr;
}

long KVTSettingsPanel::WriteLong(const char* name, long value, bool notify)
{
    if (!m_pCamera)
        return -1;
    DevicePropValueMap props;
    props[name].AssignLong(value);
    m_pCamera->SetDeviceProp(props, notify, kWriteTimeoutMs, true);
    return static_cast<long>(props[name].m_lResult);
}

void KVTSettingsPanel::SetStandard(const char* name, long value)
{
    // A name without a descriptor is not written at all; it takes the same path as a write that
    // returned -1.
    if (!HasDesc(name) || WriteLong(name, value) == -1) {
        SelfRefresh();
        return;
    }
    RefreshCachedValue(name);
}

void KVTSettingsPanel::RefreshCachedValue(const char* name)
{
    if (!m_pCamera || !m_pCamera->IsExtendedPropertyModel())
        return;
    SectionGuard hold(m_csValueCache);
    m_pCamera->GetCachedDeviceProp(m_ValueCache, name);
}

void KVTSettingsPanel::SelfRefresh() { OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0); }

void KVTSettingsPanel::RefillValuesFromDefaultSet()
{
    if (!m_pCamera)
        return;
    std::uint64_t refill = 0;
    {
        SectionGuard hold(m_csValueCache);
        // Numbers are given out in starting order. If refills 1 and 2 overlap and 2 ends first,
        // m_nRefillKept becomes 2 and refill 1 is dropped; if they end in order, both are stored.
        refill = ++m_nRefillsBegun;
    }
    DevicePropValueMap values;
    m_pCamera->GetDeviceProps(values, true);
    SectionGuard hold(m_csValueCache);
    // A refill that began later and ended first has the newer read: this one is dropped.
    if (refill < m_nRefillKept)
        return;
    m_ValueCache.swap(values);
    m_nRefillKept = refill;
}

void KVTSettingsPanel::CollectShown(PropKeyList& watched, const std::vector<std::string>& names, bool frontOnce)
{
    // The flag is used up even when the panel is hidden or frontOnce is false, so a request to
    // come to the front lasts for one collection.
    const bool front = TakeBringToFront();
    if (m_bShowCtrl)
        AddMonitorProperties(watched, names, frontOnce && front);
}

bool KVTSettingsPanel::TakeBringToFront()
{
    const bool front = m_bBringToFront;
    m_bBringToFront = false;
    return front;
}
