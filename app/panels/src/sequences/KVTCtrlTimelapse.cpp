/*
 * Holds an interval of hours, minutes and seconds plus a shot count, and runs m_engine with them.
 * The setters keep the values and the selectable ranges in step, and the list getters are built
 * from those ranges. SetEnable(true) registers the listener, so it has to come before
 * StartInterval for events to arrive. An event passes from OnIntervalEvent through m_inbox to
 * HandleIntervalEvent, which tells the camera controller and the host's callback. m_series numbers
 * the runs, so that an event posted under an earlier number is dropped.
 */
#include "panels/sequences/KVTCtrlTimelapse.h"

#include <algorithm>
#include <cstdio>

#include "panels/controller/KVTCtrlCamera.h"
#include "panels/framework/PanelControlIds.h"

namespace {

// The buffer has room for an int in the formats used here: the longest, -2147483648, takes 11
// characters and the terminator.
std::string Formatted(const char* format, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Both ends of the range are included, so {0, 0} still gives one entry.
std::vector<std::string> Names(const char* format, const int range[2])
{
    std::vector<std::string> names;
    for (int v = range[0]; v <= range[1]; ++v)
        names.push_back(Formatted(format, v));
    return names;
}

// Walks the range just as Names does, so a position in one list matches the same position in the
// other.
std::vector<long> Values(const int range[2])
{
    std::vector<long> values;
    for (int v = range[0]; v <= range[1]; ++v)
        values.push_back(v);
    return values;
}

}  // namespace

KVTCtrlTimelapse::KVTCtrlTimelapse()
    : KVTController(PANEL_ID_TIMELAPSE), m_inbox(std::make_unique<MainThreadInbox>(this))
{
    // The ranges are derived from the fields, so they are filled here for a getter called before
    // any settings are loaded.
    UpdateRanges();
}

KVTCtrlTimelapse::~KVTCtrlTimelapse()
{
    // Removes the listener and stops the engine before the inbox goes, because OnIntervalEvent
    // posts through m_inbox.
    SetEnable(false);
    m_inbox.reset();
}

void KVTCtrlTimelapse::OnNotify(std::uint64_t code, std::uint64_t) { ReportToCallback(code); }

bool KVTCtrlTimelapse::CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device)
{
    // Priority mode 1 rules the panel out whatever the device; in other modes the base class
    // decides.
    if (priorityMode == 1)
        return false;
    return KVTController::CheckAvailable(priorityMode, device);
}

void KVTCtrlTimelapse::RegisterSettings()
{
    KVTController::RegisterSettings();
    // The fields are registered by address, so a loaded value does not pass through the clamping
    // setters. LoadSettings checks them afterwards.
    AddSetting(kSettingInt32, "hour", &m_nHour, sizeof m_nHour, 0);
    AddSetting(kSettingInt32, "min", &m_nMinute, sizeof m_nMinute, 0);
    AddSetting(kSettingInt32, "sec", &m_nSecond, sizeof m_nSecond, 0);
    AddSetting(kSettingInt32, "count", &m_nCount, sizeof m_nCount, 0);
    AddSetting(kSettingBool, "isEnable", &m_bEnabled, sizeof m_bEnabled, 0);
}

void KVTCtrlTimelapse::LoadSettings()
{
    KVTController::LoadSettings();
    // A settings file may hold anything: a value outside the range its setter keeps to takes its default before
    // any run uses it.
    ResetOutOfRangeValues();
    // Has to follow the reset, since the minute and second ranges depend on the final hour and
    // minute.
    UpdateRanges();
}

void KVTCtrlTimelapse::ResetOutOfRangeValues()
{
    const auto within = [](int value, int lowest, int highest) { return value >= lowest && value <= highest; };
    if (!within(m_nHour, 0, kMaxHour))
        m_nHour = kDefaultHour;
    if (!within(m_nMinute, 0, kMaxMinute))
        m_nMinute = kDefaultMinute;
    if (!within(m_nSecond, 0, kMaxSecond))
        m_nSecond = kDefaultSecond;
    // kNoLimit is a value of its own beside the numeric range, so it is accepted before the range
    // is tested.
    if (m_nCount != CIntervalEventControl::kNoLimit && !within(m_nCount, kMinCount, kMaxCount))
        m_nCount = kDefaultCount;
}

void KVTCtrlTimelapse::UpdateRanges()
{
    m_hourRange[0] = 0;
    m_hourRange[1] = kMaxHour;
    // At the top hour the minute and second ranges shrink to the single value 0, which makes
    // kMaxHour:00:00 the longest interval on offer.
    if (m_nHour == kMaxHour) {
        m_minuteRange[0] = m_minuteRange[1] = 0;
        m_secondRange[0] = m_secondRange[1] = 0;
        return;
    }
    m_minuteRange[0] = 0;
    m_minuteRange[1] = kMaxMinute;
    // Keeps a zero-length interval out of the list: at 0 h 0 min the seconds start at 1, at 0 h 5
    // min they start at 0.
    m_secondRange[0] = m_nHour == 0 && m_nMinute == 0 ? 1 : 0;
    m_secondRange[1] = kMaxSecond;
}

void KVTCtrlTimelapse::SetHour(int value)
{
    m_nHour = std::clamp(value, 0, kMaxHour);
    if (m_nHour == 0 && m_nMinute == 0)
        m_nSecond = 1;
    // Matches the collapsed ranges UpdateRanges sets for this hour; otherwise the stored minute
    // and second could lie outside them.
    if (m_nHour == kMaxHour)
        m_nMinute = m_nSecond = 0;
    UpdateRanges();
}

void KVTCtrlTimelapse::SetMinute(int value)
{
    m_nMinute = std::clamp(value, 0, kMaxMinute);
    // Changing 0:01:00 to minute 0 would leave an interval of nothing, so it becomes 0:00:01.
    if (m_nMinute == 0 && m_nHour == 0 && m_nSecond == 0)
        m_nSecond = 1;
    UpdateRanges();
}

void KVTCtrlTimelapse::SetSecond(int value)
{
    m_nSecond = std::clamp(value, 0, kMaxSecond);
    UpdateRanges();
}

void KVTCtrlTimelapse::SetCount(int value)
{
    // kNoLimit is stored as it is, because clamping could turn it into an ordinary count.
    m_nCount = value == CIntervalEventControl::kNoLimit ? value : std::clamp(value, kMinCount, kMaxCount);
}

void KVTCtrlTimelapse::GetHourRange(int* lowest, int* highest) const
{
    *lowest = m_hourRange[0];
    *highest = m_hourRange[1];
}

void KVTCtrlTimelapse::GetMinuteRange(int* lowest, int* highest) const
{
    *lowest = m_minuteRange[0];
    *highest = m_minuteRange[1];
}

void KVTCtrlTimelapse::GetSecondRange(int* lowest, int* highest) const
{
    *lowest = m_secondRange[0];
    *highest = m_secondRange[1];
}

void KVTCtrlTimelapse::GetCountRange(int* lowest, int* highest) const
{
    *lowest = kMinCount;
    *highest = kMaxCount;
}

// Hours are padded with a space and minutes and seconds with a zero: 5 reads " 5" here and "05"
// there.
std::vector<std::string> KVTCtrlTimelapse::GetHourNames() const { return Names("%2d", m_hourRange); }
std::vector<long> KVTCtrlTimelapse::GetHourValues() const { return Values(m_hourRange); }
std::string KVTCtrlTimelapse::GetHourName() const { return Formatted("%2d", m_nHour); }
std::vector<std::string> KVTCtrlTimelapse::GetMinuteNames() const { return Names("%02d", m_minuteRange); }
std::vector<long> KVTCtrlTimelapse::GetMinuteValues() const { return Values(m_minuteRange); }
std::string KVTCtrlTimelapse::GetMinuteName() const { return Formatted("%02d", m_nMinute); }
std::vector<std::string> KVTCtrlTimelapse::GetSecondNames() const { return Names("%02d", m_secondRange); }
std::vector<long> KVTCtrlTimelapse::GetSecondValues() const { return Values(m_secondRange); }
std::string KVTCtrlTimelapse::GetSecondName() const { return Formatted("%02d", m_nSecond); }

// Counts from 2 up to kMaxCount, with kNoLimit as the last entry. GetCountValues uses the same
// order, so positions in the two lists agree.
std::vector<std::string> KVTCtrlTimelapse::GetCountNames() const
{
    const int range[2] = {2, kMaxCount};
    std::vector<std::string> names = Names("%d", range);
    names.push_back(Formatted("%d", CIntervalEventControl::kNoLimit));
    return names;
}

std::vector<long> KVTCtrlTimelapse::GetCountValues() const
{
    const int range[2] = {2, kMaxCount};
    std::vector<long> values = Values(range);
    values.push_back(CIntervalEventControl::kNoLimit);
    return values;
}

std::string KVTCtrlTimelapse::GetCountName() const { return Formatted("%d", m_nCount); }

void KVTCtrlTimelapse::SetEnable(bool on)
{
    // The panel's own address is the listener key, so the removal below finds the entry added
    // here.
    const auto id = reinterpret_cast<std::uint64_t>(this);
    KVTCtrlCamera* controller = KVTCtrlCamera::Current();
    if (on) {
        if (controller)
            controller->SetShootingPanel(this);
        m_engine.AddListener(id, &OnIntervalEvent, this);
        return;
    }
    m_engine.RemoveListener(id);
    m_engine.Stop();
    // Events already waiting in the inbox carry the old number, and HandleIntervalEvent drops
    // them.
    ++m_series;
    // Its end event no longer comes: the controller is told here, while this is still its shooting panel.
    if (m_bSeriesActive) {
        // Cleared before the controller is told, so a call back into the panel would already see
        // no active series.
        m_bSeriesActive = false;
        NotifyShootEnded();
    }
    // Only this panel's own registration is withdrawn.
    if (controller && controller->GetShootingPanel() == this)
        controller->SetShootingPanel(nullptr);
}

bool KVTCtrlTimelapse::StartInterval()
{
    if (m_bSeriesActive)
        return false;
    // Counted up before the engine starts, so that even an event raised during Start carries the
    // new number.
    ++m_series;
    if (!m_engine.Start(m_nHour, m_nMinute, m_nSecond, m_nCount))
        return false;
    m_bSeriesActive = true;
    return true;
}

// m_bSeriesActive stays set until HandleIntervalEvent sees the completed or ended code, and
// StartInterval refuses until then.
void KVTCtrlTimelapse::StopInterval() { m_engine.Stop(); }

bool KVTCtrlTimelapse::SetAndStart(int hour, int minute, int second, int count)
{
    SetHour(hour);
    m_nMinute = std::clamp(minute, 0, kMaxMinute);
    if (m_nMinute == 0 && m_nHour == 0 && m_nSecond == 0)
        m_nSecond = 1;
    UpdateRanges();
    // The seconds come last because the hour and minute steps above may overwrite m_nSecond.
    m_nSecond = std::clamp(second, 0, kMaxSecond);
    UpdateRanges();
    SetCount(count);
    return StartInterval();
}

// The context is handed back unchanged with each event, so it must stay valid until it is replaced
// or cleared.
void KVTCtrlTimelapse::SetIntervalEventCallback(IntervalEventProc callback, void* context)
{
    m_pEventCallback = callback;
    m_pEventContext = context;
}

void KVTCtrlTimelapse::ClearIntervalEventCallback()
{
    m_pEventCallback = nullptr;
    m_pEventContext = nullptr;
}

void KVTCtrlTimelapse::NotifyShootEnded()
{
    if (KVTCtrlCamera* controller = KVTCtrlCamera::Current())
        controller->StopShoot(false);
}

// Static entry point for the engine; panel is the pointer given to AddListener. It changes no
// panel state itself, but posts the code with the series number current at this moment.
long KVTCtrlTimelapse::OnIntervalEvent(int code, void* panel)
{
    auto* self = static_cast<KVTCtrlTimelapse*>(panel);
    const std::uint64_t series = self->m_series.load();
    self->m_inbox->Post(
        [code, series](void* owner) { static_cast<KVTCtrlTimelapse*>(owner)->HandleIntervalEvent(code, series); });
    return 0;
}

void KVTCtrlTimelapse::HandleIntervalEvent(int code, std::uint64_t series)
{
    // An event posted in series 4 is ignored once SetEnable(false) or a new start has moved the
    // number to 5.
    if (series != m_series.load())
        return;
    if (code == INTERVAL_EVENT_COMPLETED || code == INTERVAL_EVENT_ENDED) {
        // Cleared before the callback runs, so the host may start the next series from inside it.
        m_bSeriesActive = false;
        NotifyShootEnded();
    }
    if (m_pEventCallback)
        m_pEventCallback(code, m_pEventContext);
}

bool KVTCtrlTimelapse::StartSequence() { return StartInterval(); }

void KVTCtrlTimelapse::RequestStopSequence() { m_engine.RequestStop(); }
