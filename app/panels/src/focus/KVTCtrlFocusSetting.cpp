/*
 * Serves a camera's focus settings to the user interface, keeping one cache of property
 * descriptions (the candidate lists) and one of current values, and answering queries from them. A
 * settings-changed code reaching OnNotify refills both caches, and a write that ends in -1 sends
 * that same code through OnNotify, so the panel returns to what the camera reports. Each cache has
 * its own lock, and the query helpers return copies that stay usable after it is released. While
 * the camera is zoomed, AF mode and point count come from the session's backup fields, since the
 * camera's own values are then temporary.
 */
#include "panels/focus/KVTCtrlFocusSetting.h"

#include <algorithm>
#include <cstring>

#include "liveview/HubRegistration.h"
#include "notify/NotifyCodes.h"
#include "panels/controller/KVTCtrlCamera.h"
#include "panels/focus/KVTCtrlAFArea.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/framework/PanelTimeLimits.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "platform/SectionGuard.h"
#include "props/PropValueCodes.h"
#include "props/PropValueKeyLookups.h"
#include "session/CKVCamera.h"
#include "session/PropKeyRecord.h"

namespace {

// In the composite form described below, 2 x 16 + 1 = 33 stands for face and eye detection both
// off.
constexpr long kFaceDetectionOff = 2, kEyeDetectionOff = 1;
// A composite face and eye code is face x 16 + eye.
constexpr long kFaceEyeCompositeBase = 16;

// Seeds m_ValueCache and is also the list CollectMonitorProperties hands over, so a name added
// here is both cached and watched.
const std::vector<std::string> kWatchedNames = {
    "FocusArea", "FocusSizeSingle",  "FocusSizeZone",           "FocusMode",
    "AFMode",    "NumberFocusPoint", "FaceDetectionSetting",    "FaceEyeDetectionSetting",
    "PreAFMode", "FocusLimiterMode", "SubjectDetectionSetting",
};

// Only single-point and zone AF have a list of sizes. For other modes the null return makes the
// size getters fall back to fixed answers.
const char* FocusSizeListName(long afMode)
{
    return afMode == kAFModeSingle ? "FocusSizeSingle" : afMode == kAFModeZone ? "FocusSizeZone" : nullptr;
}

// A key table the key builders may write into: a copy of the session's shared one, end row included.
std::vector<PropValueKey> KeyTableCopy(const PropValueKey* table)
{
    std::vector<PropValueKey> copy(table, table + KeyTableRowCount(table));
    // The row count leaves out the terminating row, so a default-constructed one is appended to
    // end the copy.
    copy.emplace_back();
    return copy;
}

// The map owns its raw pointers: the old description is deleted here and the new one is taken
// over. The caller must hold m_csDescCache and must not use a pointer it took from this slot
// earlier. Passing nullptr keeps the name in the map with no description, which is why lookups
// test for a missing entry and for a null one.
void ReplaceDesc(DevicePropDescMap& cache, const char* name, DevicePropDesc* desc)
{
    DevicePropDesc*& slot = cache[name];
    delete slot;
    slot = desc;
}

}  // namespace

KVTCtrlFocusSetting::KVTCtrlFocusSetting() : KVTController(PANEL_ID_FOCUS_SETTING)
{
    // Creates an entry for each watched name, so the map already holds them when RefreshValues
    // passes it to GetDeviceProps.
    for (const std::string& name : kWatchedNames)
        m_ValueCache[name];
    KVTCtrlLiveview* hub = KVTCtrlLiveview::GetInstance();
    hub->SetFocusSettingPanel(this);
    hub->ResetFocusAreaModeFlags();
}

KVTCtrlFocusSetting::~KVTCtrlFocusSetting()
{
    // The hub was given a raw pointer to this panel in the constructor; it is withdrawn here so
    // that the hub does not keep one to a destroyed object.
    liveview::WithdrawFromHub<KVTBase>(this, &KVTCtrlLiveview::GetFocusSettingPanel,
                                       &KVTCtrlLiveview::SetFocusSettingPanel);
}

// Handles the two codes that affect the panel's own state and passes each code on to the callback
// last, so a listener that reacts by querying the panel finds the caches already refreshed.
// Without a camera the code is only passed on.
void KVTCtrlFocusSetting::OnNotify(std::uint64_t code, std::uint64_t)
{
    if (code == NOTIFY_DISCONNECTED && m_pCamera) {
        // StartFocusAreaMode set this flag and disabled the controls. A disconnection can come
        // before the mode ends normally, so both are undone here.
        m_bAreaModeStarted = 0;
        if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
            hub->EndFocusAreaMode();
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    } else if (code == NOTIFY_CAMERA_SETTINGS_CHANGED && m_pCamera) {
        RefreshValues();
    }
    ReportToCallback(code);
}

// Needs a non-null m_pCamera, which OnNotify checks. The two locks are taken one after the other,
// never together, and the description lock is free again before RebuildDetectionDescs takes it.
void KVTCtrlFocusSetting::RefreshValues()
{
    const bool extended = m_pCamera->IsExtendedPropertyModel();
    {
        SectionGuard hold(m_csDescCache);
        // Other models start from an empty map. Extended models keep their descriptions except the
        // focus sizes, whose slots are set to null before the fetch.
        if (!extended) {
            ClearDevicePropDescMap(m_DescCache);
        } else if (!m_DescCache.empty()) {
            // The focus-size candidates follow the AF mode: fetched again.
            for (const char* name : {"FocusSizeSingle", "FocusSizeZone"})
                ReplaceDesc(m_DescCache, name, nullptr);
        }
        m_pCamera->GetFocusPropDescs(m_DescCache);
    }
    {
        SectionGuard hold(m_csValueCache);
        m_pCamera->GetDeviceProps(m_ValueCache, true);
    }
    if (!extended)
        return;
    // The detection lists depend on the current face detection value, so it is read into a map of
    // its own. If the read fails or gives another kind of value, the lists stay as the fetch above
    // left them.
    DevicePropValueMap face;
    face["FaceDetectionSetting"].SetEmptyAlloc();
    m_pCamera->GetDeviceProps(face, true);
    const DevicePropValue& value = face["FaceDetectionSetting"];
    if (value.m_lResult == 0 && value.Kind() == kPropKindLong)
        RebuildDetectionDescs(value.GetLong());
}

void KVTCtrlFocusSetting::Enable()
{
    KVTController::Enable();
    ReportToCallback(PANEL_ENABLE);
}

void KVTCtrlFocusSetting::Disable()
{
    KVTController::Disable();
    ReportToCallback(PANEL_DISABLE);
}

// Needs a named device and a camera that is not a common model. Outside PC priority the camera
// must also support the temporary PC priority mode; the base class decides the rest.
bool KVTCtrlFocusSetting::CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device)
{
    if (!device || !m_pCamera || device->strModelName[0] == '\0' || m_pCamera->IsCommonModel())
        return false;
    if (priorityMode != kPriorityPC && !m_pCamera->IsTempPCPriorityModeSupport())
        return false;
    return KVTController::CheckAvailable(priorityMode, device);
}

void KVTCtrlFocusSetting::SetShowCtrl(bool show)
{
    KVTController::SetShowCtrl(show);
    if (show)
        m_bMonitorFront = 1;
}

// m_bMonitorFront works once: SetShowCtrl sets it when the panel is shown, the next collection
// uses it, and it is cleared here even if the panel was hidden again in between.
void KVTCtrlFocusSetting::CollectMonitorProperties(PropKeyList& watched)
{
    if (m_bShowCtrl)
        AddMonitorProperties(watched, kWatchedNames, m_bMonitorFront != 0);
    m_bMonitorFront = 0;
}

// Gives -1 for a failed read and for a value that is not a long, so callers treat -1 as "not
// known".
long KVTCtrlFocusSetting::CachedLong(const char* name)
{
    SectionGuard hold(m_csValueCache);
    const DevicePropValue& value = m_ValueCache[name];
    return value.m_lResult == 0 && value.Kind() == kPropKindLong ? value.GetLong() : -1;
}

std::string KVTCtrlFocusSetting::CachedKey(const char* name)
{
    SectionGuard hold(m_csValueCache);
    const DevicePropValue& value = m_ValueCache[name];
    return value.m_lResult == 0 ? value.m_strKey : std::string();
}

std::vector<long> KVTCtrlFocusSetting::DescValues(const char* name)
{
    SectionGuard hold(m_csDescCache);
    const auto it = m_DescCache.find(name);
    return it != m_DescCache.end() && it->second ? it->second->m_vecValues : std::vector<long>();
}

std::vector<std::string> KVTCtrlFocusSetting::DescKeys(const char* name)
{
    SectionGuard hold(m_csDescCache);
    const auto it = m_DescCache.find(name);
    return it != m_DescCache.end() && it->second ? it->second->m_vecKeys : std::vector<std::string>();
}

// m_vecValues and m_vecKeys are parallel: the key at a value's position names it. A description
// may carry fewer keys than values, hence the index check; a value with no key gives an empty
// string, as does an unknown value or name.
std::string KVTCtrlFocusSetting::KeyOfValue(const char* name, long value)
{
    SectionGuard hold(m_csDescCache);
    const auto it = m_DescCache.find(name);
    if (it == m_DescCache.end() || !it->second)
        return {};
    const DevicePropDesc& desc = *it->second;
    const auto at = std::find(desc.m_vecValues.begin(), desc.m_vecValues.end(), value);
    const std::size_t index = static_cast<std::size_t>(at - desc.m_vecValues.begin());
    return at != desc.m_vecValues.end() && index < desc.m_vecKeys.size() ? desc.m_vecKeys[index] : std::string();
}

// Writes one property if it has a description. A missing description gives -1 without contacting
// the camera through SetDeviceProp. After -1 the caches are refreshed; otherwise an extended model
// has just this one entry updated from the session's copy.
long KVTCtrlFocusSetting::SetStandard(const char* name, long value)
{
    if (!m_pCamera)
        return -1;
    bool described = false;
    {
        // The lock covers only the lookup. It is released before the write and before OnNotify,
        // which takes the same lock in RefreshValues.
        SectionGuard hold(m_csDescCache);
        described = FindPropDesc(name) != nullptr;
    }
    long result = -1;
    if (described) {
        DevicePropValueMap props;
        props[name].AssignLong(value);
        m_pCamera->SetDeviceProp(props, true, kWriteTimeoutMs, true);
        result = static_cast<long>(props[name].m_lResult);
    }
    if (result == -1) {
        OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    } else if (m_pCamera->IsExtendedPropertyModel()) {
        SectionGuard hold(m_csValueCache);
        m_pCamera->GetCachedDeviceProp(m_ValueCache, name);
    }
    return result;
}

// Values below 16 have no face part and go out as a plain eye setting. Larger ones are split into
// two properties: 67 becomes face 67 / 16 = 4 and eye 67 % 16 = 3.
long KVTCtrlFocusSetting::SetFaceEyeDetectionSetting(long value)
{
    if (value < kFaceEyeCompositeBase)
        return SetStandard("FaceEyeDetectionSetting", value);
    if (!m_pCamera)
        return -1;
    // Only a choice the composed list offers: another could leave the camera with one of its two settings changed.
    bool offered = false;
    {
        SectionGuard hold(m_csDescCache);
        const DevicePropDesc* desc = FindPropDesc("FaceEyeDetectionSetting");
        offered = desc &&
                  std::find(desc->m_vecValues.begin(), desc->m_vecValues.end(), value) != desc->m_vecValues.end();
    }
    long result = -1;
    if (offered) {
        DevicePropValueMap props;
        // The numbered prefixes make the face entry sort before the eye entry. The pair counts as
        // written only if both results are valid.
        props["0000:FaceDetectionSetting"].AssignLong(value / kFaceEyeCompositeBase);
        props["0001:FaceEyeDetectionSetting"].AssignLong(value % kFaceEyeCompositeBase);
        m_pCamera->SetDeviceProp(props, true, kWriteTimeoutMs, true);
        result = IsAllPropValueValid(props) ? 0 : -1;
    }
    if (result == -1) {
        OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    } else if (m_pCamera->IsExtendedPropertyModel()) {
        SectionGuard hold(m_csValueCache);
        m_pCamera->GetCachedDeviceProp(m_ValueCache, "FaceDetectionSetting");
        m_pCamera->GetCachedDeviceProp(m_ValueCache, "FaceEyeDetectionSetting");
    }
    return result;
}

long KVTCtrlFocusSetting::SetFocusLimiterMode(long value)
{
    const long result = SetStandard("FocusLimiterMode", value);
    if (result != -1) {
        if (KVTCtrlCamera* controller = KVTCtrlCamera::Current())
            controller->UpdateFocusLimiter(value);
    }
    return result;
}

bool KVTCtrlFocusSetting::IsCameraZoomedForFocus()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    return m_pCamera && hub && m_pCamera->IsBridgeLiveViewOn() && !m_bAreaModeStarted &&
           m_pCamera->IsThroughZoomOverLimit(hub->GetZoom()) && !m_pCamera->IsLiveviewSeamlessSupport();
}

// Besides returning the mode, this passes each known one to the hub, so a query also keeps the
// hub's AF mode in step. While zoomed it reads the backup, except that manual focus counts as
// single point.
long KVTCtrlFocusSetting::GetAFMode()
{
    long mode = -1;
    if (IsCameraZoomedForFocus())
        mode = GetFocusMode() == kFocusModeManual ? kAFModeSingle : static_cast<long>(m_pCamera->m_afMode);
    else
        mode = CachedLong("AFMode");
    if (mode != -1) {
        if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
            hub->SetAFMode(mode);
    }
    return mode;
}

std::string KVTCtrlFocusSetting::GetAFModeName()
{
    if (m_pCamera && m_pCamera->IsLiveviewSeamlessSupport())
        return CachedKey("AFMode");
    return KeyOfValue("AFMode", GetAFMode());
}

// Outside single-point AF the small grid's count is reported, zoomed or not, unless the model is
// seamless. The cached value is used in single-point AF, on seamless models and when the AF mode
// is unknown.
long KVTCtrlFocusSetting::GetNumberFocusPoint()
{
    if (IsCameraZoomedForFocus()) {
        return m_pCamera->m_afMode != kAFModeSingle ? m_pCamera->GetNumberFocusPointSmall()
                                                    : static_cast<long>(m_pCamera->m_afNumberFocusPoint);
    }
    const long afMode = GetAFMode();
    if (m_pCamera && afMode != -1 && afMode != kAFModeSingle && !m_pCamera->IsLiveviewSeamlessSupport())
        return m_pCamera->GetNumberFocusPointSmall();
    return CachedLong("NumberFocusPoint");
}

std::string KVTCtrlFocusSetting::GetNumberFocusPointName()
{
    if (m_pCamera && m_pCamera->IsLiveviewSeamlessSupport())
        return CachedKey("NumberFocusPoint");
    return KeyOfValue("NumberFocusPoint", GetNumberFocusPoint());
}

// Asks the session rather than m_ValueCache. With no camera or after a failed read the record is
// all zeros.
FocusAreaRecord KVTCtrlFocusSetting::GetFocusArea()
{
    FocusAreaRecord area{};
    if (!m_pCamera)
        return area;
    DevicePropValue value;
    m_pCamera->GetDeviceProp("FocusArea", &value, false);
    if (value.m_lResult == 0 && value.Kind() == kPropKindFocusArea)
        area = *value.GetFocusArea();
    return area;
}

long KVTCtrlFocusSetting::GetFocusAreaSize()
{
    if (!m_pCamera)
        return -1;
    // With live view on, the size comes from the backed-up area, whose third element holds the
    // size, as it does in the record read below.
    if (m_pCamera->IsBridgeLiveViewOn())
        return static_cast<long>(m_pCamera->m_afFocusArea.value[2]);
    DevicePropValue value;
    m_pCamera->GetDeviceProp("FocusArea", &value, false);
    return value.m_lResult == 0 && value.Kind() == kPropKindFocusArea
               ? static_cast<long>(value.GetFocusArea()->value[2])
               : -1;
}

long KVTCtrlFocusSetting::GetFocusSizeCount(long afMode)
{
    const char* name = FocusSizeListName(afMode);
    return name ? static_cast<long>(DescValues(name).size()) : 0;
}

// Positions count from 1. With sizes 10, 20, 30 a size of 20 gives 2; a size not in the list also
// gives 1, so a caller who must tell the two apart has to compare with the smallest size, as
// StepFocusSize does.
long KVTCtrlFocusSetting::GetFocusSizeIndex(long afMode, long size)
{
    const char* name = FocusSizeListName(afMode);
    if (!name)
        return 1;
    const std::vector<long> sizes = DescValues(name);
    const auto it = std::find(sizes.begin(), sizes.end(), size);
    return it == sizes.end() ? 1 : static_cast<long>(it - sizes.begin()) + 1;
}

// The inverse of GetFocusSizeIndex, with n counted from 1. A mode without sizes gives 1, while a
// position outside a filled list gives -1.
long KVTCtrlFocusSetting::GetFocusSizeValue(long afMode, long n)
{
    const char* name = FocusSizeListName(afMode);
    if (!name)
        return 1;
    const std::vector<long> sizes = DescValues(name);
    if (sizes.empty())
        return 1;
    if (n < 1 || n > static_cast<long>(sizes.size()))
        return -1;
    return sizes[static_cast<std::size_t>(n - 1)];
}

long KVTCtrlFocusSetting::GetSmallestFocusSize()
{
    const long afMode = GetAFMode();
    return afMode == -1 ? -1 : GetFocusSizeValue(afMode, 1);
}

long KVTCtrlFocusSetting::GetLargestFocusSize()
{
    const long afMode = GetAFMode();
    if (afMode == -1)
        return -1;
    // An empty list has a count of 0; raising it to 1 keeps the position valid.
    return GetFocusSizeValue(afMode, std::max(GetFocusSizeCount(afMode), 1L));
}

// With sizes 10, 20, 30, stepping up from 20 finds position 2 and gives 30, while stepping up from
// 30 or down from 10 sets next to -1 and returns -1. A return of 0 means next holds a neighbouring
// size.
long KVTCtrlFocusSetting::StepFocusSize(long afMode, long current, bool larger, long* next)
{
    if (!next)
        return -1;
    const long index = GetFocusSizeIndex(afMode, current);
    if (index == 1) {
        // Position 1 may only mean "not found". A current size of 15 in the list above ends here,
        // and next is left untouched.
        if (GetSmallestFocusSize() != current)
            return -1;
        if (!larger) {
            *next = -1;
            return -1;
        }
    } else if (!larger) {
        *next = GetFocusSizeValue(afMode, index - 1);
        return 0;
    }
    if (GetFocusSizeCount(afMode) < index + 1) {
        *next = -1;
        return -1;
    }
    *next = GetFocusSizeValue(afMode, index + 1);
    return 0;
}

// Tells whether the cached size list still matches the camera by comparing only its two ends with
// a freshly read capability. An empty list is compared as 0 and 0, and a mode without sizes has
// nothing to go stale.
bool KVTCtrlFocusSetting::IsFocusSizeListCurrent()
{
    const long afMode = GetAFMode();
    if (afMode == -1)
        return false;
    const char* name = FocusSizeListName(afMode);
    if (!name)
        return true;
    const std::vector<long> sizes = DescValues(name);
    DevicePropDesc capability;
    if (!m_pCamera || !m_pCamera->GetFocusSizeCapability(&capability))
        return false;
    const long first = sizes.empty() ? 0 : sizes.front(), last = sizes.empty() ? 0 : sizes.back();
    return capability.m_range[2] == first && capability.m_range[6] == last;
}

void KVTCtrlFocusSetting::GetFocusZoneSize(long size, long* h, long* v)
{
    // Without an AF area panel, h and v keep the values the caller gave them.
    if (KVTCtrlAFArea* afArea = KVTCtrlAFArea::Current())
        afArea->GetFocusSizeZoneCells(size, h, v);
}

long KVTCtrlFocusSetting::RefreshPropDesc(const char* name)
{
    if (!m_pCamera)
        return -1;
    SectionGuard hold(m_csDescCache);
    return m_pCamera->GetDevicePropDescWithLiveViewStop(name, m_DescCache);
}

// Builds both lists from the key tables without asking the camera. The table codes are already
// composites, so their low four bits are the eye part.
void KVTCtrlFocusSetting::RebuildDetectionDescs(long faceDetection)
{
    SectionGuard hold(m_csDescCache);
    auto* faceEye = new DevicePropDesc();
    faceEye->m_nForm = kPropDescFormList;
    const PropValueKey* rows = CKVCamera::GetFaceEyeDetectionKeyTable();
    for (long i = 0; i < KeyTableRowCount(rows); ++i) {
        // With face detection off only the choices with eye detection off remain.
        if (faceDetection != kFaceDetectionOff || (rows[i].code & 0xF) == kEyeDetectionOff) {
            faceEye->m_vecValues.push_back(static_cast<long>(rows[i].code));
            faceEye->m_vecKeys.emplace_back(rows[i].key);
        }
    }
    ReplaceDesc(m_DescCache, "FaceEyeDetectionSetting", faceEye);

    auto* face = new DevicePropDesc();
    face->m_nForm = kPropDescFormList;
    // The list holds just the current value; its key is then looked up in a private copy of the
    // table.
    face->m_vecValues.push_back(faceDetection);
    std::vector<PropValueKey> faceKeys = KeyTableCopy(CKVCamera::GetFaceDetectionKeyTable());
    SetDescNamesFromKeyTable(faceKeys.data(), *face, false);
    ReplaceDesc(m_DescCache, "FaceDetectionSetting", face);
}

// Fetches the plain eye and face lists and replaces the eye list with every allowed combination.
// Eyes 1, 3 and faces 2, 4 give 33, 65 and 67; face 2 with eye 3 is dropped because eye detection
// needs face detection. A failed fetch returns its code before anything is composed.
long KVTCtrlFocusSetting::RebuildFaceEyeDetectionDesc()
{
    if (!m_pCamera)
        return -1;
    SectionGuard hold(m_csDescCache);
    for (const char* name : {"FaceEyeDetectionSetting", "FaceDetectionSetting"}) {
        const long result = m_pCamera->GetDevicePropDescWithLiveViewStop(name, m_DescCache);
        if (result != 0)
            return result;
    }
    const DevicePropDesc* eyes = m_DescCache["FaceEyeDetectionSetting"];
    const DevicePropDesc* faces = m_DescCache["FaceDetectionSetting"];
    if (!eyes || !faces)
        return -1;
    auto* composed = new DevicePropDesc();
    composed->m_nForm = kPropDescFormList;
    for (long eye : eyes->m_vecValues) {
        for (long face : faces->m_vecValues) {
            if (face == kFaceDetectionOff && eye != kEyeDetectionOff)
                continue;
            composed->m_vecValues.push_back(face * kFaceEyeCompositeBase + eye);
        }
    }
    std::vector<PropValueKey> keys = KeyTableCopy(CKVCamera::GetFaceEyeDetectionKeyTable());
    SetDescNamesFromKeyTable(keys.data(), *composed, false);
    // Deletes the description that eyes points to, so it must come after the last use of eyes.
    ReplaceDesc(m_DescCache, "FaceEyeDetectionSetting", composed);
    return 0;
}

void KVTCtrlFocusSetting::StartFocusAreaMode()
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (hub)
        hub->SetFocusAreaModeRequested(true);
    // Set before live view enters the mode, so that IsCameraZoomedForFocus already answers false
    // while the hub starts it.
    m_bAreaModeStarted = 1;
    if (m_pCamera)
        m_pCamera->SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    if (hub)
        hub->StartFocusAreaMode();
}

void KVTCtrlFocusSetting::NotifyFocusAreaModeEnd() { OnNotify(LV_NOTIFY_FOCUS_AREA_MODE_LEFT, 0); }

bool KVTCtrlFocusSetting::IsQM1() { return m_pCamera && m_pCamera->IsQM1(); }

bool KVTCtrlFocusSetting::IsFocusLimiterPosSupport() { return m_pCamera && m_pCamera->IsFocusLimiterPosSupport(); }
