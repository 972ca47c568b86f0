// The controller's property families: cached values and their keys, the supported values of a property, writes
// of supported values only, white-balance tune and custom white balance, and the exposure-bias scale.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "panels/controller/KVTCtrlCamera.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "platform/SectionGuard.h"
#include "session/CKVCamera.h"

namespace {

// The custom modes follow one another from this value, and the offset picks the property name:
// 0x8008 gives CustomWBMode1 and 0x800C gives CustomWBMode5.
constexpr long kCustomWBFirst = 0x8008;
constexpr const char* kCustomWBNames[] = {"CustomWBMode1", "CustomWBMode2", "CustomWBMode3", "CustomWBMode4",
                                          "CustomWBMode5"};
constexpr std::int64_t kStandardTuneRange[] = {-9, -9, 9, 9};

// The size is one 64-bit word inside a plain byte record; it is copied out because its place need
// not be aligned.
std::int64_t CustomWBSizeOf(const CustomWBModeRecord& record)
{
    std::int64_t size = 0;
    std::memcpy(&size, record.bytes + kCustomWBSizeWord * sizeof size, sizeof size);
    return size;
}

}  // namespace

// ---- The standard family ----

bool KVTCtrlCamera::CachedValue(const char* name, DevicePropValue* out)
{
    SectionGuard hold(m_csValueCache);
    // Looking up an unknown name adds an entry for it, so the lock covers a possible insertion and
    // not just a read. RefreshPropValue later rereads such names, since it goes by the entries
    // present.
    const DevicePropValue& value = m_ValueCache[name];
    if (value.m_lResult != 0)
        return false;
    *out = value;
    return true;
}

// Returns -1 for a failed value or one that is not a long, so a cached -1 cannot be told from a
// missing one.
long KVTCtrlCamera::CachedLong(const char* name, bool reread)
{
    SectionGuard hold(m_csValueCache);
    // The lookup in this test adds the entry if it was missing, so the map handed to the camera
    // includes the name. The whole cache map is passed, not this one property.
    if (reread && m_ValueCache[name].m_lResult != 0 && m_pCamera)
        m_pCamera->GetDeviceProps(m_ValueCache, true);
    const DevicePropValue& value = m_ValueCache[name];
    return value.m_lResult == 0 && value.Kind() == kPropKindLong ? value.GetLong() : -1;
}

// Follows CachedLong, but gives the value's key, whatever its kind, and an empty string when there
// is no good value.
std::string KVTCtrlCamera::CachedKey(const char* name, bool reread)
{
    SectionGuard hold(m_csValueCache);
    if (reread && m_ValueCache[name].m_lResult != 0 && m_pCamera)
        m_pCamera->GetDeviceProps(m_ValueCache, true);
    const DevicePropValue& value = m_ValueCache[name];
    return value.m_lResult == 0 ? value.m_strKey : std::string();
}

// Returns a copy made under the lock, so the caller can use the list after the cache has changed.
// An undescribed property gives an empty list.
std::vector<std::string> KVTCtrlCamera::DescKeys(const char* name, bool flag)
{
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = FindPropDesc(name, flag);
    return desc ? desc->m_vecKeys : std::vector<std::string>();
}

std::vector<long> KVTCtrlCamera::DescValues(const char* name, bool flag)
{
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = FindPropDesc(name, flag);
    return desc ? desc->m_vecValues : std::vector<long>();
}

// Gives index bounds, not values: a list of 5 gives 0 and 4, an empty one 0 and -1. Either pointer
// may be null. Without a description nothing is written, so callers must set their variables
// beforehand.
void KVTCtrlCamera::DescRange(const char* name, long* first, long* last, bool flag)
{
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = FindPropDesc(name, flag);
    if (!desc)
        return;
    if (first)
        *first = 0;
    if (last)
        *last = static_cast<long>(desc->m_vecValues.size()) - 1;
}

// An undescribed property counts as supporting nothing, which keeps SetSupported from writing it.
bool KVTCtrlCamera::IsSupported(const char* name, long value, bool flag)
{
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = FindPropDesc(name, flag);
    return desc && std::find(desc->m_vecValues.begin(), desc->m_vecValues.end(), value) != desc->m_vecValues.end();
}

void KVTCtrlCamera::SetSupported(const char* name, long value)
{
    // A value the camera does not offer is not written: the host only shows the camera's value again.
    if (!IsSupported(name, value, false)) {
        SelfRefresh();
        return;
    }
    if (WriteLong(name, value, true, 5000, true) == -1)
        SelfRefresh();
}

bool KVTCtrlCamera::IsOnCommandDial(CommandDialWord word)
{
    DevicePropValue dial;
    return CachedValue("CommandDialStatus", &dial) && dial.Kind() == kPropKindCommandDialStatus &&
           dial.GetCommandDialStatus()->value[word] == 1;
}

// Writes without asking the supported values first, unlike SetAEMode; only a result of -1
// refreshes the host.
void KVTCtrlCamera::SetFixedAEMode(long value)
{
    if (WriteLong("AEMode", value, true, 5000, true) == -1)
        SelfRefresh();
}

// Slots count from 1 while the array counts from 0, and a slot out of range gives -1.
long KVTCtrlCamera::GetFocusPreset(int slot) const
{
    return slot >= 1 && slot <= kFocusPresetCount ? static_cast<long>(m_lFocusPos[slot - 1]) : -1;
}

// ---- White-balance tune and custom white balance ----

void KVTCtrlCamera::GetWBTune(long* r, long* b)
{
    *r = 0;
    *b = 0;
    // Both outputs are already 0 here, so a missing tune reads as no shift.
    DevicePropValue tune;
    if (!CachedValue("WBTune", &tune) || tune.Kind() != kPropKindWhiteBalanceTune)
        return;
    *r = static_cast<long>(tune.GetWhiteBalanceTune()->value[0]);
    *b = static_cast<long>(tune.GetWhiteBalanceTune()->value[1]);
}

std::string KVTCtrlCamera::GetWBTuneName()
{
    DevicePropValue tune;
    if (!CachedValue("WBTune", &tune) || tune.Kind() != kPropKindWhiteBalanceTune)
        return std::string();
    // Two 64-bit numbers with sign take at most 40 characters and the labels 5, so 64 bytes hold
    // the text and its end. A tune of 3 and -2 reads "R:3 B:-2".
    char text[64];
    std::snprintf(text, sizeof text, "R:%ld B:%ld", static_cast<long>(tune.GetWhiteBalanceTune()->value[0]),
                  static_cast<long>(tune.GetWhiteBalanceTune()->value[1]));
    return text;
}

// The result is taken from the map entry that carried the value. Without a camera the answer is
// also -1, but the host is not refreshed.
long KVTCtrlCamera::SetWBTune(long r, long b)
{
    if (!m_pCamera)
        return -1;
    DevicePropValueMap props;
    props["WBTune"].AssignWhiteBalanceTune(WhiteBalanceTuneRecord{{r, b}});
    m_pCamera->SetDeviceProp(props, true, 5000, true);
    const long result = static_cast<long>(props["WBTune"].m_lResult);
    if (result == -1)
        SelfRefresh();
    return result;
}

// Fetches the description again first, then compares under the lock. True only for a range
// description whose four stored numbers equal the standard ones; a missing description gives
// false.
bool KVTCtrlCamera::IsWBTuneRangeStandard()
{
    RefreshPropDesc("WBTune");
    SectionGuard hold(m_csDescCache);
    const auto it = m_DescCache.find("WBTune");
    if (it == m_DescCache.end() || !it->second || it->second->m_nForm != kPropDescFormRange)
        return false;
    return std::equal(std::begin(kStandardTuneRange), std::end(kStandardTuneRange), it->second->m_range);
}

// Returns null for a mode outside the custom ones, which GetCustomWBMode and SetCustomWBMode
// answer with -1.
const char* KVTCtrlCamera::CustomWBModeName(long wbMode) const
{
    const long slot = wbMode - kCustomWBFirst;
    return slot >= 0 && slot < static_cast<long>(std::size(kCustomWBNames)) ? kCustomWBNames[slot] : nullptr;
}

// Asks the camera and not the value cache. The record is written only on success, so callers must
// check for 0 before they use it.
long KVTCtrlCamera::GetCustomWBMode(long wbMode, CustomWBModeRecord* out)
{
    const char* name = CustomWBModeName(wbMode);
    if (!name || !m_pCamera || !out)
        return -1;
    DevicePropValue value;
    m_pCamera->GetDeviceProp(name, &value, false);
    if (value.m_lResult != 0 || value.Kind() != kPropKindCustomWBMode)
        return -1;
    *out = *value.GetCustomWBMode();
    return 0;
}

// Falls back to 1 when the record cannot be read.
long KVTCtrlCamera::GetCustomWBSize(long wbMode)
{
    CustomWBModeRecord record;
    return GetCustomWBMode(wbMode, &record) == 0 ? static_cast<long>(CustomWBSizeOf(record)) : 1;
}

long KVTCtrlCamera::SetCustomWBMode(long wbMode, const CustomWBModeRecord* record)
{
    const char* name = CustomWBModeName(wbMode);
    if (!name || !m_pCamera || !record)
        return -1;
    DevicePropValueMap props;
    props[name].AssignCustomWBMode(*record);
    m_pCamera->SetDeviceProp(props, false, 10000, true);
    return static_cast<long>(props[name].m_lResult);
}

// Reads the whole record, replaces only its size word and writes it back, so the other bytes stay
// as the camera gave them. If the read fails, result keeps its -1 and nothing is written. The host
// is refreshed in every case.
void KVTCtrlCamera::SetCustomWBSize(long wbMode, long size)
{
    CustomWBModeRecord record;
    long result = -1;
    if (GetCustomWBMode(wbMode, &record) == 0) {
        const std::int64_t size64 = size;
        std::memcpy(record.bytes + kCustomWBSizeWord * sizeof size64, &size64, sizeof size64);
        result = SetCustomWBMode(wbMode, &record);
    }
    // The AF-area panel draws the custom white-balance area.
    if (result != -1) {
        KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
        if (KVTBase* afArea = hub ? hub->GetAFAreaPanel() : nullptr)
            afArea->OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    }
    SelfRefresh();
}

long KVTCtrlCamera::GetCustomWBSizeCount() { return static_cast<long>(DescValues("CustomWBSize", false).size()); }

// Positions count from 1: in a list of 10, 20, 30 the value 20 is at 2. A value not in the list
// gives 1, as the first one does.
long KVTCtrlCamera::GetCustomWBSizePosition(long value)
{
    const std::vector<long> values = DescValues("CustomWBSize", false);
    const auto it = std::find(values.begin(), values.end(), value);
    return it == values.end() ? 1 : static_cast<long>(it - values.begin()) + 1;
}

// The record is written first and a failure ends the method before live view is touched. That
// write also fails without a camera, so m_pCamera is known to be set in the rest. The result is
// the status of the shot, even if live view cannot be started again.
long KVTCtrlCamera::CaptureCustomWB(long wbMode, const CustomWBModeRecord* record)
{
    const long written = SetCustomWBMode(wbMode, record);
    if (written != 0)
        return written;
    // Live view is paused for the measurement and started again only when it ran.
    const bool liveView = IsLiveViewOn();
    if (liveView)
        m_pCamera->StopLiveView(0, 5);
    long status = 0;
    m_pCamera->Shoot(RELEASE_CUSTOM_WB, &status, false, false, 1000);
    if (liveView && m_pCamera->StartLiveView(10000, false, 5) != 0) {
        if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
            hub->StopLiveView(true, true, true, 0, 0);
    }
    return status;
}

// Controls are disabled before the mode starts and are enabled again at once if it did not start.
// When it did, they stay disabled until a call with false ends the mode.
void KVTCtrlCamera::SetOperationAreaMode(bool on)
{
    if (!m_pCamera)
        return;
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (on) {
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
        if (hub)
            hub->StartOperationAreaMode();
        // The camera stays busy until the mode ends.
        if (hub && hub->IsOperationAreaMode())
            return;
    } else if (hub) {
        hub->EndOperationAreaMode(true);
    }
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
}

// ---- Exposure bias ----

long KVTCtrlCamera::GetExposureBiasMaxIndex(bool flag)
{
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = FindPropDesc("ExposureBias", flag);
    return desc ? static_cast<long>(desc->m_vecValues.size()) - 1 : 0;
}

// Without a cached value the middle of the scale is used: 31 values have a last index of 30, which
// gives 15. Otherwise the index found is capped at the last entry.
long KVTCtrlCamera::GetExposureBiasIndex(bool flag)
{
    DevicePropValue bias;
    if (!CachedValue("ExposureBias", &bias))
        return GetExposureBiasMaxIndex(flag) / 2;
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = FindPropDesc("ExposureBias", flag);
    if (!desc)
        return 0;
    return std::min(IndexOfValue(&bias, desc), static_cast<long>(desc->m_vecValues.size()) - 1);
}

long KVTCtrlCamera::ExposureBiasPosition(long value, bool qm1)
{
    const double v = static_cast<double>(value);
    return qm1 ? static_cast<long>(std::trunc((v + 90) / 180 * 18 + 0.5))
               : static_cast<long>(std::trunc((v + 150) / 300 * 30 + 0.5));
}

long KVTCtrlCamera::GetExposureBiasPosition()
{
    DevicePropValue bias;
    // An unknown bias counts as 0 and so lands in the middle of the scale.
    const long value = CachedValue("ExposureBias", &bias) && bias.Kind() == kPropKindLong ? bias.GetLong() : 0;
    return ExposureBiasPosition(value, m_pCamera && m_pCamera->IsQM1());
}

void KVTCtrlCamera::SetExposureBiasByIndex(std::uint64_t index)
{
    if (!m_pCamera)
        return;
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    bool found = false;
    long value = 0;
    {
        // The value is copied out in its own block so that the description lock is free again
        // before the camera write. The index is unsigned, so one upper bound check is enough.
        SectionGuard hold(m_csDescCache);
        const DevicePropDesc* desc = FindPropDesc("ExposureBias", false);
        if (desc && index < desc->m_vecValues.size()) {
            value = desc->m_vecValues[index];
            found = true;
        }
    }
    if (!found || WriteLong("ExposureBias", value, false, 5000, true) == -1)
        SelfRefresh();
    // Reached on success and failure alike, as it must undo the disabling above.
    m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
}

// ---- Cache helpers ----

void KVTCtrlCamera::RefreshPropDesc(const char* name)
{
    if (!m_pCamera)
        return;
    SectionGuard hold(m_csDescCache);
    m_pCamera->GetDevicePropDescWithLiveViewStop(name, m_DescCache);
}

// Rereads a description with live view stopped and the zoom at 1, then undoes both in reverse
// order. A seamless camera is left as it is. The zoom is handled on its own, so it is also reset
// when live view was off.
void KVTCtrlCamera::RefreshPropDescPaused(const char* name)
{
    if (!m_pCamera)
        return;
    SectionGuard hold(m_csDescCache);
    const bool seamless = IsSeamless();
    const bool liveView = IsLiveViewOn() && !seamless;
    if (liveView)
        m_pCamera->StopLiveView(10000, 0);
    const long zoom = static_cast<long>(m_pCamera->m_throughImageZoom);
    bool failed = false;
    const bool zoomed = zoom != 1 && !seamless;
    if (zoomed)
        failed = m_pCamera->SetThroughImageZoomNotify(1, false, false, 10000, 0) != 0;
    long result = 0;
    m_pCamera->GetDevicePropDescToMap(name, m_DescCache, &result, 0, false);
    // If the zoom could not be set to 1 it is not set back either, and the failure is kept for the
    // reset at the end.
    if (zoomed && !failed)
        failed = m_pCamera->SetThroughImageZoomNotify(zoom, false, false, 10000, 0) != 0;
    bool restartFailed = false;
    if (liveView)
        restartFailed = m_pCamera->StartLiveView(10000, false, 0) != 0;
    if (restartFailed || failed)
        ResetLiveViewAfterFailure(restartFailed);
}

// Rereads only names that the cache already holds. The lock is released during the camera call and
// taken again to store the answer; a failed read leaves the old value in place.
void KVTCtrlCamera::RefreshPropValue(const char* name)
{
    if (!m_pCamera)
        return;
    {
        SectionGuard hold(m_csValueCache);
        if (m_ValueCache.find(name) == m_ValueCache.end())
            return;
    }
    DevicePropValue value;
    m_pCamera->GetDeviceProp(name, &value, false);
    if (value.m_lResult != 0)
        return;
    SectionGuard hold(m_csValueCache);
    m_ValueCache[name] = value;
}
