// The bracketing panel: its settings, the active shooting panel, the focus range and its picking on the live view,
// and the start and stop of its worker. The run itself is in KVTCtrlSequentialShootingRun.cpp.
#include "panels/sequences/KVTCtrlSequentialShooting.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/Bundle.h"
#include "host/Strings.h"
#include "panels/controller/KVTCtrlCamera.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "platform/DebugLog.h"
#include "platform/SectionGuard.h"
#include "sequences/SequenceCamera.h"
#include "session/CameraConditionBlock.h"

namespace {

// The values of "which" in the calls that set or pick a focus position.
constexpr int kFocusStart = 1, kFocusEnd = 2;
constexpr long kFocusRangeTimeoutMs = 500;
constexpr int kDefaultExposureCount = 3;
constexpr int kStopForPick = 2;
constexpr std::uint64_t kReportEnabled = 0x8000006A, kReportDisabled = 0x80000069;

struct TextRow {
    const char* key;
    int code;
};
// Each row pairs a text key with the value kept in the setting. Names and values are listed from
// the same rows, so entry n of one list belongs to entry n of the other.
constexpr TextRow kOrderRows[] = {
    {"EXPOSUREBKT_ORDER_0_FORWORD", EXPOSURE_BKT_ORDER_CENTRE_FIRST},
    {"EXPOSUREBKT_ORDER_FORWARD", EXPOSURE_BKT_ORDER_FORWARD},
    {"EXPOSUREBKT_ORDER_0_REVERSE", EXPOSURE_BKT_ORDER_REVERSE},
};
constexpr TextRow kStepRows[] = {{"1/3EV", 0}, {"1/2EV", 1}, {"1EV", 2}};

// Without a bundle the key itself serves as the text, so a list of names keeps its length.
std::string RowText(const char* key)
{
    host::Bundle* bundle = host::Bundle::main();
    return bundle ? host::localizedString(*bundle, key) : key;
}

template <std::size_t N>
std::vector<std::string> RowTexts(const TextRow (&rows)[N])
{
    std::vector<std::string> texts;
    for (const TextRow& row : rows)
        texts.push_back(RowText(row.key));
    return texts;
}

template <std::size_t N>
std::vector<long> RowCodes(const TextRow (&rows)[N])
{
    std::vector<long> codes;
    for (const TextRow& row : rows)
        codes.push_back(row.code);
    return codes;
}

template <std::size_t N>
std::string RowTextOf(const TextRow (&rows)[N], int code)
{
    for (const TextRow& row : rows)
        if (row.code == code)
            return RowText(row.key);
    return {};
}

bool Fits32(long long v)
{
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

KVTCtrlSequentialShooting::KVTCtrlSequentialShooting()
    : KVTController(PANEL_ID_SEQUENTIAL_SHOOTING), m_pTimelapse(new KVTCtrlTimelapse()),
      m_inbox(std::make_unique<MainThreadInbox>(this))
{
    // The live-view hub learns of this panel here; the destructor takes the entry back.
    KVTCtrlLiveview::GetInstance()->SetSequentialShootingPanel(this);
}

KVTCtrlSequentialShooting::~KVTCtrlSequentialShooting()
{
    // A run still going is asked to stop and waited for: its worker uses this panel to the end.
    m_worker.Stop();
    // The worker's last act is a post into the inbox, so the inbox has to outlive the worker.
    m_inbox.reset();
    m_pTimelapse->Release();
    // The hub's and the controller's entries are cleared only while they still name this panel, so
    // that another panel set in the meantime stays.
    if (KVTCtrlLiveview* hub = KVTCtrlLiveview::Current(); hub && hub->GetSequentialShootingPanel() == this)
        hub->SetSequentialShootingPanel(nullptr);
    if (KVTCtrlCamera* controller = KVTCtrlCamera::Current(); controller && controller->GetShootingPanel() == this)
        controller->SetShootingPanel(nullptr);
    ClearDevicePropDescMap(m_FocusDescMap);
}

// ---- Panel operations ----

void KVTCtrlSequentialShooting::OnNotify(std::uint64_t code, std::uint64_t)
{
    // The focus range comes from the connected camera, so a change of connection switches focus
    // bracketing off and forgets its positions. Exposure bracketing stays as it was, and while it
    // is on this panel remains the shooting panel and needs no update.
    if (code == NOTIFY_DISCONNECTED || code == NOTIFY_CONNECTED) {
        m_bFocusBKTOn = 0;
        ResetFocusBracket();
        m_bLiveViewStartedForPick = 0;
        if (!m_bExposureBKTOn)
            UpdateShootingPanel();
    } else if (code == NOTIFY_CAMERA_SETTINGS_CHANGED && !m_bInSequence.load()) {
        // During a run the worker refills the caches itself, through NotifyFromWorker().
        RefillCaches();
    }
    ReportToCallback(code);
}

void KVTCtrlSequentialShooting::Enable()
{
    KVTController::Enable();
    ReportToCallback(kReportEnabled);
}

void KVTCtrlSequentialShooting::Disable()
{
    KVTController::Disable();
    ReportToCallback(kReportDisabled);
}

bool KVTCtrlSequentialShooting::CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device)
{
    if (!device || device->strModelName[0] == '\0' || !m_pCamera || m_pCamera->IsCommonModel())
        return false;
    // Outside PC priority the panel is available only if the camera can be put into that mode
    // temporarily.
    if (priorityMode != kPriorityPC && !m_pCamera->IsTempPCPriorityModeSupport())
        return false;
    return KVTController::CheckAvailable(priorityMode, device);
}

void KVTCtrlSequentialShooting::CollectMonitorProperties(PropKeyList& watched)
{
    if (!m_bShowCtrl)
        return;
    for (const char* name :
         {"AEMode", "DynamicRange", "FocusMode", "Sensitivity", "ExposureBias", "ShutterSpeed", "Aperture"})
        AddMonitorProperty(watched, name, false);
}

// Focus bracketing has no entry here: its positions are meaningful only within the range read from
// the connected camera.
void KVTCtrlSequentialShooting::RegisterSettings()
{
    KVTController::RegisterSettings();
    AddSetting(kSettingBool, "isExposureBKTOn", &m_bExposureBKTOn, sizeof m_bExposureBKTOn, 0);
    AddSetting(kSettingInt32, "ExposureBKTShootOrder", &m_nExposureOrder, sizeof m_nExposureOrder, 0);
    AddSetting(kSettingInt32, "ExposureBKTShootStep", &m_nExposureStep, sizeof m_nExposureStep, 0);
    AddSetting(kSettingInt32, "ExposureBKTShootCnt", &m_nExposureCount, sizeof m_nExposureCount, 0);
    AddSetting(kSettingBool, "isTimeLapseOn", &m_bTimeLapseOn, sizeof m_bTimeLapseOn, 0);
    m_pTimelapse->RegisterSettings();
    UpdateShootingPanel();
}

void KVTCtrlSequentialShooting::SaveSettings()
{
    KVTController::SaveSettings();
    m_pTimelapse->SaveSettings();
}

void KVTCtrlSequentialShooting::LoadSettings()
{
    KVTController::LoadSettings();
    m_pTimelapse->LoadSettings();
    // A settings file may hold anything: an order, step or count that its setter would not keep takes its
    // default.
    if (m_nExposureOrder < 0 || m_nExposureOrder > 2)
        m_nExposureOrder = 0;
    if (m_nExposureStep < 0 || m_nExposureStep > 2)
        m_nExposureStep = 0;
    // The step is put right first because the count's range depends on it: a count of 25 is kept
    // at step 0 (3 to 31) but becomes 3 at step 1 (3 to 21).
    int lowest = 0, highest = 0;
    ExposureBKTCntRange(m_nExposureStep, &lowest, &highest);
    if (m_nExposureCount < lowest || m_nExposureCount > highest || m_nExposureCount % 2 == 0)
        m_nExposureCount = kDefaultExposureCount;
    // Interval shooting is looked at first and ends the method. A stored flag may be anything but
    // 0 and still mean on, so it is brought to 1.
    if (m_bTimeLapseOn) {
        m_bTimeLapseOn = 1;
        UpdateShootingPanel();
        return;
    }
    if (m_bExposureBKTOn) {
        m_bExposureBKTOn = 1;
        UpdateShootingPanel();
    }
    if (m_bFocusBKTOn)
        SetFocusBKTOn(true, false);
}

// Settles which panel the camera controller shoots with. Bracketing of either kind comes before
// interval shooting, and with none of them on the controller's entry is cleared. It has to be
// called after a change to any of the three switches, or the controller goes on with the former
// panel.
void KVTCtrlSequentialShooting::UpdateShootingPanel()
{
    KVTCtrlCamera* controller = KVTCtrlCamera::Current();
    if (m_bExposureBKTOn || m_bFocusBKTOn) {
        if (controller)
            controller->SetShootingPanel(this);
    } else if (m_bTimeLapseOn) {
        m_pTimelapse->SetEnable(true);
    } else if (controller) {
        controller->SetShootingPanel(nullptr);
    }
}

// ---- Exposure bracketing and interval shooting settings ----

void KVTCtrlSequentialShooting::SetExposureBKTOn(bool on)
{
    m_bExposureBKTOn = on ? 1 : 0;
    UpdateShootingPanel();
}

void KVTCtrlSequentialShooting::SetTimeLapseOn(bool on)
{
    m_bTimeLapseOn = on ? 1 : 0;
    UpdateShootingPanel();
}

void KVTCtrlSequentialShooting::SetExposureBKTShootOrder(int order) { m_nExposureOrder = std::clamp(order, 0, 2); }

// The highest count depends on the step, so a new step puts the count back to 3, which is allowed
// at each of them.
void KVTCtrlSequentialShooting::SetExposureBKTShootStep(int step)
{
    m_nExposureStep = std::clamp(step, 0, 2);
    m_nExposureCount = kDefaultExposureCount;
}

// The count is first brought into the range of the current step and then made odd by taking one
// off. At step 1 (3 to 21), 8 becomes 7 and 40 becomes 21.
void KVTCtrlSequentialShooting::SetExposureBKTShootCnt(int count)
{
    int lowest = 0, highest = 0;
    ExposureBKTCntRange(m_nExposureStep, &lowest, &highest);
    count = std::clamp(count, lowest, highest);
    // Only odd counts have a centre.
    if (count % 2 == 0)
        count = std::max(lowest, count - 1);
    m_nExposureCount = count;
}

std::vector<std::string> KVTCtrlSequentialShooting::GetExposureBKTOrderNames() { return RowTexts(kOrderRows); }
std::vector<long> KVTCtrlSequentialShooting::GetExposureBKTOrderValues() const { return RowCodes(kOrderRows); }
std::string KVTCtrlSequentialShooting::GetExposureBKTOrderName() { return RowTextOf(kOrderRows, m_nExposureOrder); }
std::vector<std::string> KVTCtrlSequentialShooting::GetExposureBKTStepNames() { return RowTexts(kStepRows); }
std::vector<long> KVTCtrlSequentialShooting::GetExposureBKTStepValues() const { return RowCodes(kStepRows); }
std::string KVTCtrlSequentialShooting::GetExposureBKTStepName() { return RowTextOf(kStepRows, m_nExposureStep); }

// Steps 0, 1 and 2 allow counts from 3 up to 31, 21 and 11. Any other step gives the range 0 to 0,
// which GetExposureBKTCntValues() turns into an empty list, and is itself the return value.
int KVTCtrlSequentialShooting::ExposureBKTCntRange(int step, int* lowest, int* highest)
{
    if (step < 0 || step > 2) {
        *lowest = *highest = 0;
        return step;
    }
    *lowest = 3;
    *highest = 31 - 10 * step;
    return 10 * step;
}

int KVTCtrlSequentialShooting::GetExposureBKTCntRange(int* lowest, int* highest) const
{
    return ExposureBKTCntRange(m_nExposureStep, lowest, highest);
}

std::vector<std::string> KVTCtrlSequentialShooting::GetExposureBKTCntNames() const
{
    std::vector<std::string> names;
    for (long v : GetExposureBKTCntValues())
        names.push_back(std::to_string(v));
    return names;
}

std::vector<long> KVTCtrlSequentialShooting::GetExposureBKTCntValues() const
{
    int lowest = 0, highest = 0;
    GetExposureBKTCntRange(&lowest, &highest);
    std::vector<long> values;
    if (highest == 0)
        return values;
    // Starting at 3 and going up by 2 lists odd counts only, the same ones the setter keeps.
    for (int v = lowest; v <= highest; v += 2)
        values.push_back(v);
    return values;
}

std::string KVTCtrlSequentialShooting::GetExposureBKTCntName() const { return std::to_string(m_nExposureCount); }

// ---- The focus range ----

bool KVTCtrlSequentialShooting::IsUsableFocusRange(const FocusPosRange& r)
{
    // Each value is tested by itself first, so that the 64-bit sums below cannot overflow.
    for (long long v : {r.a, r.b, r.c, r.d, r.s})
        if (!Fits32(v))
            return false;
    const long long width = r.c + std::llabs(r.a - r.b) + r.d;
    // ApplyFocusRangeRule() divides by s and FocusPosToRelative() by the width, so both must be
    // above 0. The ends are tested in both directions because either a or b may be the lower one.
    return r.s > 0 && width > 0 && Fits32(width) && Fits32(r.a + r.c) && Fits32(r.b + r.d) && Fits32(r.a - r.c) &&
           Fits32(r.b - r.d);
}

// Widens the span between the two positions by s on each side, without leaving the camera's range,
// and takes its width over s, rounded, as the number of shots. The positions may come in either
// order, but the range must have passed IsUsableFocusRange(). With a 0, b 1000, c and d 0, s 50
// and positions 600 and 200, the span becomes 150 to 650, and 500 / 50 gives 10 shots.
FocusBracketRange KVTCtrlSequentialShooting::ApplyFocusRangeRule(const FocusPosRange& r, long start, long end)
{
    const long long nearPos = std::min(start, end), farPos = std::max(start, end);
    long long cs = 0, ce = 0;
    if (r.a >= r.b) {
        cs = std::max(nearPos - r.s, r.b - r.d);
        ce = std::min(r.a + r.c, farPos + r.s);
    } else {
        cs = std::max(nearPos - r.s, r.a - r.c);
        ce = std::min(r.b + r.d, farPos + r.s);
    }
    FocusBracketRange result;
    result.correctedStart = static_cast<long>(cs);
    result.correctedEnd = static_cast<long>(ce);
    const double shots = static_cast<double>(std::llabs(ce - cs)) / static_cast<double>(r.s) + 0.5;
    // Capped while still a double, so that the conversion to long stays in range.
    result.shotCount = static_cast<long>(std::min(shots, static_cast<double>(kMaxFocusShots)));
    return result;
}

// The description is the one SetFocusBKTOn() fetched last. An unusable range is still written to
// *range, so the result has to be looked at before the values are used.
bool KVTCtrlSequentialShooting::ReadFocusRange(FocusPosRange* range)
{
    const auto it = m_FocusDescMap.find("FocusPos");
    if (it == m_FocusDescMap.end() || !it->second)
        return false;
    const std::int64_t* v = it->second->m_range;
    *range = FocusPosRange{v[2], v[3], v[4], v[5], v[6]};
    return IsUsableFocusRange(*range);
}

bool KVTCtrlSequentialShooting::HasFocusPosRange()
{
    FocusPosRange range;
    return ReadFocusRange(&range);
}

// Redoes the corrected ends and the shot count from the current positions. A count chosen earlier
// is dropped, since it was chosen against the old shot count. Without a usable range everything
// stays as it was.
void KVTCtrlSequentialShooting::ApplyFocusRule()
{
    FocusPosRange range;
    if (!ReadFocusRange(&range))
        return;
    const FocusBracketRange result = ApplyFocusRangeRule(range, m_nFocusStart, m_nFocusEnd);
    m_nCorrectedStart = static_cast<int>(result.correctedStart);
    m_nCorrectedEnd = static_cast<int>(result.correctedEnd);
    m_nFocusShotCount = static_cast<int>(result.shotCount);
    m_nFocusShotCountChosen = 0;
}

void KVTCtrlSequentialShooting::ResetFocusBracket()
{
    m_bPickingStart = m_bPickingEnd = 0;
    m_nFocusShotCount = 0;
    m_nFocusShotCountChosen = 0;
    // With this width a relative value and its distance from the lower end are the same number.
    m_nFocusRangeWidth = kRelativeScale;
    m_nFocusStart = m_nFocusEnd = kNoFocusPosition;
    m_nCorrectedStart = m_nCorrectedEnd = 0;
}

// Relative 0 is the lower end of the range and kRelativeScale the upper: with a lower end of 100
// and a width of 2000, half the scale gives 1100. Fractions are cut off here and in
// FocusPosToRelative(), so a value sent through both may come back slightly lower.
int KVTCtrlSequentialShooting::FocusPosFromRelative(int relative)
{
    const auto it = m_FocusDescMap.find("FocusPos");
    if (it == m_FocusDescMap.end() || !it->second)
        return kNoFocusPosition;
    const std::int64_t* v = it->second->m_range;
    const long long lower = v[3] < v[2] ? v[3] - v[5] : v[2] - v[4];
    return static_cast<int>(lower + static_cast<long long>(m_nFocusRangeWidth * (relative * (1.0 / kRelativeScale))));
}

int KVTCtrlSequentialShooting::FocusPosToRelative(int which)
{
    FocusPosRange r;
    if (!ReadFocusRange(&r) || m_nFocusRangeWidth <= 0 || (which != kFocusStart && which != kFocusEnd))
        return kNoFocusPosition;
    // The smaller of a and b is moved outwards by its own partner, d for b and c for a.
    // FocusPosFromRelative() must use the same lower end, or the two conversions no longer match.
    const long long lower = r.b < r.a ? r.b - r.d : r.a - r.c;
    const int position = which == kFocusStart ? m_nFocusStart : m_nFocusEnd;
    return static_cast<int>(static_cast<double>(position - lower) / m_nFocusRangeWidth * kRelativeScale);
}

int KVTCtrlSequentialShooting::SetFocusBKTPos(int which, int relative)
{
    // For any other "which" the result is never 0, so 0 stands for success alone: 3 gives 2 and 0
    // gives -1.
    if (which != kFocusStart && which != kFocusEnd)
        return which - 1;
    (which == kFocusStart ? m_nFocusStart : m_nFocusEnd) = FocusPosFromRelative(relative);
    if (m_FocusDescMap.count("FocusPos"))
        ApplyFocusRule();
    OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    if (m_pCamera)
        m_pCamera->SendCallbackMessage(kReportEnabled);
    return 0;
}

int KVTCtrlSequentialShooting::GetFocusBKTStartRelative()
{
    if ((m_pCamera && m_pCamera->IsQM1()) || !m_bFocusBKTOn)
        return kNoFocusPosition;
    return FocusPosToRelative(kFocusStart);
}

int KVTCtrlSequentialShooting::GetFocusBKTEndRelative()
{
    if ((m_pCamera && m_pCamera->IsQM1()) || !m_bFocusBKTOn)
        return kNoFocusPosition;
    return FocusPosToRelative(kFocusEnd);
}

// A chosen count goes before the computed one; 0 in m_nFocusShotCountChosen means that none was
// chosen.
int KVTCtrlSequentialShooting::GetFocusBKTShotCount()
{
    if (m_pCamera && m_pCamera->IsQM1())
        return 0;
    return m_nFocusShotCountChosen != 0 ? m_nFocusShotCountChosen : m_nFocusShotCount.load();
}

// A choice can only lower the computed count, and it lasts until the positions change or the
// bracket is reset.
int KVTCtrlSequentialShooting::SetFocusBKTShotCount(int count)
{
    if (count < m_nFocusShotCount) {
        m_nFocusShotCountChosen = count;
        return count;
    }
    return m_nFocusShotCount;
}

// Switching on needs the camera's focus range, and fetching it takes a detour: PC priority is set,
// live view stopped and the zoom put to 1, then the description is read and the steps are undone.
// Without a usable range the switch falls back to off. Switching off just forgets the positions.
// The call is refused during a sequence, whose use of the camera it would disturb.
void KVTCtrlSequentialShooting::SetFocusBKTOn(bool on, bool notify)
{
    if (!m_pCamera)
        return;
    if (IsSequenceActive()) {
        debugmsg("KVTCtrlSequentialShooting::SetFocusBKTOn: refused while a sequence runs");
        return;
    }
    CKVCamera& camera = *m_pCamera;
    if (camera.IsQM1()) {
        m_bFocusBKTOn = 0;
        UpdateShootingPanel();
        return;
    }
    // The early returns come before this message, so a DISABLE sent here is matched by the ENABLE
    // at the end.
    if (notify)
        camera.SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
    m_bFocusBKTOn = on ? 1 : 0;
    if (!on) {
        ResetFocusBracket();
    } else {
        KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
        const bool seamless = camera.IsLiveviewSeamlessSupport();
        long zoom = static_cast<long>(camera.m_throughImageZoom);
        const bool switched = camera.SetTempPCPriorityMode(sequence::kSequenceRefresh) != 0;
        IRavel* ravel = camera.m_pRavel;
        const bool liveViewWasOn = ravel && ravel->IsAppStartLiveView();
        long liveViewResult = liveViewWasOn ? camera.StopLiveView(0, 0) : 0;
        // A camera that is not seamless is asked again once live view has stopped, and this later
        // value is the one put back.
        if (!seamless)
            zoom = static_cast<long>(camera.m_throughImageZoom);
        long zoomResult = 0, afResult = 0;
        if (zoom != 1) {
            zoomResult = camera.SetThroughImageZoomNotify(1, false, false, kZoomTimeoutMs, 0);
            if (liveViewWasOn && !seamless)
                afResult = camera.ApplyAFSettings(kZoomTimeoutMs);
        }
        // The old description goes before a new one is fetched.
        if (auto it = m_FocusDescMap.find("FocusPos"); it != m_FocusDescMap.end()) {
            delete it->second;
            m_FocusDescMap.erase(it);
        }
        if (sequence::InPCPriority(camera) || seamless) {
            long error = 0;
            camera.GetDevicePropDescToMap("FocusPos", m_FocusDescMap, &error, kFocusRangeTimeoutMs, false);
        }
        // The zoom goes back on every camera; only a non-seamless one with live view on needs its AF settings
        // put back first.
        if (zoom != 1 && liveViewWasOn && !seamless)
            afResult = camera.ApplyAFModeSettings(kZoomTimeoutMs);
        // Each step back depends on the one before: if the AF settings fail, neither the zoom nor
        // live view is tried.
        if (afResult == 0 && zoom != 1)
            zoomResult = camera.SetThroughImageZoomNotify(zoom, false, false, kZoomTimeoutMs, 0);
        if (liveViewWasOn) {
            if (afResult == 0)
                liveViewResult = camera.StartLiveView(0, false, 0);
            // If live view cannot be brought back, the hub goes through its own stop, so that its
            // state follows the camera's.
            if ((afResult != 0 || liveViewResult != 0) && hub)
                hub->StopLiveView(true, 1, true, 0, 0);
        }
        // On a camera that is not seamless one failed step gives up the old zoom, and hub and
        // camera are both set to unzoomed so that they agree.
        if ((afResult != 0 || liveViewResult != 0 || zoomResult != 0) && !seamless) {
            if (hub)
                hub->SetZoom(kZoomUnzoomed, true, true, true, 0);
            camera.SetThroughImageZoomNotify(1, false, false, kZoomTimeoutMs, 0);
        }
        FocusPosRange range;
        if (ReadFocusRange(&range)) {
            const long long lower = range.a > range.b ? range.b - range.d : range.a - range.c;
            const long long width = range.c + std::llabs(range.a - range.b) + range.d;
            m_nFocusRangeWidth = static_cast<int>(width);
            const int middle = static_cast<int>(lower + static_cast<long long>(width * 0.5));
            // Only a position not set yet starts in the middle: a lower end of 0 and a width of
            // 1000 give 500. Switching on again while already on keeps the positions.
            if (m_nFocusStart == kNoFocusPosition)
                m_nFocusStart = middle;
            if (m_nFocusEnd == kNoFocusPosition)
                m_nFocusEnd = middle;
            ApplyFocusRule();
        } else {
            m_nFocusRangeWidth = kRelativeScale;
            m_bFocusBKTOn = 0;
        }
        // Camera priority comes back only if this call was the one to leave it.
        if (switched)
            camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
    }
    UpdateShootingPanel();
    OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    if (notify)
        camera.SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
}

// ---- Picking on the live view ----

bool KVTCtrlSequentialShooting::IsFocusPosPicking() { return m_bFocusBKTOn && (m_bPickingStart || m_bPickingEnd); }

// Picking needs an unzoomed, running live view, so starting brings the hub into that state. What
// had to be changed for it is noted in m_bLiveViewStartedForPick and m_bPriorityChangedForPick,
// and ending undoes live view and priority only where noted, so a live view that was already
// running stays on. A "which" that names neither position clears both picking flags and does
// nothing else.
int KVTCtrlSequentialShooting::SetFocusPosPicking(int which, bool on)
{
    if (which == kFocusStart) {
        m_bPickingStart = on ? 1 : 0;
    } else if (which == kFocusEnd) {
        m_bPickingEnd = on ? 1 : 0;
    } else {
        m_bPickingStart = m_bPickingEnd = 0;
        return 0;
    }
    if (!m_pCamera)
        return 0;
    CKVCamera& camera = *m_pCamera;
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    const bool seamless = camera.IsLiveviewSeamlessSupport();
    if (on) {
        if (!hub) {
            // Without a hub there is no live view to pick a position in.
            m_bPickingStart = m_bPickingEnd = 0;
            return 0;
        }
        hub->OnNotify(LV_NOTIFY_FOCUS_PICK_STARTED, 0);
        camera.SendCallbackMessage(NOTIFY_CONTROLS_DISABLE);
        if (hub->GetZoom() != kZoomUnzoomed)
            hub->SetZoom(kZoomUnzoomed, false, true, true, 0);
        if (seamless)
            hub->SetForceEqualZoom(1, 1);
        if (!hub->IsLiveViewRunning()) {
            // Asked before StartLiveView(), since the mode may be a different one afterwards. It
            // is noted only once the start has succeeded.
            const bool priorityToChange = camera.GetAppCameraPriorityMode(false, true) == kPriorityCamera &&
                                          camera.IsTempPCPriorityModeSupport();
            if (hub->StartLiveView(0) != 0) {
                m_bPickingStart = m_bPickingEnd = 0;
                camera.SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
                hub->OnNotify(LV_NOTIFY_FOCUS_PICK_ENDED, 0);
                return 0;
            }
            m_bLiveViewStartedForPick = 1;
            if (priorityToChange)
                m_bPriorityChangedForPick = 1;
        }
        return 0;
    }
    camera.SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    if (hub) {
        hub->OnNotify(LV_NOTIFY_FOCUS_PICK_ENDED, 0);
        if (seamless)
            hub->SetForceEqualZoom(0, 1);
    }
    if (m_bLiveViewStartedForPick) {
        if (hub)
            hub->StopLiveView(true, 1, true, 0, kStopForPick);
        m_bLiveViewStartedForPick = 0;
    }
    if (m_bPriorityChangedForPick) {
        m_bPriorityChangedForPick = 0;
        if (!seamless)
            camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 0, 0);
    }
    return 0;
}

// Ends a pick by taking over the camera's current focus position. If the condition cannot be read
// or the position does not fit in 32 bits, the old position stays, and the pick ends all the same.
void KVTCtrlSequentialShooting::SetFocusBKTPosFromCamera(int which)
{
    if (!m_pCamera)
        return;
    CKVCamera& camera = *m_pCamera;
    CameraConditionBlock block{};
    if (camera.ReadCameraCondition(block) == 0 && block.focusPos.result == 0 && Fits32(block.focusPos.value)) {
        (which == kFocusStart ? m_nFocusStart : m_nFocusEnd) = static_cast<int>(block.focusPos.value);
        ApplyFocusRule();
    }
    m_bPickingStart = m_bPickingEnd = 0;
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (hub && camera.IsLiveviewSeamlessSupport())
        hub->SetForceEqualZoom(0, 1);
    OnNotify(NOTIFY_CAMERA_SETTINGS_CHANGED, 0);
    camera.SendCallbackMessage(NOTIFY_CONTROLS_ENABLE);
    if (hub)
        hub->OnNotify(LV_NOTIFY_FOCUS_PICK_ENDED, 0);
}

// ---- The sequence ----

bool KVTCtrlSequentialShooting::IsCameraShooting()
{
    KVTCtrlCamera* controller = KVTCtrlCamera::Current();
    return controller && (controller->IsSequenceShooting() || controller->IsBulbShooting() ||
                          controller->IsSingleShooting() || controller->IsBulbShootingEx());
}

// The settings are copied into m_run before the worker starts, so a change made in the panel
// during a run does not reach that run. The lock and m_bStarted let one run through at a time;
// true means started, not finished.
bool KVTCtrlSequentialShooting::StartBKTShoot()
{
    std::lock_guard<std::mutex> hold(m_startLock);
    if (m_bStarted.load())
        return false;
    // A started run shows its own progress from the start, not the last run's.
    m_nShotsTaken = 0;
    m_nShotsPlanned = 0;
    m_run = RunSettings{};
    m_run.exposureOn = m_bExposureBKTOn != 0;
    m_run.focusOn = m_bFocusBKTOn != 0;
    m_run.order = m_nExposureOrder;
    m_run.step = m_nExposureStep;
    m_run.count = m_nExposureCount;
    m_run.hasFocusRange = ReadFocusRange(&m_run.focusRange);
    m_run.focusStart = m_nFocusStart;
    m_run.focusEnd = m_nFocusEnd;
    m_run.chosenFocusCount = m_nFocusShotCountChosen;
    m_bStarted = true;
    // The last run's worker has posted its end and is joined as it returns.
    m_worker.Start([this](std::stop_token) { BKTShootThreadProc(); });
    return true;
}

void KVTCtrlSequentialShooting::StopBKTShoot()
{
    // A started run is only asked to stop, and its end arrives later through EndRun(). With none
    // started, the call goes to the controller's shooting.
    if (m_bStarted.load()) {
        m_worker.RequestStop();
        return;
    }
    if (KVTCtrlCamera* controller = KVTCtrlCamera::Current())
        controller->StopShoot(false);
}

void KVTCtrlSequentialShooting::EndRun()
{
    // Has to be cleared first: with the flag still set, StopBKTShoot() would ask the finished
    // worker to stop, and the controller would not be told of the end.
    m_bStarted = false;
    StopBKTShoot();
}

// This waits for the worker alone. EndRun() may still be due on the main thread afterwards, and
// until it has run StartBKTShoot() returns false.
bool KVTCtrlSequentialShooting::WaitForSequenceEnd(long timeoutMs)
{
    return m_worker.WaitForEnd(std::chrono::milliseconds(timeoutMs));
}

// m_sequenceLock is held for the whole run and m_bRunning changes only under it, so whoever gets
// the lock finds no run under way.
void KVTCtrlSequentialShooting::BKTShootThreadProc()
{
    {
        std::lock_guard<std::timed_mutex> hold(m_sequenceLock);
        m_bRunning = true;
        BKTShoot_Exec();
        m_bRunning = false;
    }
    // The controller learns of the end on the main thread, and the run counts as active until then: a run started
    // before would be taken for this one's and its end for the new run's.
    m_inbox->Post([](void* owner) { static_cast<KVTCtrlSequentialShooting*>(owner)->EndRun(); });
}

// The caches are refilled at once on the worker, so the run does not depend on the main thread for
// them; only the report to the callback is passed over to that thread.
void KVTCtrlSequentialShooting::NotifyFromWorker(std::uint64_t code)
{
    if (code == NOTIFY_CAMERA_SETTINGS_CHANGED)
        RefillCaches();
    m_inbox->Post([code](void* owner) { static_cast<KVTCtrlSequentialShooting*>(owner)->ReportToCallback(code); });
}
