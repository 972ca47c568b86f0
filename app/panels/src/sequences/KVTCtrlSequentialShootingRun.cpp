// The bracketing run on the panel's worker: the camera prepared, the exposure settings saved, the exposure or focus
// series, and everything put back. Only values that were read at the start are written back.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "panels/controller/CameraControllerCodes.h"
#include "panels/sequences/KVTCtrlSequentialShooting.h"
#include "platform/DebugLog.h"
#include "platform/SectionGuard.h"
#include "sequences/SequenceCamera.h"
#include "session/CameraConditionBlock.h"

namespace {

using sequence::kAFTimeoutMs;
using sequence::kReleaseTimeoutMs;
using sequence::kSequenceFunction;
using sequence::kSequenceRefresh;

// Values of the AEMode property. A mode outside these four moves neither shutter nor aperture in
// ExposureBKTPosition.
enum AEModeCode : long { kAEManual = 1, kAEAperture = 3, kAEShutter = 4, kAEProgram = 6 };
// A DynamicRange of auto is replaced by 100 for the length of a run; the backup brings auto back.
constexpr long kDynamicRangeAuto = 65535, kDynamicRange100 = 100;
constexpr long kErrorAnalysePauseMs = 1500;
// The special last shutter code (bulb or time), which bracketing never uses.
constexpr long kSpecialShutterCode = -1;

// The backup's order.
enum BackupIndex { kShutter, kAperture, kAEMode, kDynamicRange, kFocusMode, kSensitivity, kExposureBias, kBackupSize };
// Indexed by BackupIndex, so names and enumerators must stay in the same order. The member
// functions take arrays of 7, which has to match kBackupSize.
constexpr const char* kBackupNames[kBackupSize] = {"ShutterSpeed", "Aperture",    "AEMode",      "DynamicRange",
                                                   "FocusMode",    "Sensitivity", "ExposureBias"};
// The order in which the backup goes back; Sensitivity is never changed, so never written.
constexpr BackupIndex kRestoreOrder[] = {kAEMode, kDynamicRange, kShutter, kAperture, kExposureBias, kFocusMode};

// Both series take their pictures through here. On bodies with error analysis support the worker
// sleeps 1.5 s after each release, a failed one included, and a stop request is noticed only after
// that sleep.
long ReleaseWithPause(CKVCamera& camera)
{
    const long result = sequence::ReleaseOnce(camera);
    if (camera.IsErrorAnalyseAddictionSupport())
        std::this_thread::sleep_for(std::chrono::milliseconds(kErrorAnalysePauseMs));
    return result;
}

// The AF lock a run takes to focus once before it holds the focus in manual: let go when the exposure series ends,
// whichever way, since the controller takes every later shoot for a single shot while a lock is on.
class RunAFLock {
public:
    // The camera is held by reference and must outlive this object. Construction alone sends
    // nothing.
    explicit RunAFLock(CKVCamera& camera) : m_camera(camera) {}
    ~RunAFLock()
    {
        // Without a successful Take there is no lock to release, so no AF-off command goes out.
        if (!m_taken)
            return;
        const long result = m_camera.Shoot(RELEASE_AF_OFF, nullptr, false, false, kReleaseTimeoutMs);
        debugmsg("ExposureBracketing: RSDK_RELEASE_N_AFOFF lRet = [%d]", static_cast<int>(result));
    }
    // A copy would send the AF-off command a second time.
    RunAFLock(const RunAFLock&) = delete;
    RunAFLock& operator=(const RunAFLock&) = delete;

    // Only a result of 0 counts as a lock; after a failure the destructor stays silent.
    void Take() { m_taken = m_camera.Shoot(RELEASE_AF_LOCK, nullptr, false, false, kReleaseTimeoutMs) == 0; }

private:
    CKVCamera& m_camera;
    bool m_taken = false;
};

// Turns the step setting into list entries per bracket step: 0 gives 1, 1 gives 2, 2 gives 3, and
// other values fall back to 1. With setting 2 and three shots the offsets are -3, 0 and +3.
int StepUnit(int step)
{
    switch (step) {
    case 1: return 2;
    case 2: return 3;
    default: return 1;
    }
}

}  // namespace

// Works out the list indexes for offset k, always from the starting indexes and not from the
// previous position, so clamping at one end does not shift later positions. Manual and aperture
// priority move the shutter, shutter priority the aperture. In P, shutter index 50 with last index
// 52 and k = 4 gives shutter 52 and aperture index +2. Each range must have first <= last, as
// std::clamp requires; ExposureBKTShoot checks that before calling.
void KVTCtrlSequentialShooting::ExposureBKTPosition(long aeMode, long k, long shutterIndex, long shutterFirst,
                                                    long shutterLast, long apertureIndex, long apertureFirst,
                                                    long apertureLast, long* newShutter, long* newAperture)
{
    long s = shutterIndex, a = apertureIndex;
    if (aeMode == kAEManual || aeMode == kAEAperture || aeMode == kAEProgram) {
        const long wanted = shutterIndex + k;
        s = std::clamp(wanted, shutterFirst, shutterLast);
        // In P the part beyond the shutter range moves the aperture instead.
        if (aeMode == kAEProgram)
            a = apertureIndex + (wanted - s);
    } else if (aeMode == kAEShutter) {
        a = apertureIndex + k;
    }
    *newShutter = s;
    *newAperture = std::clamp(a, apertureFirst, apertureLast);
}

int KVTCtrlSequentialShooting::CountExposureBKTShots(long shutterIndex, long shutterFirst, long shutterLast,
                                                     long apertureIndex, long apertureFirst, long apertureLast,
                                                     long aeMode) const
{
    return CountExposureShots(m_nExposureOrder, m_nExposureStep, m_nExposureCount, shutterIndex, shutterFirst,
                              shutterLast, apertureIndex, apertureFirst, apertureLast, aeMode);
}

// Dry run of the loop in ExposureBKTShoot without touching the camera; offsets, centre skip and
// change test must stay the same in both, or the planned total no longer matches the pictures
// taken. A position equal to the previous one is not counted: at shutter index 10 with last index
// 11, step setting 0 and five shots, the indexes are 8, 9, 10, 11, 11, which makes 4 shots.
int KVTCtrlSequentialShooting::CountExposureShots(int order, int step, int count, long shutterIndex, long shutterFirst,
                                                  long shutterLast, long apertureIndex, long apertureFirst,
                                                  long apertureLast, long aeMode)
{
    // Centre-first takes the unshifted exposure before the loop, so it is counted here even when
    // count is below 1.
    int shots = order == EXPOSURE_BKT_ORDER_CENTRE_FIRST ? 1 : 0;
    if (count < 1)
        return shots;
    const int unit = StepUnit(step);
    const long dir = order == EXPOSURE_BKT_ORDER_REVERSE ? -unit : unit;
    const int half = static_cast<int>(std::ceil(count * 0.5));
    // Puts offset 0 at i == half. Count 3 gives half 2 and offsets -1, 0, 1; count 4 also gives
    // half 2 and offsets -1, 0, 1, 2, so an even count has its extra shot on the far side. The
    // reverse order flips the signs.
    long k = (1 - half) * dir;
    long curS = shutterIndex, curA = apertureIndex;
    for (int i = 1; i <= count; ++i, k += dir) {
        long s = 0, a = 0;
        ExposureBKTPosition(aeMode, k, shutterIndex, shutterFirst, shutterLast, apertureIndex, apertureFirst,
                            apertureLast, &s, &a);
        const bool centreSkipped = order == EXPOSURE_BKT_ORDER_CENTRE_FIRST && i == half;
        if (!centreSkipped && (s != curS || a != curA))
            ++shots;
        // Updated even for the skipped centre, because the real run moves the camera there too and
        // the next position is compared with it.
        curS = s;
        curA = a;
    }
    return shots;
}

// Returns an exact match at once, otherwise the closer of the nearest smaller and nearest larger
// entry. The list need not be sorted. Missing input, a value that isn't a long and an empty list
// give 0, which callers cannot tell from a match on the first entry.
long KVTCtrlSequentialShooting::FindNearestValueIndex(const DevicePropValue* value, const DevicePropDesc* desc)
{
    if (!value || !desc || value->Kind() != kPropKindLong)
        return 0;
    const long v = value->GetLong();
    const std::vector<long>& values = desc->m_vecValues;
    long below = -1, above = -1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == v)
            return static_cast<long>(i);
        if (values[i] < v && (below < 0 || values[i] > values[static_cast<std::size_t>(below)]))
            below = static_cast<long>(i);
        if (values[i] > v && (above < 0 || values[i] < values[static_cast<std::size_t>(above)]))
            above = static_cast<long>(i);
    }
    if (below < 0)
        return above < 0 ? 0 : above;
    if (above < 0)
        return below;
    // Widened to long long, since the difference of two longs can overflow where long has 32 bits.
    const long long downDistance = static_cast<long long>(v) - values[static_cast<std::size_t>(below)];
    const long long upDistance = static_cast<long long>(values[static_cast<std::size_t>(above)]) - v;
    // A tie goes to the larger value: 150 between 100 and 200 picks 200.
    return downDistance < upDistance ? below : above;
}

std::uint64_t KVTCtrlSequentialShooting::GetCurrentCapIndex(const std::string& name)
{
    DevicePropValue current;
    bool known = false;
    {
        // The value is copied so that its lock can be released before the description lock is
        // taken; the two are not held together here.
        SectionGuard hold(m_csValueCache);
        if (const DevicePropValue* value = FindPropValue(name)) {
            current = *value;
            known = true;
        }
    }
    if (!known)
        return 0;
    SectionGuard hold(m_csDescCache);
    const DevicePropDesc* desc = FindPropDesc(name);
    return desc ? static_cast<std::uint64_t>(FindNearestValueIndex(&current, desc)) : 0;
}

// Fills backup in BackupIndex order. GetPropValue yields a number for every slot, so the caller
// keeps a separate read array that tells which of them may be written back.
void KVTCtrlSequentialShooting::BackupExposureSettings(long backup[7])
{
    CameraConditionBlock block{};
    m_pCamera->ReadCameraCondition(block);
    {
        // One lock spans adding the absent entries and the refresh, so other users of the lock do
        // not see the placeholders in between. It is released before the values are read out
        // below.
        SectionGuard hold(m_csValueCache);
        for (const char* name : kBackupNames)
            if (m_ValueCache.find(name) == m_ValueCache.end())
                m_ValueCache[name].SetEmptyAlloc();
        m_pCamera->GetDeviceProps(m_ValueCache, true);
    }
    for (int i = 0; i < kBackupSize; ++i) {
        backup[i] = GetPropValue(kBackupNames[i]);
    }
}

// Runs the exposure series, with a focus series at each position when focus bracketing is on. It
// may return at many points with settings already changed; BKTShoot_Exec restores them from the
// backup and clears m_bInSequence on each of these paths.
void KVTCtrlSequentialShooting::ExposureBKTShoot(const long backup[7], const bool read[7])
{
    CKVCamera& camera = *m_pCamera;
    auto finish = [this] {
        debugmsg("  ---------- Shoot FINISH ( %d, %d )", m_nShotsTaken.load(), m_nShotsPlanned.load());
    };
    if (read[kDynamicRange] && backup[kDynamicRange] == kDynamicRangeAuto)
        SetPropValue("DynamicRange", kDynamicRange100, kReleaseTimeoutMs);
    // Declared before the first early return, so its destructor releases the lock on every way
    // out, and before the caller writes the old settings back.
    RunAFLock afLock(camera);
    // Focus once, by a dummy shot on a QM1 and by an AF lock otherwise, then switch to manual
    // focus so that the pictures of the series share one focus position.
    if (backup[kFocusMode] != kFocusModeManual) {
        if (camera.IsQM1()) {
            debugmsg("DUMMY Shooting.");
            int status = 0;
            if (camera.DummyShoot(&status, kReleaseTimeoutMs) != 0)
                return finish();
        } else {
            afLock.Take();
        }
        SetPropValue("FocusMode", kFocusModeManual, kReleaseTimeoutMs);
    }
    // A negative sensitivity is treated as automatic. The panel is notified and the run ends
    // without a picture.
    if (!read[kSensitivity] || backup[kSensitivity] < 0) {
        // Exposure bracketing needs a fixed sensitivity.
        NotifyFromWorker(BKT_NOTIFY_AUTO_SENSITIVITY);
        return finish();
    }
    // The bias goes to zero before the camera condition is read, and the condition is read before
    // the switch to manual. The shutter speed and aperture found there are then written in manual,
    // which makes the automatic exposure the centre of the series. A value whose result field
    // isn't 0 was not obtained and is not written.
    SetPropValue("ExposureBias", 0, kReleaseTimeoutMs);
    CameraConditionBlock block{};
    camera.ReadCameraCondition(block);
    if (backup[kAEMode] != kAEManual) {
        SetPropValue("AEMode", kAEManual, kReleaseTimeoutMs);
        if (block.condition.lShutterSpeedResult == 0)
            SetPropValue("ShutterSpeed", static_cast<long>(block.condition.lShutterSpeed), kReleaseTimeoutMs);
        if (block.condition.lApertureResult == 0)
            SetPropValue("Aperture", static_cast<long>(block.condition.lAperture), kReleaseTimeoutMs);
        camera.ReadCameraCondition(block);
    }
    NotifyFromWorker(NOTIFY_CAMERA_SETTINGS_CHANGED);
    m_bInSequence = true;
    camera.RefreshPropertyCache(kSequenceRefresh, false);

    // The nearest entry is used, so a current speed that is not in the list still gives a starting
    // index.
    long shutterIndex = static_cast<long>(GetCurrentCapIndex("ShutterSpeed"));
    long shutterFirst = 0, shutterLast = -1;
    GetCapRange("ShutterSpeed", &shutterFirst, &shutterLast);
    if (shutterLast > 0) {
        SectionGuard hold(m_csDescCache);
        const DevicePropDesc* desc = FindPropDesc("ShutterSpeed");
        // Cuts the special code off the range. With five entries ending in it, the last index
        // drops from 4 to 3, and a current index of 4 is pulled back to 3 as well.
        if (desc && !desc->m_vecValues.empty() && desc->m_vecValues.back() == kSpecialShutterCode) {
            --shutterLast;
            shutterIndex = std::min(shutterIndex, shutterLast);
        }
    }
    const long apertureIndex = GetCapIndex("Aperture");
    long apertureFirst = 0, apertureLast = -1;
    GetCapRange("Aperture", &apertureFirst, &apertureLast);
    // Without a list of either there is nothing to step through.
    if (shutterLast < shutterFirst || apertureLast < apertureFirst) {
        debugmsg("ExposureBracketing: no shutter-speed or aperture list");
        return finish();
    }
    // The mode from before the run, not the manual mode now set, decides what moves: a run started
    // in aperture priority keeps its aperture.
    const long aeMode = backup[kAEMode];
    // Counts exposure positions only. With focus bracketing on, the first FocusBKTShoot multiplies
    // this by its number of frames.
    m_nShotsPlanned = CountExposureShots(m_run.order, m_run.step, m_run.count, shutterIndex, shutterFirst, shutterLast,
                                         apertureIndex, apertureFirst, apertureLast, aeMode);
    debugmsg("ExposureBracketing Shoot TotalCount [%d]", m_nShotsPlanned.load());
    if (m_worker.StopRequested())
        return finish();

    // One picture at the current position: a whole focus series with focus bracketing on. False ends the run.
    auto takePicture = [&](const char* endLine) {
        // FocusBKTShoot counts its own frames in m_nShotsTaken, so this branch must not add to it.
        // A stop request inside the series returns -1 and so ends the exposure run as well.
        if (m_run.focusOn) {
            const long r = FocusBKTShoot();
            debugmsg(endLine, static_cast<int>(r));
            return r == 0;
        }
        const long result = ReleaseWithPause(camera);
        if (result != 0) {
            debugmsg("  ---------- Exposure BKT Shoot Failed.");
            debugmsg("             Reason [ Failed Shoot Image. ]");
            debugmsg(endLine, static_cast<int>(result));
            return false;
        }
        ++m_nShotsTaken;
        debugmsg("Shooting Count - Exposure BKT : ( %d / %d)", m_nShotsTaken.load(), m_nShotsPlanned.load());
        debugmsg(endLine, 0);
        return true;
    };

    const int order = m_run.order, count = m_run.count;
    if (order == EXPOSURE_BKT_ORDER_CENTRE_FIRST) {
        debugmsg("First Time Shoot START");
        if (!takePicture("First Time Shoot END lRet=[%d]"))
            return finish();
    }
    const int unit = StepUnit(m_run.step);
    const long dir = order == EXPOSURE_BKT_ORDER_REVERSE ? -unit : unit;
    const int half = static_cast<int>(std::ceil(count * 0.5));
    if (count <= 0 || m_worker.StopRequested())
        return finish();
    // Same walk as in CountExposureShots; a change to one needs the same change in the other.
    long k = (1 - half) * dir;
    long curS = shutterIndex, curA = apertureIndex;
    for (int i = 1;; ++i) {
        long s = 0, a = 0;
        ExposureBKTPosition(aeMode, k, shutterIndex, shutterFirst, shutterLast, apertureIndex, apertureFirst,
                            apertureLast, &s, &a);
        bool changed = false;
        // Only what differs from the previous position is written. In P, the step that crosses the
        // end of the shutter range can change both values and still takes one picture.
        if (s != curS) {
            SetPropByIndex("ShutterSpeed", static_cast<std::uint64_t>(s), kReleaseTimeoutMs);
            changed = true;
        }
        if (a != curA) {
            SetPropByIndex("Aperture", static_cast<std::uint64_t>(a), kReleaseTimeoutMs);
            changed = true;
        }
        debugmsg("Loop [%2d] stepCounter [%3ld] ShutterSpeed [%2ld]  Aperture [%2ld]", i, k, s, a);
        // The centre was already taken before the loop. The camera is still moved to it, so curS
        // and curA keep matching the real settings.
        if (order == EXPOSURE_BKT_ORDER_CENTRE_FIRST && i == half) {
            debugmsg("  ---------- Skip Center Potision");
            debugmsg("  ---------- Shoot Skip");
        } else if (!changed) {
            debugmsg("  ---------- Shoot Skip");
        } else {
            debugmsg("  ---------- Shoot START");
            if (!takePicture("  ---------- Shoot END lRet=[%d]"))
                return finish();
        }
        // Checked before k advances, so the loop runs exactly count times; count is at least 1
        // here.
        if (i >= count)
            return finish();
        curS = s;
        curA = a;
        k += dir;
        if (m_worker.StopRequested())
            return finish();
    }
}

// Takes one focus series, either alone or once per exposure position. Returns 0 on success, -1 on
// a stop request or a failed dummy shot, otherwise the camera's error. Settings changed here are
// put back by BKTShoot_Exec.
long KVTCtrlSequentialShooting::FocusBKTShoot()
{
    CKVCamera& camera = *m_pCamera;
    auto finish = [this](long result) {
        // Within an exposure run, ExposureBKTShoot writes the finish line itself.
        if (!m_run.exposureOn)
            debugmsg("  ---------- Shoot FINISH ( %d, %d )", m_nShotsTaken.load(), m_nShotsPlanned.load());
        return result;
    };
    // Read before the mode switch below, so that the exposure in use can be carried over into
    // manual.
    const long shutter = GetPropValue("ShutterSpeed");
    const long aperture = GetPropValue("Aperture");
    const long sensitivity = GetPropValue("Sensitivity");
    if (sensitivity < 0) {
        debugmsg("DUMMY Shooting.");
        int status = 0;
        if (camera.DummyShoot(&status, kReleaseTimeoutMs) != 0)
            return finish(-1);
    }
    // Inside an exposure run the camera is already in manual, so the shutter speed and aperture
    // just set for this position are left alone.
    if (GetPropValue("AEMode") != kAEManual) {
        SetPropValue("AEMode", kAEManual, kReleaseTimeoutMs);
        if (FindPropValue("ShutterSpeed"))
            SetPropValue("ShutterSpeed", shutter, kReleaseTimeoutMs);
        if (FindPropValue("Aperture"))
            SetPropValue("Aperture", aperture, kReleaseTimeoutMs);
    }
    SetPropValue("ExposureBias", 0, kReleaseTimeoutMs);
    if (GetPropValue("DynamicRange") == kDynamicRangeAuto)
        SetPropValue("DynamicRange", kDynamicRange100, kReleaseTimeoutMs);
    if (GetPropValue("FocusMode") != kFocusModeManual)
        SetPropValue("FocusMode", kFocusModeManual, kReleaseTimeoutMs);
    // With no focus range there is nothing to step through. The result is still 0, so an exposure
    // run goes on to its next position.
    if (!m_run.hasFocusRange)
        return finish(0);
    const FocusPosRange& range = m_run.focusRange;
    const FocusBracketRange rule = ApplyFocusRangeRule(range, m_run.focusStart, m_run.focusEnd);
    const long cs = rule.correctedStart, ce = rule.correctedEnd;
    m_nCorrectedStart = static_cast<int>(cs);
    m_nCorrectedEnd = static_cast<int>(ce);
    int count = static_cast<int>(rule.shotCount);
    double step = static_cast<double>(range.s);
    const int chosen = m_run.chosenFocusCount;
    // A chosen count of 0 keeps the count and step of the range rule. Otherwise the step is spread
    // over the span: 100 to 400 with 4 shots gives 300 / 3 = 100. For a single shot the division
    // would be by zero, so the span itself is used.
    if (chosen != 0 && chosen != count) {
        count = chosen;
        const double span = static_cast<double>(std::labs(ce - cs));
        step = chosen < 2 ? span : span / (chosen - 1);
    }
    m_nFocusShotCount = count;
    debugmsg("FocusBracketing Parameter -- before Correct [start - end]=[%ld, %ld]", cs, ce);
    // Half of what the steps leave uncovered is put before the first shot, which centres the
    // series. With 100 to 200, step 30 and 4 shots, the steps reach 190, the margin is 5 and the
    // positions are 105, 135, 165, 195. A single shot lands in the middle of the range.
    const long margin = static_cast<long>((ce - (cs + (count - 1) * step)) * 0.5);
    const long first = cs + margin;
    debugmsg("FocusBracketing Parameter -- after Correct [start - end]=[%ld, %ld]", first, ce - margin);
    debugmsg("FocusBracketing Parameter -- move step [double - int]=[%f, %d]", step, static_cast<int>(step));
    // A plan of 0 means no exposure total was set, so the frame count is the whole plan. Otherwise
    // the plan is multiplied in the first series only: 3 exposures of 10 frames become 30, and by
    // the second series 10 pictures are taken, so the test fails.
    if (m_nShotsPlanned.load() == 0)
        m_nShotsPlanned = count;
    else if (m_nShotsTaken.load() < count)
        m_nShotsPlanned = m_nShotsPlanned.load() * count;
    debugmsg("FocusBracketing Shoot TotalCount [%d]", count);
    debugmsg("Bracketing Shooting Count [%d]", m_nShotsPlanned.load());
    if (count < 1)
        return finish(0);
    long position = first;
    for (int n = 0; n < count; ++n) {
        if (m_worker.StopRequested())
            return finish(-1);
        debugmsg("FocusBracketing Parameter -- setFocusPosValue[%d]", static_cast<int>(position));
        long result = SetPropValue("FocusPos", position, kReleaseTimeoutMs);
        const char* reason = "             Reason [ Failed Change FocusPos. ]";
        // No picture is released when the focus move failed; reason then still names the move.
        if (result == 0) {
            result = ReleaseWithPause(camera);
            reason = "             Reason [ Failed Shoot Image. ]";
        }
        if (result != 0) {
            debugmsg("  ---------- Focus BKT Shoot Failed.");
            debugmsg(reason);
            debugmsg("  ---------- Focus BKT Shoot Failed at ( %d / %d) image Shooting. lRet=[%d]",
                     m_nShotsTaken.load() + 1, m_nShotsPlanned.load(), static_cast<int>(result));
            return finish(result);
        }
        ++m_nShotsTaken;
        debugmsg("Shooting Count - Focus BKT : ( %d / %d)", m_nShotsTaken.load(), m_nShotsPlanned.load());
        // Only the whole part of the step is added: a step of 33.3 moves by 33, so the last shot
        // can fall slightly short of the corrected end.
        position += static_cast<long>(step);
    }
    return finish(0);
}

// Runs one bracketing job on the worker. The setup steps are undone at the end whether the series
// finished, failed or was stopped, since both shoot functions simply return here.
void KVTCtrlSequentialShooting::BKTShoot_Exec()
{
    if (!m_pCamera || !m_pCamera->m_pRavel)
        return;
    CKVCamera& camera = *m_pCamera;
    IRavel& ravel = *camera.m_pRavel;
    const bool seamless = camera.IsLiveviewSeamlessSupport();
    long savedZoom = seamless ? static_cast<long>(camera.m_throughImageZoom) : 1;
    // Remembers whether this call changed the priority mode, so that it is handed back only in
    // that case.
    const bool switched = camera.SetTempPCPriorityMode(kSequenceRefresh) != 0;
    // Nothing has been backed up, stopped or zoomed yet, so leaving here needs no restore.
    if (!sequence::InPCPriority(camera))
        return;
    long backup[kBackupSize];
    bool read[kBackupSize];
    // Taken before the AF-C to AF-S change below, so the backup holds the focus mode from before
    // the run.
    BackupExposureSettings(backup);
    for (int i = 0; i < kBackupSize; ++i)
        read[i] = FindPropValue(kBackupNames[i]) != nullptr;
    const bool liveViewWasOn = ravel.IsAppStartLiveView() != 0;
    if (liveViewWasOn)
        camera.StopLiveView(0, kSequenceFunction);
    // The series runs at zoom 1, except on a QM1, where the zoom is left as it is. The earlier
    // value is kept in savedZoom for the end.
    if (!camera.IsQM1()) {
        const long zoom = static_cast<long>(camera.m_throughImageZoom);
        if (zoom != 1) {
            camera.SetThroughImageZoomNotify(1, false, false, kZoomTimeoutMs, kSequenceFunction);
            savedZoom = zoom;
        }
    }
    const bool restoreAF = savedZoom != 1 && !seamless && liveViewWasOn;
    if (restoreAF)
        camera.ApplyAFSettings(kAFTimeoutMs);
    long focusModeAtStart = 0;
    const bool continuousAF = sequence::CachedLong(camera, "FocusMode", &focusModeAtStart) &&
                              focusModeAtStart == kFocusModeAFC;
    bool afOk = true;
    // Continuous AF is changed to single AF before shooting. If that fails, the series and the
    // property restore are skipped, but priority mode, zoom and live view below are still put
    // back.
    if (continuousAF) {
        afOk = sequence::WriteFocusModeWait(camera, kFocusModeAFS);
        debugmsg(afOk ? "KVTCtrlSequentialShooting::BKTShoot_Exec SetFocusMode AF-S"
                      : "KVTCtrlSequentialShooting::BKTShoot_Exec SetFocusMode AF-S error");
    }
    if (afOk) {
        // Both counters must start at 0: FocusBKTShoot takes a plan of 0 to mean that no exposure
        // run has set a total.
        m_nShotsTaken = 0;
        m_nShotsPlanned = 0;
        // With both kinds on, the exposure run leads and calls FocusBKTShoot for each picture.
        if (m_run.exposureOn)
            ExposureBKTShoot(backup, read);
        else if (m_run.focusOn)
            FocusBKTShoot();
        // Cleared here because ExposureBKTShoot sets it and has no clearing of its own on any
        // return.
        m_bInSequence = false;
        for (BackupIndex index : kRestoreOrder)
            if (read[index])
                SetPropValue(kBackupNames[index], backup[index], kReleaseTimeoutMs);
        if (continuousAF) {
            debugmsg(sequence::WriteFocusModeWait(camera, kFocusModeAFC)
                         ? "KVTCtrlSequentialShooting::BKTShoot_Exec SetFocusMode AF-C"
                         : "KVTCtrlSequentialShooting::BKTShoot_Exec SetFocusMode AF-C error");
        }
    }
    // Bodies with seamless live view get camera priority back before live view restarts; the
    // others get theirs back as the very last step.
    if (switched && seamless)
        camera.SetAppCameraPriorityMode(kPriorityCamera, 0, 1, kSequenceRefresh);
    if (restoreAF)
        camera.ApplyAFModeSettings(kAFTimeoutMs);
    // With seamless support the zoom is set again only if live view was on. Without it, a zoom
    // other than 1 is restored even when live view was off.
    if (seamless) {
        if (liveViewWasOn) {
            ravel.SetThroughImageZoom(savedZoom);
            ravel.SetAppLiveViewMode(true, true);
        }
    } else if (savedZoom != 1) {
        camera.SetThroughImageZoomNotify(savedZoom, false, false, kZoomTimeoutMs, kSequenceFunction);
        if (liveViewWasOn) {
            camera.ApplyAFModeSettings(kAFTimeoutMs);
            ravel.SetAppLiveViewMode(true, true);
        }
    } else if (liveViewWasOn) {
        ravel.SetAppLiveViewMode(true, true);
    }
    if (switched && !seamless)
        ravel.ReSetAppCameraPriorityMode();
}
