/*
 * Gives panels that read and write camera properties a shared base: a value cache and a
 * description cache, each under its own lock, and the writes to the camera. Reads are answered
 * from m_ValueCache, which RefillCaches renews in one call, while descriptions are fetched one by
 * one when first asked for and dropped at the next refill. A write goes straight to the camera and
 * leaves the cache as it was; the UpdatePropValue overloads change only the cache. Without a
 * camera, writes return -1 and refills do nothing.
 */
#include "panels/framework/KVTController.h"

#include <algorithm>

#include "platform/SectionGuard.h"
#include "session/CKVCamera.h"

KVTController::KVTController(std::uint32_t controlId) : KVTBase(controlId), m_pCamera(CKVCamera::GetInstance()) {}

KVTController::~KVTController() = default;

void KVTController::OnNotify(std::uint64_t, std::uint64_t) {}

void KVTController::Enable() { m_bDisabled = 0; }

void KVTController::Disable() { m_bDisabled = 1; }

void KVTController::Refresh() {}

DevicePropValue* KVTController::FindPropValue(const std::string& name)
{
    SectionGuard hold(m_csValueCache);
    DevicePropValue& value = m_ValueCache[name];
    return value.m_lResult == 0 ? &value : nullptr;
}

// Gives -1 when the cached entry carries an error, so a property whose real value is -1 looks the
// same to the caller. The name must not be null, since it becomes the map's string key.
long KVTController::GetPropValue(const char* name)
{
    SectionGuard hold(m_csValueCache);
    const DevicePropValue& value = m_ValueCache[name];
    return value.m_lResult == 0 ? value.GetLong() : -1;
}

// Takes no lock itself: the caller holds m_csDescCache for the call and for as long as it uses the
// description, because RefillCaches clears them all under that lock. A null result means the
// camera gave none; the null entry stays, so the next call asks again.
DevicePropDesc* KVTController::FindPropDesc(const std::string& name, bool flag)
{
    auto it = m_DescCache.try_emplace(name, nullptr).first;
    if (!it->second && m_pCamera) {
        long result = 0;
        m_pCamera->GetDevicePropDescToMap(name.c_str(), m_DescCache, &result, 0, flag);
        // The camera call is handed the whole map and may change it, so the entry is looked up
        // afresh.
        it = m_DescCache.find(name);
    }
    return it == m_DescCache.end() ? nullptr : it->second;
}

// With five values the range is 0 to 4; with an empty list the last index is -1. Without a
// description neither output is written, so callers set their own defaults first.
void KVTController::GetCapRange(const std::string& name, long* first, long* last)
{
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = FindPropDesc(name);
    if (!desc)
        return;
    if (first)
        *first = 0;
    if (last)
        *last = static_cast<long>(desc->m_vecValues.size()) - 1;
}

long KVTController::GetCapIndex(const std::string& name)
{
    DevicePropValue value;
    {
        SectionGuard hold(m_csValueCache);
        const DevicePropValue& cached = m_ValueCache[name];
        if (cached.m_lResult != 0)
            return 0;
        // Copied so that the value lock is left before the description lock is taken: the two are
        // not held together here, and no lock order can arise.
        value = cached;
    }
    SectionGuard hold(m_csDescCache);
    return IndexOfValue(&value, FindPropDesc(name));
}

// For the values 100, 200 and 400, a value of 400 gives 2. A value not in the list gives 0, the
// same answer as for the first entry.
long KVTController::IndexOfValue(const DevicePropValue* value, const DevicePropDesc* desc)
{
    if (!value || !desc || value->Kind() != kPropKindLong)
        return 0;
    const auto& values = desc->m_vecValues;
    const auto it = std::find(values.begin(), values.end(), value->GetLong());
    return it == values.end() ? 0 : static_cast<long>(it - values.begin());
}

long KVTController::IndexOfKey(const std::string& key, const DevicePropDesc* desc)
{
    if (!desc)
        return 0;
    const auto& keys = desc->m_vecKeys;
    const auto it = std::find(keys.begin(), keys.end(), key);
    return it == keys.end() ? 0 : static_cast<long>(it - keys.begin());
}

long KVTController::SetPropValue(const std::string& name, long value, long timeoutMs)
{
    if (!m_pCamera)
        return -1;
    DevicePropValueMap props;
    props[name].AssignLong(value);
    m_pCamera->SetDeviceProp(props, false, timeoutMs, true);
    // The camera call reports through the map, so the outcome is read back from the entry that was
    // sent.
    return static_cast<long>(props[name].m_lResult);
}

long KVTController::SetPropByIndex(const std::string& name, std::uint64_t index, long timeoutMs)
{
    long value = 0;
    {
        // The write may take the whole time-out: it is made after the lock is left, so that a refill on another
        // thread does not wait for the camera meanwhile.
        SectionGuard hold(m_csDescCache);
        const DevicePropDesc* desc = FindPropDesc(name);
        // The unsigned index also turns away a negative number converted by the caller, which
        // arrives as a huge one.
        if (!desc || index >= desc->m_vecValues.size())
            return -1;
        value = desc->m_vecValues[index];
    }
    return SetPropValue(name, value, timeoutMs);
}

bool KVTController::IsCameraConnected() { return m_pCamera && m_pCamera->IsCameraConnect(); }

template <typename Store>
void KVTController::UpdateCachedValue(const char* name, long result, Store store)
{
    SectionGuard hold(m_csValueCache);
    // Looks up without inserting, so an update for a property that is not cached is dropped.
    const auto it = m_ValueCache.find(name);
    if (it == m_ValueCache.end())
        return;
    store(it->second);
    // Written after the setter ran, so the caller's result stands whatever the setter does to it.
    it->second.m_lResult = result;
}

void KVTController::UpdatePropValue(const char* name, long value, long result)
{
    UpdateCachedValue(name, result, [value](DevicePropValue& v) { v.SetLong(value); });
}

void KVTController::UpdatePropValue(const char* name, const FocusAreaRecord& value, long result)
{
    UpdateCachedValue(name, result, [&value](DevicePropValue& v) { v.SetFocusArea(&value); });
}

void KVTController::UpdatePropValue(const char* name, const WhiteBalanceTuneRecord& value, long result)
{
    UpdateCachedValue(name, result, [&value](DevicePropValue& v) { v.SetWhiteBalanceTune(&value); });
}

void KVTController::UpdatePropValue(const char* name, const FolderNameRecord& value, long result)
{
    UpdateCachedValue(name, result, [&value](DevicePropValue& v) { v.SetFolderName(&value); });
}

void KVTController::UpdatePropValue(const char* name, const FocusLimiterRecord& value, long result)
{
    UpdateCachedValue(name, result, [&value](DevicePropValue& v) { v.SetFocusLimiter(&value); });
}

void KVTController::UpdatePropValue(const char* name, long first, long second, long result)
{
    const ColorMonochromeRecord record{{first, second}};
    UpdateCachedValue(name, result, [&record](DevicePropValue& v) { v.SetColorMonochrome(&record); });
}

void KVTController::RefillCaches()
{
    if (!m_pCamera)
        return;
    {
        SectionGuard hold(m_csDescCache);
        // Descriptions are only dropped here; FindPropDesc fetches each again on its next use.
        ClearDevicePropDescMap(m_DescCache);
    }
    SectionGuard hold(m_csValueCache);
    m_pCamera->GetDeviceProps(m_ValueCache, true);
}
