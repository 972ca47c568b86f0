/*
 * Caches the battery properties and answers reads from that cache. A connection creates the
 * entries and fills them, a settings change refreshes them together with the descriptions, and a
 * disconnect empties the map. Values and descriptions each have their own lock.
 */
#include "panels/settings/KVTCtrlBattery.h"

#include "panels/framework/PanelControlIds.h"
#include "platform/SectionGuard.h"
#include "session/CKVCamera.h"

namespace {

constexpr const char* kBatteryNames[] = {"Battery",     "BodyBatteryRatio", "Battery2",     "BodyBattery2Ratio",
                                         "BatteryGrip", "GripBatteryRatio", "BatteryGrip2", "GripBattery2Ratio"};

}  // namespace

KVTCtrlBattery::KVTCtrlBattery() : KVTController(PANEL_ID_BATTERY) { MakeEntries(); }

// The entries name the properties that GetDeviceProps is asked to fill, so they must exist before
// a refresh.
void KVTCtrlBattery::MakeEntries()
{
    SectionGuard hold(m_csBatteryProps);
    for (const char* name : kBatteryNames)
        m_BatteryProps[name].SetEmptyAlloc();
}

void KVTCtrlBattery::OnNotify(std::uint64_t code, std::uint64_t)
{
    if (code == NOTIFY_DISCONNECTED) {
        SectionGuard hold(m_csBatteryProps);
        m_BatteryProps.clear();
    } else if (code == NOTIFY_CONNECTED && m_pCamera) {
        // Takes m_csBatteryProps itself, and so runs before the lock below.
        MakeEntries();
        SectionGuard hold(m_csBatteryProps);
        m_pCamera->GetDeviceProps(m_BatteryProps, true);
    } else if (code == NOTIFY_CAMERA_SETTINGS_CHANGED && m_pCamera) {
        {
            // The inner scope releases this lock before m_csBatteryProps is taken, so the two are
            // not held together.
            SectionGuard hold(m_csDescCache);
            ClearDevicePropDescMap(m_DescCache);
            m_pCamera->GetBatteryPropDescs(m_DescCache);
        }
        SectionGuard hold(m_csBatteryProps);
        if (!m_BatteryProps.empty())
            m_pCamera->GetDeviceProps(m_BatteryProps, true);
    }
    ReportToCallback(code);
}

void KVTCtrlBattery::CollectMonitorProperties(PropKeyList& watched)
{
    if (m_bShowCtrl)
        AddMonitorProperties(watched, {"Battery", "BatteryDisplayType"}, false);
}

void KVTCtrlBattery::RefreshValues()
{
    if (!m_pCamera)
        return;
    SectionGuard hold(m_csBatteryProps);
    if (!m_BatteryProps.empty())
        m_pCamera->GetDeviceProps(m_BatteryProps, false);
}

// Gives 0 for a failed or non-long value. With grip set, -1 also becomes 0; without it, -1 is
// passed on.
long KVTCtrlBattery::Read(const char* name, bool grip)
{
    SectionGuard hold(m_csBatteryProps);
    const auto [it, added] = m_BatteryProps.try_emplace(name);
    if (added)
        it->second.SetEmptyAlloc();
    if (it->second.m_lResult != 0 || it->second.Kind() != kPropKindLong)
        return 0;
    const long value = it->second.GetLong();
    return grip && value == -1 ? 0 : value;
}

// The first listed value is the answer; without a description or with an empty list it is 0.
long KVTCtrlBattery::GetBatteryDisplayType()
{
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = m_DescCache.try_emplace("BatteryDisplayType", nullptr).first->second;
    return desc && !desc->m_vecValues.empty() ? desc->m_vecValues.front() : 0;
}
