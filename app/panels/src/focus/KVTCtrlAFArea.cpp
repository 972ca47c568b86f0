/*
 * Keeps the AF-area panel's shared instance and its cached camera values. A settings-changed
 * notice refills the cache from the camera, and the getters read picture aspect, focus area and
 * modes from it under the same lock. A new focus area is written straight to the camera, between a
 * changing and a changed code that go to this panel and to the focus-setting panel. The first
 * panel made registers itself with the live-view hub if there is one, and destruction withdraws
 * it.
 */
#include "panels/focus/KVTCtrlAFArea.h"

#include <atomic>
#include <mutex>

#include "liveview/HubRegistration.h"
#include "liveview/LiveViewSupport.h"
#include "notify/NotifyCodes.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "platform/SectionGuard.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"
#include "session/PropKeyRecord.h"

namespace {

// Atomic so that Current can read it without taking the mutex.
std::atomic<KVTCtrlAFArea*> g_instance{nullptr};
// Held across the check and the construction, so two threads in GetInstance cannot each make a
// panel.
std::mutex g_instanceMaking;

// What the panel reads from its value cache: present from the start, so that the first refill reads them.
constexpr const char* kCachedNames[] = {"ImageSize", "FocusArea", "FocusMode", "AFMode"};

constexpr long kFocusAreaWriteTimeoutMs = 5000;

struct Aspect {
    float width, height;
};

// The picture's aspect by its "ImageSize" code: three codes per aspect, 16:9 for any other.
Aspect AspectOfImageSize(long code)
{
    switch (code) {
    case 1:
    case 4:
    case 7: return {3, 2};
    case 2:
    case 5:
    case 8: return {16, 9};
    case 3:
    case 6:
    case 9: return {1, 1};
    case 10:
    case 14:
    case 18: return {4, 3};
    case 11:
    case 15:
    case 19: return {65, 24};
    case 12:
    case 16:
    case 20: return {5, 4};
    case 13:
    case 17:
    case 21: return {7, 6};
    default: return {16, 9};
    }
}

}  // namespace

KVTCtrlAFArea* KVTCtrlAFArea::GetInstance()
{
    std::lock_guard<std::mutex> hold(g_instanceMaking);
    if (KVTCtrlAFArea* current = g_instance.load())
        return current;
    // The result is not stored here because the constructor publishes itself in g_instance. The
    // constructor must not call GetInstance, as this mutex is already held and is not recursive.
    return new KVTCtrlAFArea();
}

KVTCtrlAFArea* KVTCtrlAFArea::Current() { return g_instance.load(); }

KVTCtrlAFArea::KVTCtrlAFArea() : KVTController(PANEL_ID_AF_AREA)
{
    for (const char* name : kCachedNames)
        m_ValueCache[name];
    KVTCtrlAFArea* none = nullptr;
    // Only the first panel becomes the shared one and registers with the hub; a further one leaves
    // both as they are.
    if (g_instance.compare_exchange_strong(none, this)) {
        if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
            hub->SetAFAreaPanel(this);
    }
}

KVTCtrlAFArea::~KVTCtrlAFArea()
{
    liveview::WithdrawFromHub<KVTBase>(this, &KVTCtrlLiveview::GetAFAreaPanel, &KVTCtrlLiveview::SetAFAreaPanel);
    KVTCtrlAFArea* self = this;
    // Clears the pointer only if it still names this panel, so destroying an extra one leaves the
    // shared instance in place.
    g_instance.compare_exchange_strong(self, nullptr);
}

void KVTCtrlAFArea::OnNotify(std::uint64_t code, std::uint64_t)
{
    if (code == NOTIFY_CAMERA_SETTINGS_CHANGED && m_pCamera) {
        // The refill comes before ReportToCallback, so a callback that asks the getters finds the
        // new values. The lock is dropped before the callback runs.
        SectionGuard hold(m_csValueCache);
        m_pCamera->GetDeviceProps(m_ValueCache, true);
    }
    ReportToCallback(code);
}

void KVTCtrlAFArea::CollectMonitorProperties(PropKeyList& watched)
{
    if (!m_bShowCtrl)
        return;
    for (const char* name : kCachedNames)
        AddMonitorProperty(watched, name, false);
}

// A common model gets 4:3 without a look at the cache. If the cached size is unusable, both
// outputs keep what the caller put there, so they should be preset.
void KVTCtrlAFArea::GetAspectRatio(float* width, float* height)
{
    Aspect aspect{4, 3};
    if (!m_pCamera || !m_pCamera->IsCommonModel()) {
        SectionGuard hold(m_csValueCache);
        const DevicePropValue& size = m_ValueCache["ImageSize"];
        if (size.m_lResult != 0 || size.Kind() != kPropKindLong)
            return;
        aspect = AspectOfImageSize(size.GetLong());
    }
    if (width)
        *width = aspect.width;
    if (height)
        *height = aspect.height;
}

// Returns the cached entry's own result code. The output is written only if that code is 0 and the
// entry holds a focus area.
long KVTCtrlAFArea::GetFocusArea(FocusAreaRecord* out)
{
    SectionGuard hold(m_csValueCache);
    const DevicePropValue& area = m_ValueCache["FocusArea"];
    if (area.m_lResult == 0 && area.Kind() == kPropKindFocusArea && out)
        *out = *area.GetFocusArea();
    return static_cast<long>(area.m_lResult);
}

void KVTCtrlAFArea::RaiseFocusAreaCode(std::uint64_t code)
{
    OnNotify(code, 0);
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current()) {
        if (KVTBase* focusSetting = hub->GetFocusSettingPanel())
            focusSetting->OnNotify(code, 0);
    }
}

// A null value writes the camera's current focus area again. The changed code is raised even after
// a failed write, so that each changing code gets its counterpart; the settings backup needs a
// successful write.
void KVTCtrlAFArea::SetFocusArea(const FocusAreaRecord* value)
{
    if (!m_pCamera)
        return;
    const bool seamless = m_pCamera->IsLiveviewSeamlessSupport();
    RaiseFocusAreaCode(LV_NOTIFY_FOCUS_AREA_CHANGING);
    DevicePropValueMap props;
    props["FocusArea"].AssignFocusArea(value ? *value : m_pCamera->m_afFocusArea);
    m_pCamera->SetDeviceProp(props, false, kFocusAreaWriteTimeoutMs, true);
    if (props["FocusArea"].m_lResult == 0 && !seamless)
        m_pCamera->BackupAFSettingsAll();
    RaiseFocusAreaCode(LV_NOTIFY_FOCUS_AREA_CHANGED);
}

long KVTCtrlAFArea::GetFocusMode()
{
    SectionGuard hold(m_csValueCache);
    const DevicePropValue& mode = m_ValueCache["FocusMode"];
    return mode.m_lResult == 0 && mode.Kind() == kPropKindLong ? mode.GetLong() : 1;
}

long KVTCtrlAFArea::GetAFMode()
{
    // While the bridge's live view is on, the camera object's own AF mode takes precedence over
    // the cached one.
    if (m_pCamera && m_pCamera->IsBridgeLiveViewOn())
        return static_cast<long>(m_pCamera->m_afMode);
    SectionGuard hold(m_csValueCache);
    const DevicePropValue& mode = m_ValueCache["AFMode"];
    return mode.m_lResult == 0 && mode.Kind() == kPropKindLong ? mode.GetLong() : kAFModeSingle;
}

bool KVTCtrlAFArea::Request(const char* name, std::initializer_list<long> params,
                            std::initializer_list<const char*> keys, std::map<std::string, long>* answer)
{
    if (!liveview::ReadDerivedMap(m_pCamera, name, params, answer))
        return false;
    // An answer lacking one of the keys asked for is as good as none.
    for (const char* key : keys) {
        if (!answer->count(key))
            return false;
    }
    return true;
}

void KVTCtrlAFArea::StartFocusAreaMode()
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->StartFocusAreaMode();
}

void KVTCtrlAFArea::EndFocusAreaMode()
{
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current())
        hub->EndFocusAreaMode();
}
