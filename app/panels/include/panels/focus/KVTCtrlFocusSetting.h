#pragma once
// The focus-setting panel: the camera's focus mode, AF mode, number of focus points, focus area and its size, the
// face, eye and subject detection and the focus limiter. Per property it offers the current value and key, the
// supported values and keys and a setter; it knows how a camera-side zoom changes what the camera reports for AF
// mode and focus points, composes face and eye detection into one list, offers the focus-size candidates of the
// current AF mode with stepping, and starts the live-view hub's focus-area mode.
//
// A composite face and eye code is face x 16 + eye (face 1 on, 2 off; eye 1 off, 2 auto, 3 right first, 4 left
// first). The camera keeps the two as separate settings, so the panel writes a composite code back as both in one
// ordered write, "FaceDetectionSetting" = face then "FaceEyeDetectionSetting" = eye; a code below 16 is an eye
// detection code alone and is written as it stands.
//
// Lifetime: registers with the live-view hub when made and withdraws that registration when it goes.
#include <cstdint>
#include <string>
#include <vector>

#include "panels/framework/KVTController.h"
#include "panels/liveview/LiveViewPanelRoles.h"

class PANELS_API KVTCtrlFocusSetting : public KVTController, public LiveViewFocusSettingRole {
public:
    KVTCtrlFocusSetting();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    void Enable() override;
    void Disable() override;
    bool CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device) override;
    void SetShowCtrl(bool show) override;
    void CollectMonitorProperties(PropKeyList& watched) override;

    // ---- The families: value (-1 unread), key ("" unread), supported values and keys (cached, not fetched) ----
    long GetFocusMode() { return CachedLong("FocusMode"); }
    std::string GetFocusModeName() { return CachedKey("FocusMode"); }
    std::vector<long> GetFocusModeValues() { return DescValues("FocusMode"); }
    std::vector<std::string> GetFocusModeNames() { return DescKeys("FocusMode"); }
    // What the user interface should show; every known answer is handed to the hub.
    long GetAFMode();
    std::string GetAFModeName();
    std::vector<long> GetAFModeValues() { return DescValues("AFMode"); }
    std::vector<std::string> GetAFModeNames() { return DescKeys("AFMode"); }
    long GetNumberFocusPoint();
    std::string GetNumberFocusPointName();
    std::vector<long> GetNumberFocusPointValues() { return DescValues("NumberFocusPoint"); }
    std::vector<std::string> GetNumberFocusPointNames() { return DescKeys("NumberFocusPoint"); }
    long GetFaceEyeDetectionSetting() { return CachedLong("FaceEyeDetectionSetting"); }
    std::string GetFaceEyeDetectionSettingName() { return CachedKey("FaceEyeDetectionSetting"); }
    std::vector<long> GetFaceEyeDetectionSettingValues() { return DescValues("FaceEyeDetectionSetting"); }
    std::vector<std::string> GetFaceEyeDetectionSettingNames() { return DescKeys("FaceEyeDetectionSetting"); }
    long SetFaceEyeDetectionSetting(long value);
    long GetFaceDetectionSetting() { return CachedLong("FaceDetectionSetting"); }
    std::string GetFaceDetectionSettingName() { return CachedKey("FaceDetectionSetting"); }
    std::vector<long> GetFaceDetectionSettingValues() { return DescValues("FaceDetectionSetting"); }
    std::vector<std::string> GetFaceDetectionSettingNames() { return DescKeys("FaceDetectionSetting"); }
    long SetFaceDetectionSetting(long value) { return SetStandard("FaceDetectionSetting", value); }
    long GetFocusLimiterMode() { return CachedLong("FocusLimiterMode"); }
    std::string GetFocusLimiterModeName() { return CachedKey("FocusLimiterMode"); }
    std::vector<long> GetFocusLimiterModeValues() { return DescValues("FocusLimiterMode"); }
    std::vector<std::string> GetFocusLimiterModeNames() { return DescKeys("FocusLimiterMode"); }
    // The standard write, then the controller's limiter follows the new mode.
    long SetFocusLimiterMode(long value);
    long GetSubjectDetectionSetting() { return CachedLong("SubjectDetectionSetting"); }
    std::string GetSubjectDetectionSettingName() { return CachedKey("SubjectDetectionSetting"); }
    std::vector<long> GetSubjectDetectionSettingValues() { return DescValues("SubjectDetectionSetting"); }
    std::vector<std::string> GetSubjectDetectionSettingNames() { return DescKeys("SubjectDetectionSetting"); }
    long SetSubjectDetectionSetting(long value) { return SetStandard("SubjectDetectionSetting", value); }

    // ---- The setters that coordinate with a camera-side zoom; each ends in a refresh when nothing was written ----
    void SetFocusMode(long mode);
    void SetAFMode(long mode);
    void SetNumberFocusPoint(long n);
    // Zone AF keeps a zone of the new size inside the AF-area range; 1030 before and 1031 after, whatever the write.
    void SetFocusAreaSize(long size);
    // Single-point AF on the large grid after a focus-mode change, from the condition the camera reports now.
    void ResetAFPointForFocusMode();
    void ClampZonePoint(long* x, long* y, long size);

    // ---- Focus area and sizes ----
    // Read from the camera now; all zero when the read fails.
    FocusAreaRecord GetFocusArea();
    long GetFocusAreaSize();
    long GetFocusSizeCount(long afMode) override;
    long GetFocusSizeIndex(long afMode, long size);
    // The n-th (1-based) candidate; 1 for AF modes without candidates, -1 for n outside the list.
    long GetFocusSizeValue(long afMode, long n) override;
    long GetSmallestFocusSize();
    long GetLargestFocusSize();
    // 0 and the neighbouring candidate in *next; -1 at either end (*next -1) or for a size that is no candidate
    // (*next untouched).
    long StepFocusSize(long afMode, long current, bool larger, long* next);
    bool IsFocusSizeListCurrent();
    void GetFocusZoneSize(long size, long* h, long* v);
    long RefreshPropDesc(const char* name);

    // ---- Detection descriptions ----
    void RebuildDetectionDescs(long faceDetection);
    long RebuildFaceEyeDetectionDesc();

    // ---- Focus-area mode ----
    void StartFocusAreaMode();
    void NotifyFocusAreaModeEnd() override;
    bool IsAreaModeStarted() const { return m_bAreaModeStarted != 0; }
    bool IsQM1();
    bool IsFocusLimiterPosSupport();

protected:
    ~KVTCtrlFocusSetting() override;

    long CachedLong(const char* name);
    std::string CachedKey(const char* name);
    std::vector<long> DescValues(const char* name);
    std::vector<std::string> DescKeys(const char* name);
    // Description required; written with notification; 101 to the panel itself when it was not written.
    long SetStandard(const char* name, long value);
    // The key at the value's position in the supported lists; "" when not listed.
    std::string KeyOfValue(const char* name, long value);
    // Live view runs zoomed camera-side on a model without seamless live view, outside focus-area mode.
    bool IsCameraZoomedForFocus();
    void RefreshValues();

    // The setters' steps (KVTCtrlFocusSettingSetters.cpp).
    // One long written; 0 when the camera took it, else -1.
    long WriteOne(const char* name, long value, bool notify, const std::vector<long>& params = {});
    // Whether there is a description, fetched when asked and not cached.
    bool HasDesc(const char* name, bool fetch);
    // The written entry from the session's condition cache, on extended models.
    void RefreshCachedEntry(const char* name);
    long ZoomCamera(long zoom, long timeoutMs);
    // Live view started again; unzoomed through the hub when the start fails or fallBack is set.
    void RestartLiveView(long startTimeoutMs, bool fallBack);
    // The change of one AF setting out of a camera-side zoom on models keeping AF settings per focus mode; true
    // when the camera took the value.
    bool ChangeZoomedAFSetting(const char* name, long value, const std::vector<long>& params);
    // Backup flag off, a refresh when asked, 106.
    void EndAFSettingChange(bool refresh);

private:
    std::uint8_t m_bAreaModeStarted = 0;
    std::uint8_t m_bMonitorFront = 0;
};
