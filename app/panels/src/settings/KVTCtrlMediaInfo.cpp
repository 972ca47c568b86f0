/*
 * Keeps the camera's media properties in one map, m_MediaProps, and turns them into slot numbers,
 * display text and yes-or-no answers. A connect or settings-change notice refills the map and then
 * tells the callback, while a disconnect resets the capacity and status entries. The readers take
 * their values from that map under m_csMediaProps, and -1 stands for a value that cannot be read.
 */
#include "panels/settings/KVTCtrlMediaInfo.h"

#include "panels/framework/PanelControlIds.h"
#include "platform/SectionGuard.h"
#include "session/CKVCamera.h"

namespace {

// Slot statuses: 1 records, 7 full.
constexpr long kStatusRecording = 1, kStatusFull = 7;

}  // namespace

KVTCtrlMediaInfo::KVTCtrlMediaInfo() : KVTController(PANEL_ID_MEDIA_INFO) { MarkToRead(); }

void KVTCtrlMediaInfo::MarkToRead()
{
    SectionGuard hold(m_csMediaProps);
    m_MediaProps["MediaCapacity"].SetEmptyAlloc();
    m_MediaProps["MediaStatus"].SetEmptyAlloc();
}

void KVTCtrlMediaInfo::Refill()
{
    if (!m_pCamera)
        return;
    SectionGuard hold(m_csMediaProps);
    m_pCamera->GetDeviceProps(m_MediaProps, true);
}

void KVTCtrlMediaInfo::OnNotify(std::uint64_t code, std::uint64_t)
{
    // Refill has released m_csMediaProps by the time the callback is told, so the callback finds
    // fresh values and a free lock.
    if (code == NOTIFY_CONNECTED || code == NOTIFY_CAMERA_SETTINGS_CHANGED) {
        Refill();
        ReportToCallback(code);
    } else if (code == NOTIFY_DISCONNECTED && m_pCallback) {
        MarkToRead();
        ReportToCallback(code);
    }
}

void KVTCtrlMediaInfo::CollectMonitorProperties(PropKeyList& watched)
{
    if (m_bShowCtrl)
        AddMonitorProperties(watched, {"MediaCapacity", "MediaStatus", "MediaRecord"}, false);
}

long KVTCtrlMediaInfo::ReadLong(const char* name)
{
    SectionGuard hold(m_csMediaProps);
    // A name asked for the first time is entered as an empty entry, so it is in the map that the
    // next Refill hands to the camera.
    const auto [it, added] = m_MediaProps.try_emplace(name);
    if (added)
        it->second.SetEmptyAlloc();
    return it->second.m_lResult == 0 && it->second.Kind() == kPropKindLong ? it->second.GetLong() : -1;
}

long KVTCtrlMediaInfo::Remaining(int slot)
{
    SectionGuard hold(m_csMediaProps);
    const DevicePropValue& value = m_MediaProps["MediaCapacity"];
    const MediaCapacityRecord* record = value.m_lResult == 0 && value.Kind() == kPropKindMediaCapacity
                                            ? value.GetMediaCapacity()
                                            : nullptr;
    // Slots count from 1 and the array from 0, so slot 1 reads slot[0][0]; a slot below 1 would
    // index before the array.
    return record ? static_cast<long>(record->slot[slot - 1][0]) : -1;
}

long KVTCtrlMediaInfo::Status(int slot)
{
    SectionGuard hold(m_csMediaProps);
    const DevicePropValue& value = m_MediaProps["MediaStatus"];
    const MediaStatusRecord* record = value.m_lResult == 0 && value.Kind() == kPropKindMediaStatus
                                          ? value.GetMediaStatus()
                                          : nullptr;
    return record ? static_cast<long>(record->slot[slot - 1]) : -1;
}

long KVTCtrlMediaInfo::GetSlot1Remaining()
{
    const long remaining = Remaining(1);
    // On a QM1 body the kUncountedQM1 value is no real count, so it is reported as -1 like an
    // unreadable one.
    return remaining == kUncountedQM1 && m_pCamera && m_pCamera->IsQM1() ? -1 : remaining;
}

std::string KVTCtrlMediaInfo::FormatRemaining(long status, long remaining)
{
    // Status 1 with 120 left gives "120", status 7 gives "0" whatever the count, and status 1 with
    // 0 left gives an empty text.
    if (status == kStatusRecording && remaining >= 1)
        return std::to_string(remaining);
    if (status == kStatusFull)
        return "0";
    return {};
}

bool KVTCtrlMediaInfo::IsStatusAccepted(long mode, long status)
{
    if (mode == -1 || status == -1)
        return false;
    switch (mode) {
    case 1: return true;
    case 2: return status == 1 || status == 4 || status == 5 || status == 7;
    case 3: return status >= 2 && status <= 6;
    default: return false;
    }
}

bool KVTCtrlMediaInfo::IsSlot3Ready()
{
    if (!m_pCamera || !m_pCamera->IsMediaSlot3Support())
        return false;
    const long status = GetSlot3Status();
    return status != -1 && status > 0 && status != 3 && status != 9;
}
