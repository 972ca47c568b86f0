// AF settings backup and restore: the panels set single-point AF and the large focus-point grid while they work
// and put the user's settings back afterwards. Models that keep AF mode and focus area per focus mode address
// them by slot; the others have one pair at the model's AF-mode index.
#include <cstring>

#include "PropCallArgs.h"
#include "SectionGuard.h"
#include "platform/DebugLog.h"
#include "props/PropValueCodes.h"
#include "sdk/RSDKApiCodes.h"
#include "session/CKVCamera.h"
#include "session/CameraConditionBlock.h"

namespace {

// The slot indexes in use; the backup, the cache and the ordered writers use those after the first.
constexpr long kAFSettingIndex[] = {0, 1, 2, 4};
// The values index m_afModeBySlot and m_afAreaBySlot directly, so those members need room up to
// index 4. Indexes 0 and 3 are never reached through this list.
constexpr long kSlots[] = {1, 2, 4};

// Creates the entry or overwrites the one already under that key, which lets a caller replace a
// value by adding it again. With the default slot of -1 the entry's m_vecParams stays as it was,
// so the property is addressed without a slot. The returned reference points into the map.
DevicePropValue& AddLong(DevicePropValueMap& map, const std::string& key, long value, long slot = -1)
{
    DevicePropValue& entry = map[key];
    entry.AssignLong(value);
    if (slot >= 0)
        entry.m_vecParams = {slot};
    return entry;
}

// Follows the same rules as AddLong for key reuse and for the slot, with a focus area as the
// value.
DevicePropValue& AddArea(DevicePropValueMap& map, const std::string& key, const FocusAreaRecord& area, long slot = -1)
{
    DevicePropValue& entry = map[key];
    entry.AssignFocusArea(area);
    if (slot >= 0)
        entry.m_vecParams = {slot};
    return entry;
}

// Compares the raw bytes of the whole record, so a difference in any single member makes two areas
// unequal.
bool SameArea(const FocusAreaRecord& a, const FocusAreaRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether the map holds an entry for the property, whatever its order prefix.
bool HoldsProperty(const DevicePropValueMap& map, const char* name)
{
    // The keys may carry an order prefix, so a plain lookup by name would miss them; each key is
    // stripped and compared instead.
    for (const auto& [key, value] : map) {
        if (StripOrderedPropKey(key) == name)
            return true;
    }
    return false;
}

// A long or a focus area from a read entry, without the typed getters' exception for another kind.
bool LongOf(const DevicePropValue& value, long* out)
{
    // A failed read or another kind leaves *out untouched, so the caller's preset stays in force.
    // RestoreAFSettingsAll relies on this: its focusMode stays 0 when FocusMode could not be read.
    if (value.m_lResult != 0 || value.Kind() != kPropKindLong)
        return false;
    *out = value.GetLong();
    return true;
}

bool AreaOf(const DevicePropValue& value, FocusAreaRecord* out)
{
    if (value.m_lResult != 0)
        return false;
    // GetFocusArea throws for a value of another kind and may return null; both end as false, with
    // *out unchanged.
    try {
        const FocusAreaRecord* area = value.GetFocusArea();
        if (!area)
            return false;
        *out = *area;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// The AF lock as the camera reports it now (the cached block is refreshed with it); never on a "Q-M1".
bool CKVCamera::IsAFLockedNow()
{
    if (IsQM1())
        return false;
    DevicePropValue status;
    GetDeviceProp("ReleaseStatus", &status, true);
    long bits = 0;
    // A status that could not be read counts as not locked. A status of 0x8001 gives true, since
    // bit 0x8000 is set; 0x4000 alone gives false.
    return LongOf(status, &bits) && (bits & 0x8000) != 0;
}

// Reads the camera's AF settings into the m_af members that the restore and apply methods later
// write back. It also writes to the camera for a moment: a slot in wide tracking is set to single
// while its area is read. The result is -1 when the closing mode or area read fails, otherwise the
// result of the last slot call, or of the focus-point read when there are no slots.
long CKVCamera::BackupAFSettingsAll()
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    if (!sdk)
        return -1;
    // Held until LeaveConditionLockWithAbort near the end. No path returns in between, and a new
    // early return would have to release it first.
    EnterConditionLockWithAbort();
    const bool afLocked = IsAFLockedNow();
    long n = 0;
    long last = sdk->RVL_GetProp(RSDK_API_NUMBER_FOCUS_POINT_GET, 1, PropArg(&n));
    if (last == 0)
        m_afNumberFocusPoint = n;
    const bool slots = IsAFSettingsPerFocusMode();
    const long large = GetNumberFocusPointLarge();
    if (slots) {
        for (long index : kSlots) {
            long mode = 0;
            if (sdk->RVL_GetProp(RSDK_API_AF_MODE_GET, 2, index, PropArg(&mode)) == 0) {
                m_afModeBySlot[index] = mode;
                // The slot leaves wide tracking so that its focus area can be read. Under an AF
                // lock this switch is not tried. A failed switch is only logged and the area is
                // read all the same.
                if (mode == kAFModeWideTracking && !afLocked &&
                    sdk->RVL_SetProp(RSDK_API_AF_MODE_SET, 2, index, kAFModeSingle) == -1)
                    debugmsg("BackupAFSettingsAll Error.");
            }
            // With wide tracking and an AF lock the slot was never switched to single, so its area
            // is not read and m_afAreaBySlot keeps the earlier record.
            if (!(mode == kAFModeWideTracking && afLocked)) {
                FocusAreaRecord area{};
                last = sdk->RVL_GetProp(RSDK_API_FOCUS_AREA_GET, 2, index, PropArg(&area));
                // In zone mode on the large grid the first two values are cached at half size: an
                // area read as (10, 6) is kept as (5, 3). The grid is judged by n, read before the
                // loop.
                if (last == 0 && mode == kAFModeZone && n == large) {
                    area.value[0] /= 2;
                    area.value[1] /= 2;
                }
                m_afAreaBySlot[index] = area;
            }
            // Undoes the temporary change to single. m_afModeBySlot already holds wide tracking,
            // because it was filled before the switch.
            if (mode == kAFModeWideTracking)
                last = sdk->RVL_SetProp(RSDK_API_AF_MODE_SET, 2, index, kAFModeWideTracking);
        }
    }
    const bool qm1 = IsQM1();
    long mode = 0;
    // The second argument of RVL_GetProp is the number of arguments that follow. A "Q-M1" without
    // slots takes the output alone; all other cases pass the AF-mode index before it.
    const long r1 = qm1 && !slots ? sdk->RVL_GetProp(RSDK_API_AF_MODE_GET, 1, PropArg(&mode))
                                  : sdk->RVL_GetProp(RSDK_API_AF_MODE_GET, 2, GetAFModeIndex(), PropArg(&mode));
    if (r1 == 0)
        m_afMode = mode;
    FocusAreaRecord area{};
    // These two models, when they have no slots, use area index 1 whatever GetAFModeIndex says.
    // The FocusArea case of GetDeviceProp applies the same rule.
    const long areaIndex = (IsQM2() || IsQAr2()) && !slots ? 1 : GetAFModeIndex();
    const long r2 = sdk->RVL_GetProp(RSDK_API_FOCUS_AREA_GET, 2, areaIndex, PropArg(&area));
    if (r2 == 0)
        m_afFocusArea = area;
    LeaveConditionLockWithAbort();
    return r1 != 0 || r2 != 0 ? -1 : last;
}

// Takes the AF mode and focus area of index 0 and writes them to indexes 0, 1, 2 and 4. Without
// slots, or without the SDK interface, there is nothing to copy and the result is 0.
long CKVCamera::CopyAFSettingsToAllModes()
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    if (!IsAFSettingsPerFocusMode() || !sdk)
        return 0;
    // Live view is paused for the copy and started again only if it was on, so a camera that was
    // not streaming does not begin to.
    const bool stopped = IsBridgeLiveViewOn();
    if (stopped)
        StopLiveView(0, 0);
    long mode = kAFModeSingle;
    FocusAreaRecord area{};
    const bool read = sdk->RVL_GetProp(RSDK_API_AF_MODE_GET, 2, 0L, PropArg(&mode)) == 0 &&
                      sdk->RVL_GetProp(RSDK_API_FOCUS_AREA_GET, 2, 0L, PropArg(&area)) == 0;
    long r = read ? 0 : -1;
    long focusMode = 0;
    sdk->RVL_GetProp(RSDK_API_FOCUS_MODE_GET, 1, PropArg(&focusMode));
    if (focusMode != kFocusModeManual) {
        for (long index : kAFSettingIndex) {
            // A refused index is remembered in r, but the remaining ones are still written.
            if (sdk->RVL_SetProp(RSDK_API_AF_MODE_SET, 2, index, mode) != 0)
                r = -1;
        }
    }
    if (!IsAFAELock(true)) {
        for (long index : kAFSettingIndex) {
            if (sdk->RVL_SetProp(RSDK_API_FOCUS_AREA_SET, 2, index, PropArg(&area)) != 0)
                r = -1;
        }
    }
    if (stopped)
        StartLiveView(0, false, 0);
    return r;
}

// Restores in two passes. The first writes the focus-point number, the AF modes and the areas,
// with single standing in for wide tracking so that the areas can be set; the second turns wide
// tracking on where the backup had it. The camera is then read again to refresh the cache.
long CKVCamera::RestoreAFSettingsAll(bool notify)
{
    const bool afLocked = IsAFLockedNow();
    DevicePropValueMap cached;
    cached["FocusMode"].SetEmptyAlloc();
    GetDeviceProps(cached, true);
    long focusMode = 0;
    const bool manual = LongOf(cached["FocusMode"], &focusMode) && focusMode == kFocusModeManual;
    const bool afLock = IsAFAELock(true);

    // n is the next free order number. It stays 0 when the focus-point number may not be written,
    // so the AF mode then takes the first place.
    long n = 0;
    DevicePropValueMap m;
    if (!IsQM1() && !IsAFAELock(false)) {
        AddLong(m, MakeOrderedPropKey(0, "NumberFocusPoint"), static_cast<long>(m_afNumberFocusPoint));
        n = 1;
    }
    const bool slots = IsAFSettingsPerFocusMode();
    if (!slots) {
        if (!afLocked && !manual) {
            AddLong(m, MakeOrderedPropKey(n, "AFMode"),
                    m_afMode == kAFModeWideTracking ? kAFModeSingle : static_cast<long>(m_afMode));
            ++n;
        }
        if (!afLock) {
            AddArea(m, MakeOrderedPropKey(n, "FocusArea"), m_afFocusArea);
            ++n;
        }
    } else {
        if (!afLocked && !manual) {
            // Three order numbers are set aside for the modes even if a slot is skipped for
            // holding some other mode value. With n at 1, slots 1, 2 and 4 get orders 1, 2 and 3,
            // and their areas get 4, 5 and 6.
            for (int i = 0; i < 3; ++i) {
                const long slot = kSlots[i];
                const std::int64_t mode = m_afModeBySlot[slot];
                if (mode == kAFModeSingle || mode == kAFModeZone)
                    AddLong(m, MakeOrderedPropKey(n + i, "AFMode"), static_cast<long>(mode), slot);
                else if (mode == kAFModeWideTracking)
                    AddLong(m, MakeOrderedPropKey(n + i, "AFMode"), kAFModeSingle, slot);
            }
            n += 3;
        }
        if (!afLock) {
            for (int i = 0; i < 3; ++i)
                AddArea(m, MakeOrderedPropKey(n + i, "FocusArea"), m_afAreaBySlot[kSlots[i]], kSlots[i]);
            n += 3;
        }
    }
    if (!m.empty())
        SetDeviceProp(m, notify, 5000, true);
    // SetDeviceProp leaves each entry's result in the map, so the first pass has to be judged
    // before the map is cleared for the second.
    const bool ok1 = IsAllPropValueValid(m);
    m.clear();

    if (ok1 && !afLocked && !manual) {
        if (!slots) {
            if (m_afMode == kAFModeWideTracking)
                AddLong(m, "AFMode", kAFModeWideTracking);
        } else {
            for (long slot : kSlots) {
                // Numbering goes on from the first pass: after a full one n is 7, so three
                // wide-tracking slots would get 7, 8 and 9.
                if (m_afModeBySlot[slot] == kAFModeWideTracking)
                    AddLong(m, MakeOrderedPropKey(n++, "AFMode"), kAFModeWideTracking, slot);
            }
        }
        if (!m.empty())
            SetDeviceProp(m, notify, 5000, true);
    }
    const bool ok2 = IsAllPropValueValid(m);

    CameraConditionBlock block{};
    ReadCameraCondition(block);
    // The m_af members now follow what the camera reports after the writes, not what was asked
    // for. The result of this read does not affect the return value.
    BackupAFSettingsAll();
    return ok1 && ok2 ? 0 : -1;
}

// Writes the backed-up settings where they differ from the panel's own single AF and large grid,
// or from the camera's present area. What it wrote is kept in m_afSettingsBackup, from which
// ApplyAFModeSettings learns what to reverse. The result is 0 even when a read or write fails.
long CKVCamera::ApplyAFSettings(long timeoutMs)
{
    DevicePropValue focusModeValue, areaValue;
    GetDeviceProp("FocusMode", &focusModeValue, false);
    GetDeviceProp("FocusArea", &areaValue, false);
    long focusMode = 0;
    FocusAreaRecord cameraArea{};
    if (!LongOf(focusModeValue, &focusMode) || !AreaOf(areaValue, &cameraArea))
        return 0;
    // Kept so that ApplyAFModeSettings can put this area back. The early return above leaves the
    // previous one in place.
    m_backupFocusArea = cameraArea;
    // The facts that ask the camera or the bridge come before the lock, which is never held across their calls.
    const bool numberPointAllowed = !IsQM1() && !IsAFAELock(false);
    const long large = GetNumberFocusPointLarge();

    // Built and written outside m_csAFSettingsBackup, a leaf lock that is never held across a camera call; the
    // record of what was written replaces the old one under it.
    DevicePropValueMap changes;
    if (numberPointAllowed && m_afNumberFocusPoint != large)
        AddLong(changes, MakeOrderedPropKey(0, "NumberFocusPoint"), static_cast<long>(m_afNumberFocusPoint));
    if (focusMode != kFocusModeManual && m_afMode != kAFModeSingle)
        AddLong(changes, MakeOrderedPropKey(1, "AFMode"), static_cast<long>(m_afMode));
    if (!SameArea(cameraArea, m_afFocusArea))
        AddArea(changes, MakeOrderedPropKey(2, "FocusArea"), m_afFocusArea);
    if (!changes.empty())
        SetDeviceProp(changes, false, timeoutMs, true);
    SectionGuard lock(m_csAFSettingsBackup);
    // An empty map replaces the old record too, and ApplyAFModeSettings then has nothing to do. If
    // only the AF mode differed, say zone, the record holds just AFMode, and only single AF is
    // written back later.
    m_afSettingsBackup = std::move(changes);
    return 0;
}

// The counterpart of ApplyAFSettings: sets single AF, the large grid and the area saved in
// m_backupFocusArea, but only for properties found in the record. The record is not cleared, so a
// second call writes the same again.
long CKVCamera::ApplyAFModeSettings(long timeoutMs)
{
    if (IsAFAELock(true))
        return 0;
    const bool anyLock = IsAFAELock(false);
    const long large = GetNumberFocusPointLarge();
    DevicePropValueMap l;
    {
        SectionGuard lock(m_csAFSettingsBackup);
        long n = 0;
        if (HoldsProperty(m_afSettingsBackup, "AFMode"))
            AddLong(l, MakeOrderedPropKey(n++, "AFMode"), kAFModeSingle);
        if (!anyLock && HoldsProperty(m_afSettingsBackup, "NumberFocusPoint"))
            AddLong(l, MakeOrderedPropKey(n++, "NumberFocusPoint"), large);
        if (HoldsProperty(m_afSettingsBackup, "FocusArea"))
            AddArea(l, MakeOrderedPropKey(n++, "FocusArea"), m_backupFocusArea);
    }
    if (l.empty())
        return 0;
    SetDeviceProp(l, false, timeoutMs, true);
    return IsAllPropValueValid(l) ? 0 : -1;
}

// Does more than read: when the camera's area differs from the backed-up one, it writes the
// backed-up settings. True means that the areas already matched, that the writes succeeded, or
// that wide tracking left no area to write; areaWritten tells the successful area write apart.
bool CKVCamera::ReadAFSettings(FocusAreaRecord* cameraArea, bool* areaWritten)
{
    if (areaWritten)
        *areaWritten = false;
    DevicePropValueMap r;
    for (const char* name : {"FocusArea", "FocusMode", "AFMode", "NumberFocusPoint"})
        r[name].SetEmptyAlloc();
    GetDeviceProps(r, true);
    FocusAreaRecord area{};
    long focusMode = 0, afMode = 0, numberPoint = 0;
    if (!IsAllPropValueValid(r) || !AreaOf(r["FocusArea"], &area) || !LongOf(r["FocusMode"], &focusMode) ||
        !LongOf(r["AFMode"], &afMode) || !LongOf(r["NumberFocusPoint"], &numberPoint))
        return false;
    if (cameraArea)
        *cameraArea = area;
    if (SameArea(area, m_afFocusArea))
        return true;

    const long large = GetNumberFocusPointLarge();
    DevicePropValueMap w;
    if (m_afNumberFocusPoint != large)
        AddLong(w, MakeOrderedPropKey(0, "NumberFocusPoint"), static_cast<long>(m_afNumberFocusPoint));
    if (focusMode != kFocusModeManual)
        AddLong(w, MakeOrderedPropKey(1, "AFMode"), static_cast<long>(m_afMode));
    bool failed = false;
    if (!w.empty()) {
        SetDeviceProp(w, false, 5000, true);
        failed = !IsAllPropValueValid(w);
    }
    if (!failed) {
        // In wide tracking the area is not written, so success is reported with areaWritten still
        // false.
        if (m_afMode == kAFModeWideTracking)
            return true;
        w.clear();
        AddArea(w, "FocusArea", m_afFocusArea);
        SetDeviceProp(w, false, 5000, true);
        if (IsAllPropValueValid(w)) {
            if (areaWritten)
                *areaWritten = true;
            return true;
        }
    }
    // Put the camera's own values back, over what the failed write left in the map.
    if (m_afNumberFocusPoint != large)
        AddLong(w, MakeOrderedPropKey(0, "NumberFocusPoint"), numberPoint);
    if (focusMode != kFocusModeManual)
        AddLong(w, MakeOrderedPropKey(1, "AFMode"), afMode);
    if (!w.empty())
        SetDeviceProp(w, false, 5000, true);
    return false;
}

// Brings the camera to single AF and the large grid, judging from the cached values what needs
// writing. The cache itself is not changed.
bool CKVCamera::ResetAFSettings()
{
    const bool qm1 = IsQM1();
    if (!qm1) {
        DevicePropValueMap status;
        status["ReleaseStatus"].SetEmptyAlloc();
        GetDeviceProps(status, true);
        long bits = 0;
        // Either of the bits 0x8000 and 0x4000 is enough to leave the settings alone, and this
        // counts as success. IsAFLockedNow looks at 0x8000 only.
        if (LongOf(status["ReleaseStatus"], &bits) && (bits & 0xC000) != 0)
            return true;
    }
    if (m_afMode != kAFModeSingle) {
        DevicePropValueMap w;
        AddLong(w, "AFMode", kAFModeSingle);
        SetDeviceProp(w, false, 5000, true);
        if (w["AFMode"].m_lResult != 0)
            return false;
    }
    const long large = GetNumberFocusPointLarge();
    if (qm1 || m_afNumberFocusPoint == large)
        return true;
    DevicePropValueMap w;
    AddLong(w, "NumberFocusPoint", large);
    SetDeviceProp(w, false, 5000, true);
    if (w["NumberFocusPoint"].m_lResult == 0)
        return true;
    // The grid write failed after the AF mode had been changed, so the cached mode is written back
    // to avoid leaving half of the change on the camera.
    if (m_afMode != kAFModeSingle) {
        DevicePropValueMap undo;
        AddLong(undo, "AFMode", static_cast<long>(m_afMode));
        SetDeviceProp(undo, false, 5000, true);
    }
    return false;
}

long CKVCamera::SetFocusAreaOrdered(const FocusAreaRecord* area, bool withPause)
{
    if (!area)
        return -1;
    DevicePropValueMap map;
    // The slot serves as order number and as parameter. The differing prefixes also keep the three
    // entries apart, since a map holds one entry per key.
    for (long slot : kSlots)
        AddArea(map, MakeOrderedPropKey(slot, "FocusArea"), *area, slot);
    if (withPause)
        SetDeviceProp(map, true, 5000, true);
    else
        SetDevicePropsWait(map, true, 0);
    return IsAllPropValueValid(map) ? 0 : -1;
}

void CKVCamera::SetAFModeOrdered(long afMode)
{
    DevicePropValueMap map;
    for (long slot : kSlots)
        AddLong(map, MakeOrderedPropKey(slot, "AFMode"), afMode, slot);
    SetDeviceProp(map, true, 5000, true);
}

void CKVCamera::SetFocusArea(FocusAreaRecord area)
{
    DevicePropValueMap map;
    AddArea(map, "FocusArea", area);
    SetDeviceProp(map, false, 5000, true);
}

// Refreshes only the modes of slots 1, 2 and 4; a slot that cannot be read keeps its earlier mode,
// and m_afMode is not touched.
void CKVCamera::UpdateAFModeCache()
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    if (!sdk)
        return;
    for (long slot : kSlots) {
        long mode = 0;
        if (sdk->RVL_GetProp(RSDK_API_AF_MODE_GET, 2, slot, PropArg(&mode)) == 0)
            m_afModeBySlot[slot] = mode;
    }
}

void CKVCamera::CommitAFAreaState()
{
    m_savedAFMode = m_afMode;
    // The size is that of the destination, so both arrays must keep the same length.
    std::memcpy(m_savedAFModeBySlot, m_afModeBySlot, sizeof m_savedAFModeBySlot);
}
