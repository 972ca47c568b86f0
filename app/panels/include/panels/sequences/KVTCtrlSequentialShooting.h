#pragma once
// The bracketing panel: the settings of the three sequences the shoot button can run (exposure bracketing, focus
// bracketing and interval shooting), the choice of the camera-operation controller's active shooting panel, the
// picking of the focus range on the live view, and the bracketing sequence on a worker of its own. It owns the
// time-lapse panel as a member and registers itself with the live-view hub.
//
// Threads: the settings, the picking and the start and stop run on the main thread. The worker holds the sequence
// lock for a whole run; only one worker is started at a time (under the start lock), and destroying the panel
// aborts and joins it. A run works from a copy of the settings taken when it starts, so that nothing the main
// thread changes meanwhile reaches it. What the worker reports (101, 16388 and the end of the run) reaches the
// user-interface callback and the controller on the main thread; a run counts as active until its end has reached
// the controller there, so that no new run starts before the old one's end is told.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "panels/controller/CameraShootingPanelRole.h"
#include "panels/framework/KVTController.h"
#include "panels/framework/MainThreadInbox.h"
#include "panels/liveview/LiveViewPanelRoles.h"
#include "panels/sequences/KVTCtrlTimelapse.h"
#include "platform/Worker.h"

// The order in which exposure bracketing visits its positions.
enum ExposureBracketOrder : int {
    EXPOSURE_BKT_ORDER_CENTRE_FIRST = 0,  // the unchanged exposure first, then the others from the lowest upward
    EXPOSURE_BKT_ORDER_FORWARD = 1,
    EXPOSURE_BKT_ORDER_REVERSE = 2,
};

// The bracketing panel's own report: exposure bracketing needs a fixed sensitivity.
enum SequentialShootingCode : std::uint64_t {
    BKT_NOTIFY_AUTO_SENSITIVITY = 16388,
};

// The focus range of the camera's "FocusPos" description: the lens's two ends A and B, the margins C beyond A and D
// beyond B, and the step S of one shot.
struct FocusPosRange {
    long long a = 0, b = 0, c = 0, d = 0, s = 0;
};

// What the focus range rule gives for two picked positions.
struct FocusBracketRange {
    long correctedStart = 0;
    long correctedEnd = 0;
    long shotCount = 0;
};

class PANELS_API KVTCtrlSequentialShooting : public KVTController,
                                             public CameraShootingPanelRole,
                                             public LiveViewSequentialShootingRole {
public:
    // No focus position / the relative scale's unset value.
    static constexpr int kNoFocusPosition = 2097;
    static constexpr int kRelativeScale = 4096;
    // The most shots one focus series takes, whatever the camera's step.
    static constexpr long kMaxFocusShots = 999;

    KVTCtrlSequentialShooting();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    void Enable() override;
    void Disable() override;
    bool CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device) override;
    void CollectMonitorProperties(PropKeyList& watched) override;
    void SaveSettings() override;
    void LoadSettings() override;
    void RegisterSettings() override;

    KVTCtrlTimelapse& Timelapse() { return *m_pTimelapse; }

    // ---- Exposure bracketing and interval shooting settings ----
    void SetExposureBKTOn(bool on);
    void SetTimeLapseOn(bool on);
    bool IsExposureBKTOn() const { return m_bExposureBKTOn != 0; }
    bool IsTimeLapseOn() const { return m_bTimeLapseOn != 0; }
    // Kept within their ranges: the order 0 to 2, the step 0 to 2, the count odd within the step's range.
    void SetExposureBKTShootOrder(int order);
    void SetExposureBKTShootStep(int step);  // also sets the count back to 3
    void SetExposureBKTShootCnt(int count);
    int GetExposureBKTShootOrder() const { return m_nExposureOrder; }
    int GetExposureBKTShootStep() const { return m_nExposureStep; }
    int GetExposureBKTShootCnt() const { return m_nExposureCount; }
    std::vector<std::string> GetExposureBKTOrderNames();
    std::vector<long> GetExposureBKTOrderValues() const;
    std::string GetExposureBKTOrderName();
    std::vector<std::string> GetExposureBKTStepNames();
    std::vector<long> GetExposureBKTStepValues() const;
    std::string GetExposureBKTStepName();
    // 3 to 31 - 10 x step for steps 0 to 2 (answers 10 x step); 0 and 0 for another step (answers the step).
    static int ExposureBKTCntRange(int step, int* lowest, int* highest);
    int GetExposureBKTCntRange(int* lowest, int* highest) const;
    std::vector<std::string> GetExposureBKTCntNames() const;
    std::vector<long> GetExposureBKTCntValues() const;
    std::string GetExposureBKTCntName() const;

    // ---- Focus bracketing ----
    // Refused (nothing done) while a sequence is active: the run moves the camera itself.
    void SetFocusBKTOn(bool on, bool notify);
    bool IsFocusBKTOn() const { return m_bFocusBKTOn != 0; }
    bool HasFocusPosRange();
    int SetFocusBKTPos(int which, int relative);
    int GetFocusBKTStartRelative();
    int GetFocusBKTEndRelative();
    int GetFocusBKTShotCount();
    int SetFocusBKTShotCount(int count);
    int GetFocusBKTStart() const { return m_nFocusStart; }
    int GetFocusBKTEnd() const { return m_nFocusEnd; }
    int GetFocusCorrectedStart() const { return m_nCorrectedStart.load(); }
    int GetFocusCorrectedEnd() const { return m_nCorrectedEnd.load(); }
    int FocusPosFromRelative(int relative);
    int FocusPosToRelative(int which);
    // The range is usable with a step and a width above 0 and every value within 32 bits.
    static bool IsUsableFocusRange(const FocusPosRange& range);
    // The focus range rule; the shot count is at most kMaxFocusShots.
    static FocusBracketRange ApplyFocusRangeRule(const FocusPosRange& range, long start, long end);

    // ---- Picking the focus range on the live view ----
    int SetFocusPosPicking(int which, bool on);
    void SetFocusBKTPosFromCamera(int which);
    bool IsFocusPosPicking() override;
    bool IsPickingStartPos() const { return m_bPickingStart != 0; }
    bool IsPickingEndPos() const { return m_bPickingEnd != 0; }
    void SetPickingStartPos(bool on) override { m_bPickingStart = on ? 1 : 0; }
    void SetPickingEndPos(bool on) override { m_bPickingEnd = on ? 1 : 0; }
    void SetLiveViewStartedForPick(bool on) { m_bLiveViewStartedForPick = on ? 1 : 0; }
    bool IsLiveViewStartedForPick() const { return m_bLiveViewStartedForPick != 0; }
    void SetPriorityChangedForPick(bool on) { m_bPriorityChangedForPick = on ? 1 : 0; }
    bool IsPriorityChangedForPick() const { return m_bPriorityChangedForPick != 0; }

    // ---- The sequence ----
    // Refused (false) while a sequence is active.
    bool StartBKTShoot();
    // While a sequence is active: asks the run to stop and returns at once; otherwise tells the controller shooting
    // ended.
    void StopBKTShoot();
    void AbortBKTShoot() { m_worker.RequestStop(); }
    bool IsRunning() const { return m_bRunning.load(); }
    // Whether a run was started and its end has not reached the controller yet (main thread).
    bool IsSequenceActive() const { return m_bStarted.load(); }
    // Waits at most timeoutMs for a started worker to end and joins it; true when none runs any more. The run's
    // end reaches the controller afterwards, on the main thread.
    bool WaitForSequenceEnd(long timeoutMs);
    int GetShotsTaken() const { return m_nShotsTaken.load(); }
    int GetShotsPlanned() const { return m_nShotsPlanned.load(); }
    static bool IsCameraShooting();

    // The body of a run and its parts, on the worker.
    void BKTShoot_Exec();
    void BackupExposureSettings(long backup[7]);
    void ExposureBKTShoot(const long backup[7], const bool read[7]);
    long FocusBKTShoot();
    // The pictures exposure bracketing takes from these positions and ranges in that AE mode.
    int CountExposureBKTShots(long shutterIndex, long shutterFirst, long shutterLast, long apertureIndex,
                              long apertureFirst, long apertureLast, long aeMode) const;
    // The same for an order, a step and a count of positions.
    static int CountExposureShots(int order, int step, int count, long shutterIndex, long shutterFirst,
                                  long shutterLast, long apertureIndex, long apertureFirst, long apertureLast,
                                  long aeMode);
    // The shutter and aperture index of the i-th position (k steps from the centre) in that AE mode.
    static void ExposureBKTPosition(long aeMode, long k, long shutterIndex, long shutterFirst, long shutterLast,
                                    long apertureIndex, long apertureFirst, long apertureLast, long* newShutter,
                                    long* newAperture);
    std::uint64_t GetCurrentCapIndex(const std::string& name);
    static long FindNearestValueIndex(const DevicePropValue* value, const DevicePropDesc* desc);

    // LiveViewSequentialShootingRole
    bool IsPickingStart() override { return IsPickingStartPos(); }
    bool IsPickingEnd() override { return IsPickingEndPos(); }
    void TakeFocusPositionFromCamera(int which) override { SetFocusBKTPosFromCamera(which); }
    bool IsLiveViewStartedForPicking() override { return IsLiveViewStartedForPick(); }
    void SetLiveViewStartedForPicking(bool on) override { SetLiveViewStartedForPick(on); }
    bool IsPriorityChangedForPicking() override { return IsPriorityChangedForPick(); }
    void SetPriorityChangedForPicking(bool on) override { SetPriorityChangedForPick(on); }

    // CameraShootingPanelRole
    bool StartSequence() override { return StartBKTShoot(); }
    void RequestStopSequence() override { StopBKTShoot(); }

    void UpdateShootingPanel();

protected:
    ~KVTCtrlSequentialShooting() override;

private:
    // What a run works from: the settings as they were when it started.
    struct RunSettings {
        bool exposureOn = false;
        bool focusOn = false;
        int order = 0, step = 0, count = 0;
        bool hasFocusRange = false;
        FocusPosRange focusRange;
        int focusStart = kNoFocusPosition, focusEnd = kNoFocusPosition;
        int chosenFocusCount = 0;
    };

    void BKTShootThreadProc();
    // On the main thread: the run's end, told to the controller.
    void EndRun();
    void ResetFocusBracket();
    bool ReadFocusRange(FocusPosRange* range);
    void ApplyFocusRule();
    // From the worker: 101 refills the caches there and reports on the main thread; other codes are reported there.
    void NotifyFromWorker(std::uint64_t code);
    long SetPropByIndexChecked(const char* name, long index);

    std::timed_mutex m_sequenceLock;
    std::mutex m_startLock;
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bInSequence{false};
    std::uint8_t m_bExposureBKTOn = 0;
    int m_nExposureOrder = 0;
    int m_nExposureStep = 0;
    int m_nExposureCount = 3;
    DevicePropDescMap m_FocusDescMap;
    std::uint8_t m_bFocusBKTOn = 0;
    std::uint8_t m_bPickingStart = 0;
    std::uint8_t m_bPickingEnd = 0;
    std::uint8_t m_bLiveViewStartedForPick = 0;
    std::uint8_t m_bPriorityChangedForPick = 0;
    // The run stores its focus results here while the main thread may reset them.
    std::atomic<int> m_nFocusShotCount{0};
    int m_nFocusShotCountChosen = 0;
    int m_nFocusRangeWidth = kRelativeScale;
    int m_nFocusStart = kNoFocusPosition;
    int m_nFocusEnd = kNoFocusPosition;
    std::atomic<int> m_nCorrectedStart{0};
    std::atomic<int> m_nCorrectedEnd{0};
    std::atomic<int> m_nShotsTaken{0};
    std::atomic<int> m_nShotsPlanned{0};
    std::uint8_t m_bTimeLapseOn = 0;
    RunSettings m_run;  // written before a worker starts, read by it
    KVTCtrlTimelapse* m_pTimelapse;
    std::unique_ptr<MainThreadInbox> m_inbox;
    platform::Worker m_worker;  // a run asked to stop is aborted
};
