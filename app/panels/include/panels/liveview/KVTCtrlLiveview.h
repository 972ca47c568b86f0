#pragma once
// The live-view hub: the one process-wide panel behind everything shown over the camera's live view. It keeps the
// newest live-view frame in a buffer of its own and a held copy of an unzoomed frame, holds the last captured
// image the session announced, keeps the zoom, the zoomed area, the rotation and the display geometry of the
// live-view picture, starts and stops live view, runs the focus-area and operation-area modes, and routes every
// code it receives or raises to its user-interface callback and to the panels registered with it.
//
// Threads: the panel host hands it every session code on the main thread, where the panels and the host's
// commands also run; the frame and captured-image locks guard what a host reads from another thread (its drawing).
// Live-view starts, stops and zoom changes take the camera session's polling lock (recursive), so that no image is
// polled while live view or the through-image zoom changes.
//
// Lifetime: the first hub made (or the first GetInstance) becomes the process-wide one; destroying it clears that
// record and gives back the reference it took on the switch-and-zoom panel. Registered panels withdraw their
// registration when they go.
//
// Where each concern lives, in src/liveview/:
//   lifetime, frames, captured image, panel registry, posting, rotation, fan-out       KVTCtrlLiveview.cpp
//   live view started and stopped, the zoom in percent and its camera steps            KVTCtrlLiveviewZoom.cpp
//   the zoomed area's position, moved by keys, by the navigator and by a chosen point  KVTCtrlLiveviewZoomArea.cpp
//   focus-area and operation-area modes, live-view state kept around settings changes  KVTCtrlLiveviewAreaModes.cpp
//   where the view draws the picture, its zoomed rectangle, grid and AF points         KVTCtrlLiveviewDisplay.cpp
//   the camera's picture geometry from the model's tables (sizes, belts, zoom range)   KVTCtrlLiveviewGeometry.cpp
//   the focus point under a position in the view                                       KVTCtrlLiveviewFocusPoint.cpp
//   a chosen point written as the focus area, focused at or shot at                    KVTCtrlLiveviewFocusPick.cpp
//   the bracketing pick, a host's shutdown and reset, the remembered AF state          KVTCtrlLiveviewBracketPick.cpp
//   the polling-lock scope and panel holder the live-view files share                  LiveViewSupport.h
// The navigator (KVTCtrlLiveviewNav) and the switch-and-zoom panel (KVTCtrlLiveViewSwitchAndZoom) are panels of
// their own beside it; panels register and withdraw through HubRegistration.h.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "panels/framework/KVTController.h"
#include "panels/liveview/LiveViewPanelRoles.h"
#include "props/PropValueCodes.h"
#include "session/CameraDataRef.h"

class KVTCtrlLiveviewNav;
class KVTCtrlLiveViewSwitchAndZoom;

// The live-view state saved around a blocking settings change and restored afterwards. Callers start it as
// throughZoom 1 and both results 0.
struct LiveViewBackupState {
    std::int64_t throughZoom = 1;      // the session's remembered through-image zoom when saved (1 = none)
    std::int64_t startStopResult = 0;  // of stopping live view (after saving) or starting it again (after restoring)
    std::int64_t zoomResult = 0;       // of the last through-image zoom change (0 = done)
    std::int64_t areaX = 0, areaY = 0, areaSize = 0;  // the camera's FocusArea when saved (0 when unread)
};

// The frame buffers' capacity: a frame of up to this many bytes passes.
constexpr long kLiveViewBufferSize = 1048576;
// The hub's zoom in percent (SetZoom, GetZoom) that shows the whole frame.
constexpr int kZoomUnzoomed = 100;

class PANELS_API KVTCtrlLiveview : public KVTController {
public:
    // The process-wide hub, made on first use (on the main thread, before other threads use it).
    static KVTCtrlLiveview* GetInstance();
    // The process-wide hub, or null: for panels that withdraw a registration and must not make a hub.
    static KVTCtrlLiveview* Current();

    KVTCtrlLiveview();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    void Enable() override;
    void Disable() override;
    void CollectMonitorProperties(PropKeyList& watched) override;
    void RegisterSettings() override;
    // The stored aspect is kept only when both values are finite and within 1 to 100; else 4:3.
    void LoadSettings() override;

    // ---- Registration: each stores the panel (a later call replaces it, null withdraws it) ----
    void SetHistogramPanel(KVTBase* panel);
    void SetLiveviewNavPanel(KVTCtrlLiveviewNav* panel);
    void SetLiveImagePanel(KVTBase* panel);
    // Takes a reference on a non-null panel, given back when the hub goes; the panel it replaces keeps the
    // reference it had.
    void SetSwitchAndZoomPanel(KVTCtrlLiveViewSwitchAndZoom* panel);
    // The overlay, focus-setting, bracketing, AF-area and controller panels are asked through their roles
    // (panels/liveview/LiveViewPanelRoles.h); a panel without its role counts as none registered.
    void SetOverlayPanel(KVTBase* panel);
    void SetFocusSettingPanel(KVTBase* panel);
    void SetGuidelinePanel(KVTBase* panel);
    void SetWhiteBlackWarnPanel(KVTBase* panel);
    void SetSequentialShootingPanel(KVTBase* panel);
    void SetAFAreaPanel(KVTBase* panel);
    void SetCameraControllerPanel(KVTBase* panel);
    // The process's camera controller, announced when it is made and withdrawn when it goes: registered with the
    // hub there is, and taken up by the process-wide hub made later. A withdrawal clears only what that very
    // controller registered.
    static void AnnounceCameraController(KVTBase* controller);
    static void WithdrawCameraController(const KVTBase* controller);
    KVTBase* GetHistogramPanel() const { return m_pHistogramPanel; }
    KVTCtrlLiveviewNav* GetLiveviewNavPanel() const { return m_pLiveviewNavPanel; }
    KVTBase* GetLiveImagePanel() const { return m_pLiveImagePanel; }
    KVTCtrlLiveViewSwitchAndZoom* GetSwitchAndZoomPanel() const { return m_pSwitchAndZoomPanel; }
    KVTBase* GetOverlayPanel() const { return m_pOverlayPanel; }
    KVTBase* GetFocusSettingPanel() const { return m_pFocusSettingPanel; }
    KVTBase* GetGuidelinePanel() const { return m_pGuidelinePanel; }
    KVTBase* GetWhiteBlackWarnPanel() const { return m_pWhiteBlackWarnPanel; }
    KVTBase* GetSequentialShootingPanel() const { return m_pSequentialShootingPanel; }
    KVTBase* GetAFAreaPanel() const { return m_pAFAreaPanel; }
    KVTBase* GetCameraControllerPanel() const { return m_pCameraControllerPanel; }

    // ---- Posting operations: each raises its code through the hub's own OnNotify ----
    void NotifyOverlayImagePath();
    void NotifyOverlayAlpha();
    void NotifyOverlayOff();
    void NotifyOverlayOn();
    void NotifyOverlayScale();
    void NotifyOverlayMoveVertical();
    void NotifyOverlayMoveHorizontal();
    void NotifyOverlayRotate();
    // Hands 515 straight to the overlay panel, when one is registered.
    void NotifyOverlayMove();
    void OverlayModeOn();
    void OverlayModeOff();
    void NotifyGuidelineOn();
    void NotifyGuidelineOff();
    void NotifyGuidelineColor();
    // Also hand the code straight to a shown histogram afterwards.
    void NotifyWhiteBlackWarnOn();
    void NotifyWhiteBlackWarnOff();
    // Three mutually exclusive switches: turning one on clears the other two.
    void LiveViewSwitch1On();
    void LiveViewSwitch1Off();
    void LiveViewSwitch2On();
    void LiveViewSwitch2Off();
    void LiveViewSwitch3On();
    void LiveViewSwitch3Off();
    bool GetLiveViewSwitch1() const { return m_bLiveViewSwitch1 != 0; }
    bool GetLiveViewSwitch2() const { return m_bLiveViewSwitch2 != 0; }
    bool GetLiveViewSwitch3() const { return m_bLiveViewSwitch3 != 0; }
    bool IsOverlayMode() const { return m_bOverlayMode != 0; }
    // Raise 1029 / 2051 when the value changed.
    void SetAFMode(long mode);
    void SetAspect(float x, float y);
    long GetAFMode() const { return m_lAFMode; }
    void GetAspect(float* x, float* y) const;
    // 105 and 106 through the camera session, to every listener.
    void NotifyCameraBusy();
    void NotifyCameraFree();

    // ---- The captured image (the last one announced with 102) ----
    // The image with a reference of the caller's own; empty without one.
    CameraDataRef GetCapturedImage();
    // A copy of its bytes (freed with FreeCapturedImageCopy) and *size; null and 0 without an image.
    std::uint8_t* GetCapturedImageData(long* size);
    static void FreeCapturedImageCopy(std::uint8_t* copy);
    long GetCapturedImageSize();
    // Its orientation in quarter turns; 0 without an image.
    std::uint64_t GetCapturedImageRotation();
    void ReleaseCapturedImage();

    // ---- The frames, read in place under the frame lock ----
    // The newest frame and its size (0 when the last fetch was refused); the held copy of an unzoomed frame and its
    // reported size (0 until the first copy, then the capacity).
    const std::uint8_t* GetLiveViewImage() const { return m_LiveViewImage.get(); }
    long GetLiveViewImageSize() const { return static_cast<long>(m_LiveViewImageSize); }
    const std::uint8_t* GetHoldImage() const { return m_HoldImage.get(); }
    long GetHoldImageSize() const { return static_cast<long>(m_HoldImageSize); }
    void EnterFrameLock() { m_csLiveView.EnterCriticalSection(); }
    void LeaveFrameLock() { m_csLiveView.LeaveCriticalSection(); }

    // ---- Rotation, quarter turns 0 to 3 ----
    void RotateLiveView(bool liveViewShown);
    void SetRotation(std::uint32_t step, bool withImage);
    std::uint32_t GetRotation() const { return m_nRotation; }
    std::uint32_t GetDisplayRotation() const { return m_nDisplayRotation; }
    void NotifyNavigatorRotation();

    // ---- Other state ----
    // The bridge's live-view flag, kept; false without a session.
    bool IsLiveViewRunning();
    bool IsStoppingLiveView() const { return m_bStoppingLiveView != 0; }
    void ResetFocusAreaModeFlags();
    void SetNavMarker(int x, int y);
    void GetNavMarker(int* x, int* y) const;
    bool IsOverlayHeifFile(const char* path);
    // Whether the path names a HEIF file by its extension (".hif", ".heif", ".heic", in any case): a test of the
    // path alone, made without an overlay panel too.
    static bool IsHeifPath(const std::string& path);
    std::uint8_t* ReadOverlayHeifInJpeg(const char* path, long* size);

    // ---- Start, stop and zoom ----
    // 0 (8193 raised), -1 when the live-view settings were not all written, else the session's error.
    long StartLiveView(long timeoutMs);
    // The session's result; 8194 raised on success when notify.
    long StopLiveView(bool notify, long ignored, bool lockPolling, long timeoutMs, long function);
    void SetZoom(int zoom, bool notify, bool notifySelf, bool lockPolling, long function);
    void SetZoomKeepLiveView(int zoom, bool notify, bool notifySelf);
    void SetZoomLocked(int zoom, bool notify, bool notifySelf, bool lockPolling);
    void SetZoomRestartLiveView(int zoom, bool notify, bool notifySelf);
    // The camera step of a zoom change: -1 when the picture's image size cannot be read, else the zoom write's result.
    long ApplyZoom(int zoom, bool notify, bool takeCameraArea, long function);
    bool PrepareZoomChange(int newZoom);
    bool PrepareZoomChangeNoAF(int newZoom);
    void SyncZoomFromCamera(long throughZoom);
    bool LookupZoomParams(int zoom, long* throughZoom, long* appZoom);
    long GetZoomStepCount();
    // The index-th (1-based) zoom of the ladder; 100 outside it.
    int GetZoomValueByIndex(long index);
    int GetZoomSliderIndex();
    double GetAppZoom();
    bool IsCameraZoom();
    bool IsNavigatorZoomDisplay();
    void UpdateZoomDescriptions(DevicePropDescMap& cache);
    int GetZoom() const { return m_nZoom; }
    long GetThroughImageZoom() const { return m_lThroughImageZoom; }

    // ---- Area modes and the live-view state around settings changes ----
    void StartFocusAreaMode();
    void EndFocusAreaMode();
    void CancelFocusAreaMode();
    void StartOperationAreaMode();
    void EndOperationAreaMode(bool stopLiveView);
    bool IsFocusAreaMode() const { return m_bFocusAreaMode != 0; }
    bool IsOperationAreaMode() const { return m_bOperationAreaMode != 0; }
    // The focus-setting panel's and the controller's requests for a mode.
    void SetFocusAreaModeRequested(bool on) { m_bFocusAreaModeRequested = on ? 1 : 0; }
    bool IsFocusAreaModeRequested() const { return m_bFocusAreaModeRequested != 0; }
    void SetOperationAreaModeRequested(bool on) { m_bOperationAreaModeRequested = on ? 1 : 0; }
    bool IsOperationAreaModeRequested() const { return m_bOperationAreaModeRequested != 0; }
    bool SetSinglePointAFForZoom();
    void RestoreFocusAreas();
    void SetForceEqualZoom(long value, long kind);
    void BackupLiveViewState(LiveViewBackupState* state, long function);
    void RestoreLiveViewState(LiveViewBackupState* state, long function);

    // ---- Display geometry (view coordinates, origin at the bottom left) ----
    void SetDisplaySize(double width, double height);
    void DetectViewAspect(double width, double height);
    void LayoutImage(double topFraction, double leftFraction);
    bool GetImageAreaSize(double* width, double* height, bool keepOutputs, double viewWidth, double viewHeight);
    bool GetFocusGridArea(double* width, double* height, double viewWidth, double viewHeight);
    bool GetFocusGridScaleArea(double* width, double* height, double viewWidth, double viewHeight);
    int GetDefaultGridColumns();
    int GetDefaultGridRows();
    // Store n raised to an odd number and answer it; above 99 stops at 99, below 1 is refused (nothing stored, the
    // value kept answered).
    int SetFocusGridColumns(int n);
    int SetFocusGridRows(int n);
    int GetFocusGridColumns() const { return m_nFocusGridColumns; }
    int GetFocusGridRows() const { return m_nFocusGridRows; }
    void GetAFAreaPoint(int* x, int* y);
    // The AF-point grid the last GetAFAreaPoint read, without asking the camera again.
    void GetAFAreaPointCount(int* x, int* y) const
    {
        if (x)
            *x = m_nAFAreaPointX;
        if (y)
            *y = m_nAFAreaPointY;
    }
    void GetSinglePointAFAreaPoint(int* x, int* y);
    // The focus area moved one point (0 up, 1 down, 2 left, 3 right) and written: 1 written, 0 refused, -1 when no
    // cell holds the moved point (always without an AF-area panel).
    long MoveFocusAreaByKey(int direction);
    long ResetDisplayState();
    void GetDisplaySize(double* width, double* height) const;
    void GetViewAspect(float* x, float* y) const;
    void GetVisibleRect(double* bottom, double* left, double* width, double* height) const;
    void GetNavRatios(double* top, double* left) const;
    void GetImageAreaRatios(double* x, double* y) const;

    // ---- The zoomed area's position (focus-area units, 0/0 the picture's centre) ----
    void SetZoomPositionFromFocusArea(const FocusAreaRecord& area, long imageSize);
    void SetZoomPosition(long x, long y);
    void MoveZoomPositionByKey(int direction);
    bool IncreaseZoomPosX(bool fromNavigator);
    bool DecreaseZoomPosX(bool fromNavigator);
    bool IncreaseZoomPosY(bool fromNavigator);
    bool DecreaseZoomPosY(bool fromNavigator);
    long MoveZoomPosition(long x, long y, bool updateNavigator, bool notifyCamera);
    long ApplyZoomPositionToCamera();
    int GetZoomRangeX();
    int GetZoomRangeY();
    void GetZoomRange(int* width, int* height);
    bool GetZoomRangeDivisions(int* width, int* height);
    bool GetZoomRangeLimits(double* maxX, double* minX, double* maxY, double* minY);
    int IsZoomPosInsideX(int position, int oldPosition);
    int IsZoomPosInsideY(int position, int oldPosition);
    bool IsCameraZoomArea();
    static int HalfRound(double value);
    void UpdateNavigator();
    void UpdateNavigatorMarker(bool quiet);
    void ScaleOffsetForEqualZoom(double* x, double* y);
    int GetZoomPosX() const { return m_nZoomPosX; }
    int GetZoomPosY() const { return m_nZoomPosY; }

    // ---- The focus point under a view position (the hub's view coordinates, as the grid area's) ----
    // The unzoomed picture's rectangle in the view, and the zoom-position limits, as the host has them.
    void SetGridArea(float x, float y, float width, float height);
    void SetZoomPosLimit(int x, int y);
    // The view length of a focus-size scale of 1 (1000 per mille): the host's choice, 0 (no frame size) until set.
    void SetFocusFrameUnit(long unit) { m_lFocusFrameUnit = unit; }
    // The focus point under (viewX, viewY), note the vertical coordinate first: area->size gets the focus size and,
    // when a cell holds the position, area->x and area->y its column and row (an axis that hits nothing keeps its
    // value). False, with nothing written, without a registered focus-setting panel; false after the size when the
    // image size cannot be read.
    bool HitTestFocusPoint(FocusAreaRecord* area, bool fixedSinglePoint, bool separateAxes, float viewY, float viewX);
    // As HitTestFocusPoint, then the zone clamp, the focus-size limits at the grid's edges and the focus frame.
    // fixedSize takes the next to last single-point size, and fails without two of them.
    bool LocateFocusPoint(FocusAreaRecord* area, bool fixedSinglePoint, bool separateAxes, bool fixedSize, float viewY,
                          float viewX);
    void GetFocusFrame(float* x, float* y, float* width, float* height) const;
    void GetGridArea(float* x, float* y, float* width, float* height) const;

    // ---- Focus-area writes and focus-point picks ----
    // A pick opens with BeginFocusPick (105 raised, the through-image zoom back to 1) and ends with EndFocusPick or
    // one of the writes, which put zoom, focus area and live view back. Kinds: 0 ends a pick without its point,
    // 1 after focusing, 2 after a release, 3 begins one for the bracketing panel with live view simply stopped.
    bool BeginFocusPick(int kind, long focusSize);
    bool PrepareFocusPick(long* throughZoom);
    void EndFocusPick(int kind, bool notify);
    bool RestorePickThroughZoom(long throughZoom);
    // Hub zoom 100 and the camera's through-image zoom 1: where a failed return to a camera-side zoom ends.
    void FallBackToUnzoomed();
    // The point as the camera's focus area; false, with nothing written, for a point outside the grid, and false when
    // the camera refused it.
    bool ApplyFocusArea(const FocusAreaRecord* area, bool notify);
    bool WriteFocusArea(const FocusAreaRecord* area);
    // Focuses at the point and ends the pick. The two releases block the calling thread for up to 10 s each.
    bool FocusAtArea(const FocusAreaRecord* area);
    // Releases the shutter with the point and ends the pick; nothing is released outside the grid or in bulb.
    bool ShootAtArea(const FocusAreaRecord* area);
    long GetPickThroughZoom() const { return m_lPickThroughZoom; }

    // ---- The focus-bracketing pick, the live view's shutdown and the session's remembered AF state ----
    // The bracketing panel's pick of a focus-bracketing position at the point: manual focus on the large grid,
    // the focus area at the point, a focus run there, the panel reads the position, and every setting changed is
    // put back. 0; -1 without a session or without a bracketing panel.
    long PickFocusBracketPosition(const FocusAreaRecord* area);
    // Waits 300 ms on the calling thread, gives the bracketing panel its picking flags back, raises 105 and
    // answers the live-view start, so that the user may pick again.
    long RestartFocusBracketPick(bool start, bool end);
    // The camera's through-image zoom; 1 when it cannot be asked.
    long ReadCameraThroughZoom();
    void SwitchToSinglePointLargeGrid(bool restartLiveView);
    void RestoreAFAfterZoom();
    // When the host closes the live view: live view stopped, the zoom and the AF settings put back, and with
    // releaseSwitchPanel the reference on the switch-and-zoom panel given back.
    void ShutdownLiveView(bool releaseSwitchPanel);
    void ResetLiveViewDisplay();
    void RefreshNavigatorMarker();
    bool IsSessionAFMode(long mode);
    bool IsSessionNumberFocusPoint(long code);
    bool IsSessionFocusArea(const FocusAreaRecord* area);
    bool IsFocusAreaChangeNeeded(const FocusAreaRecord* area);

    // ---- Picture and focus-area geometry from the model's tables ----
    // The "ImageSize" code; 0 on the common model profile; -1 when it cannot be read.
    long GetImageSizeCode();
    bool GetZoomAFAreaRange(long* rangeX, long* rangeY, long p1, long p2, long p3, long p4);
    void GetZoomAreaSize(long imageSize, long zoom, long* width, long* height);
    int GetFocusGridMaxX() const;
    int GetFocusGridMinX() const;
    int GetFocusGridMaxY() const;
    int GetFocusGridMinY() const;
    bool IsFocusPointInGrid(const FocusAreaRecord* area, bool singlePoint);
    void ClampSinglePointFocusPoint(long* x, long* y);
    void ClampZoneFocusPoint(long* x, long* y, long focusSize);
    void GetBlackBelts(long imageSize, long liveViewSize, long* frameWidth, long* frameHeight, long* left, long* right,
                       long* top, long* bottom);
    void GetLiveViewPixelSize(long imageSize, long liveViewSize, long* frameWidth, long* frameHeight);
    void GetLiveViewFrameSize(double* width, double* height);
    bool GetImageDisplayRect(float* x, float* y, float* width, float* height, float viewWidth, float viewHeight);
    double GetImageAreaRatio();
    double GetViewAngleScale();
    bool GetValidateAFArea(long aspectX, long aspectY, long numberFocusPoint, double* width, double* height);
    long SelectLiveViewImageSize(long viewWidth);
    static long GetLiveViewImageSizeForWidth(long viewWidth);
    long GetLiveViewImageSizeRequest() const { return m_lLiveViewImageSizeRequest; }
    int GetZoomPosLimitX() const { return m_nZoomPosLimitX; }
    int GetZoomPosLimitY() const { return m_nZoomPosLimitY; }

protected:
    ~KVTCtrlLiveview() override;

private:
    // The code into the UI callback, the navigator, the live-image panel and the histogram, in that order.
    void PassOn(std::uint64_t code);
    void HandleFrame();
    void HandleDisconnected();
    void HandleSettingsChanged();
    void HandleCapturedImage(std::uint64_t param);
    void HoldFrame();
    void ResetModeAndGeometry();
    void SetLiveViewSwitch(std::uint8_t& which, bool on, std::uint64_t code);
    // The two area modes differ in their flags, codes and a few steps.
    struct AreaMode {
        std::uint8_t& mode;
        std::uint8_t& requested;
        std::uint8_t& startedLiveView;
        std::uint64_t entered, left;
        bool focusArea;  // focus-area mode: the restart test; operation-area mode: the AF restore before a stop
    };
    void StartAreaMode(const AreaMode& area);
    // One "FocusArea" entry, with the AF-mode index as request parameter when wanted; true when written.
    bool WriteFocusAreaEntry(const FocusAreaRecord& area, bool withIndex, long timeoutMs);
    // The area as the focus area of every focus mode in one write, with notification.
    bool WriteFocusAreaOrdered(const FocusAreaRecord& area);
    // The zoom position and the pick's focus size written back after the through-image zoom returned.
    void WritePickZoomPosition();
    // The area as the session's remembered focus area, written with its AF settings.
    long ApplySessionFocusArea(const FocusAreaRecord& area);
    void PutFocusAreaBack(const FocusAreaRecord& saved, bool seamless);
    struct FocusPointGrid;
    bool LayFocusPointGrid(FocusAreaRecord* area, bool fixedSinglePoint, bool separateAxes, bool fixedSize, float viewY,
                           float viewX, FocusPointGrid* grid);
    void ApplyFocusSizeLimit(FocusAreaRecord* area);
    // The session's remembered focus state, read from the camera while it was never read (a focus size below 1) and
    // no AF backup of a running live view holds it.
    void ReadFocusStateOnce();
    const FocusAreaRecord& RememberedFocusArea();
    bool PrepareZoomChangeWith(int newZoom, bool singlePointAF);
    // The focus area at the zoom position with the session's focus size, written with notification; false when
    // the camera did not take it.
    bool WriteFocusAreaAtZoomPosition();
    // "NumberFocusPoint" of the value cache, refreshed; the small grid when it did not read well.
    long CachedNumberFocusPoint();
    // One derived-property or property read through the session's cached condition; false when it did not read
    // well (or without a session).
    bool ReadMap(const char* name, std::initializer_list<long> params, std::map<std::string, long>* answer);
    bool ReadLong(const char* name, long* value);
    void SetZoomVariant(int zoom, bool notify, bool notifySelf, bool lockPolling, bool restartLiveView, long function,
                        bool navigatorFirst);
    bool MoveZoomPosStep(bool xAxis, int sign, bool fromNavigator);
    void ClampZoomPosition(long imageSize);
    void StoreZoomPosition(long x, long y);
    bool NavigatorShowsCameraZoom() const;
    LiveViewFocusSettingRole* FocusSetting() const;
    LiveViewSequentialShootingRole* SequentialShooting() const;
    LiveViewOverlayRole* Overlay() const;
    LiveViewAFAreaRole* AFArea() const;
    LiveViewCameraControllerRole* CameraController() const;
    // The first focus size of that AF mode (single point or zone) from the focus-setting panel, or from the model's
    // own list while the panel has read none; 1 for other AF modes and without either.
    long FirstFocusSize(long afMode);
    long NumberFocusPointForState();
    void AspectForRequest(long* x, long* y);

    RavelCriticalSection m_csLiveView;
    std::unique_ptr<std::uint8_t[]> m_LiveViewImage;
    std::int64_t m_LiveViewImageSize = 0;
    std::unique_ptr<std::uint8_t[]> m_HoldImage;
    std::int64_t m_HoldImageSize = 0;
    KVTBase* m_pHistogramPanel = nullptr;
    KVTCtrlLiveviewNav* m_pLiveviewNavPanel = nullptr;
    KVTBase* m_pLiveImagePanel = nullptr;
    KVTCtrlLiveViewSwitchAndZoom* m_pSwitchAndZoomPanel = nullptr;
    KVTBase* m_pOverlayPanel = nullptr;
    CameraDataRef m_pCapturedImage;
    RavelCriticalSection m_csCapturedImage;
    RavelCriticalSection m_csFocusArea;
    KVTBase* m_pFocusSettingPanel = nullptr;
    KVTBase* m_pGuidelinePanel = nullptr;
    KVTBase* m_pWhiteBlackWarnPanel = nullptr;
    KVTBase* m_pSequentialShootingPanel = nullptr;
    KVTBase* m_pAFAreaPanel = nullptr;
    KVTBase* m_pCameraControllerPanel = nullptr;
    std::uint8_t m_bFocusAreaMode = 0;
    std::uint8_t m_bFocusAreaModeRequested = 0;
    std::uint8_t m_bLiveViewStartedForFocusArea = 0;
    std::uint8_t m_bStoppingLiveView = 0;
    std::uint8_t m_bOverlayMode = 0;
    std::uint8_t m_bLiveViewSwitch1 = 0;
    std::uint8_t m_bLiveViewSwitch2 = 0;
    std::uint8_t m_bLiveViewSwitch3 = 0;
    std::uint8_t m_bOperationAreaMode = 0;
    std::uint8_t m_bOperationAreaModeRequested = 0;
    std::uint8_t m_bLiveViewStartedForOperationArea = 0;
    std::int64_t m_lFocusMode = kFocusModeAFS;
    std::int64_t m_lCameraThroughZoom = 1;
    float m_fGridAreaX = 0, m_fGridAreaY = 0, m_fGridAreaWidth = 0, m_fGridAreaHeight = 0;
    std::int64_t m_lFocusFrameUnit = 0;
    std::uint8_t m_bLiveViewStopped = 0;
    std::int64_t m_lThroughImageZoom = 1;
    std::int32_t m_nFocusGridColumns = -1, m_nFocusGridRows = -1;
    double m_dImageAreaRatioX = 1.0, m_dImageAreaRatioY = 1.0;
    double m_dViewWidth = 0, m_dViewHeight = 0;
    std::int32_t m_nZoom = kZoomUnzoomed;
    double m_dAppZoom = -1.0;
    double m_dVisibleBottom = 0, m_dVisibleLeft = 0, m_dVisibleWidth = 0, m_dVisibleHeight = 0;
    double m_dNavTopRatio = 0, m_dNavLeftRatio = 0;
    std::int32_t m_nZoomPosX = 0, m_nZoomPosY = 0;
    std::int32_t m_SavedZoomPos[2] = {0, 0};
    std::int32_t m_nDefaultGridColumns = 0, m_nDefaultGridRows = 0;
    float m_fAspectX = 4.0f, m_fAspectY = 3.0f;
    std::int32_t m_nAFAreaPointX = 0, m_nAFAreaPointY = 0;
    std::int64_t m_lAFMode = kAFModeSingle;
    float m_fFocusFrameX = 0, m_fFocusFrameY = 0, m_fFocusFrameWidth = 0, m_fFocusFrameHeight = 0;
    std::int64_t m_lLiveViewImageSizeRequest = 0;
    std::int32_t m_nZoomPosLimitX = 0, m_nZoomPosLimitY = 0;
    float m_fViewAspectX = 4.0f, m_fViewAspectY = 3.0f;
    std::uint32_t m_nRotation = 0;
    std::uint32_t m_nImageRotation = 0;
    std::uint32_t m_nDisplayRotation = 0;
    std::int64_t m_tLastHistogramFrame = 0;
    std::int64_t m_tLastFrame = 0;
    std::int64_t m_lPickThroughZoom = 1, m_lPickFocusSize = 0;
    std::uint8_t m_bLiveViewRunning = 0;
    std::int32_t m_nNavMarkerX = 0, m_nNavMarkerY = 0;
};
