#pragma once
// The time-lapse panel: the interval (hours, minutes, seconds) and the number of shots of interval shooting, their
// ranges and value lists, and the series itself through an interval engine of its own. It is made as a member of
// the bracketing panel, which switches it on; while it is the camera-operation controller's active shooting panel,
// the controller's shoot entry starts its series and a cancel asks it to stop.
//
// Threads: the engine reports on its worker; the panel hands every interval event to the main thread, where it
// tells the controller that shooting ended (203 and 205) and then calls the event callback. A series counts as
// active from its start until its end has reached the controller there, so that no new series starts before the
// old one's end is told.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panels/controller/CameraShootingPanelRole.h"
#include "panels/framework/KVTController.h"
#include "panels/framework/MainThreadInbox.h"
#include "panels/sequences/CIntervalEventControl.h"

class PANELS_API KVTCtrlTimelapse : public KVTController, public CameraShootingPanelRole {
public:
    static constexpr int kMaxHour = 24;
    static constexpr int kMaxMinute = 59;
    static constexpr int kMaxSecond = 59;
    static constexpr int kMinCount = 1;
    static constexpr int kMaxCount = 999;
    static constexpr int kDefaultHour = 0, kDefaultMinute = 0, kDefaultSecond = 10, kDefaultCount = 10;

    KVTCtrlTimelapse();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    bool CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device) override;
    void LoadSettings() override;
    void RegisterSettings() override;

    // The setters keep each value within its outer range (hours 0 to 24, minutes and seconds 0 to 59, a count of
    // -1 or 1 to 999) and apply the range rule; they do not pull a value into the ranges that rule gives.
    void SetHour(int value);
    void SetMinute(int value);
    void SetSecond(int value);
    void SetCount(int value);
    int GetHour() const { return m_nHour; }
    int GetMinute() const { return m_nMinute; }
    int GetSecond() const { return m_nSecond; }
    int GetCount() const { return m_nCount; }
    void GetHourRange(int* lowest, int* highest) const;
    void GetMinuteRange(int* lowest, int* highest) const;
    void GetSecondRange(int* lowest, int* highest) const;
    void GetCountRange(int* lowest, int* highest) const;

    std::vector<std::string> GetHourNames() const;
    std::vector<long> GetHourValues() const;
    std::string GetHourName() const;
    std::vector<std::string> GetMinuteNames() const;
    std::vector<long> GetMinuteValues() const;
    std::string GetMinuteName() const;
    std::vector<std::string> GetSecondNames() const;
    std::vector<long> GetSecondValues() const;
    std::string GetSecondName() const;
    // 2 to 999, then -1 (no limit).
    std::vector<std::string> GetCountNames() const;
    std::vector<long> GetCountValues() const;
    std::string GetCountName() const;

    void TurnOn() { m_bEnabled = 1; }
    void TurnOff() { m_bEnabled = 0; }
    bool IsEnable() const { return m_bEnabled != 0; }

    // true: the active shooting panel, with its interval listener; false: neither, and a running series stopped
    // and waited for (the controller told that it ended).
    void SetEnable(bool on);
    // False, with nothing started, while a series is active.
    bool StartInterval();
    bool IsSeriesActive() const { return m_bSeriesActive; }
    // Waits for the series to end: not from the event callback.
    void StopInterval();
    bool SetAndStart(int hour, int minute, int second, int count);
    void SetIntervalEventCallback(IntervalEventProc callback, void* context);
    void ClearIntervalEventCallback();
    void NotifyShootEnded();
    // The engine's listener, on its worker.
    static long OnIntervalEvent(int code, void* panel);

    CIntervalEventControl& Engine() { return m_engine; }
    const CIntervalEventControl& Engine() const { return m_engine; }

    // CameraShootingPanelRole
    bool StartSequence() override;
    void RequestStopSequence() override;

protected:
    ~KVTCtrlTimelapse() override;

private:
    void UpdateRanges();
    void ResetOutOfRangeValues();
    void HandleIntervalEvent(int code, std::uint64_t series);

    std::uint8_t m_bEnabled = 0;
    int m_nHour = kDefaultHour;
    int m_nMinute = kDefaultMinute;
    int m_nSecond = kDefaultSecond;
    int m_nCount = kDefaultCount;
    int m_hourRange[2] = {0, kMaxHour};
    int m_minuteRange[2] = {0, kMaxMinute};
    int m_secondRange[2] = {1, kMaxSecond};
    CIntervalEventControl m_engine;
    IntervalEventProc m_pEventCallback = nullptr;
    void* m_pEventContext = nullptr;
    bool m_bSeriesActive = false;  // main thread
    // Counts the series started and stopped: an event still on its way from one that was stopped is dropped.
    std::atomic<std::uint64_t> m_series{0};
    // Made and destroyed on the main thread, after the engine's worker was joined.
    std::unique_ptr<MainThreadInbox> m_inbox;
};
