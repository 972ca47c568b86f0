#pragma once
// The live-view navigator: the small overview picture shown while the live view is zoomed. It keeps its own copy
// of the last unzoomed frame and a marker rectangle showing which part of the picture the zoomed view displays;
// moving the marker moves the zoomed area and moving the zoomed area moves the marker. It registers with the
// live-view hub when made, withdraws when it goes, and takes every code from the hub's fan-out.
//
// The marker is in view coordinates from the view's top left corner, downwards and to the right.
#include <cstdint>
#include <memory>

#include "panels/framework/KVTController.h"
#include "session/CameraDataRef.h"

class PANELS_API KVTCtrlLiveviewNav : public KVTController {
public:
    KVTCtrlLiveviewNav();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    void Enable() override;
    void Disable() override;

    void ClearFrame();
    void SetViewSize(double width, double height);
    void SetPictureSize(double width, double height);
    // Stores the marker's position and hands it to the hub's layout; unless quiet, the hub raises 257.
    void SetMarkerPosition(bool quiet, double top, double left);
    // Values below 101 become 100.
    void SetZoomValue(int zoom);
    void UpdateMarker();
    void UpdateMarkerFromNavMarker();
    void UpdateZoomFromMarker();
    void GetPictureRect(double* width, double* height);
    void GetFitSize(double* width, double* height);
    void GetFitSizeForFocusGrid(double* width, double* height);
    // One marker step; edgeCode is the hub's IsZoomPosInsideX / Y answer (2 moved inside the range, else 1).
    void StepRight(int edgeCode);
    void StepLeft(int edgeCode);
    void StepDown(int edgeCode);
    void StepUp(int edgeCode);
    // -1 on the common model profile or when "ImageSize" did not read well.
    long GetValueCacheImageSize();
    // The common model profile and the camera-zoom display flag.
    bool IsCameraZoomDisplay();
    // The flag itself: a host whose navigator shows the camera-side zoom sets it.
    bool GetCameraZoomDisplay() const { return m_bCameraZoomDisplay != 0; }
    void SetCameraZoomDisplay(bool on) { m_bCameraZoomDisplay = on ? 1 : 0; }
    // The frame copy, read under the frame lock.
    const std::uint8_t* GetFrame() const { return m_Frame.get(); }
    long GetFrameSize() const { return static_cast<long>(m_FrameSize); }
    void EnterFrameLock() { m_csFrame.EnterCriticalSection(); }
    void LeaveFrameLock() { m_csFrame.LeaveCriticalSection(); }
    void GetMarker(double* top, double* left, double* width, double* height) const;
    void GetViewSize(double* width, double* height) const;
    void GetPictureSize(double* width, double* height) const;
    int GetZoomValue() const { return m_nZoom; }

    // The hub's state for a host's navigator view, without a navigator object; each answers as for no hub (0,
    // null, false) when none exists.
    static const std::uint8_t* HubFrame();
    static long HubFrameSize();
    static const std::uint8_t* HubHoldImage();
    static long HubHoldImageSize();
    static CameraDataRef HubCapturedImage();
    static std::uint8_t* HubCapturedImageData(long* size);
    static void HubFreeCapturedImageCopy(std::uint8_t* copy);
    static long HubCapturedImageSize();
    static std::uint64_t HubCapturedImageRotation();
    static std::uint32_t HubDisplayRotation();
    static int HubZoomPosX();
    static int HubZoomPosY();
    static int HubDefaultGridColumns();
    static int HubDefaultGridRows();
    static bool HubFocusAreaMode();
    static bool HubLiveViewRunning();
    // The bridge's live-view flag read directly.
    static bool BridgeLiveViewRunning();
    static void HubEnterFrameLock();
    static void HubLeaveFrameLock();
    static long HubZoomStepCount();
    static int HubZoomValueByIndex(long index);
    static int HubZoomSliderIndex();
    static void HubSetZoom(int zoom, bool notify);
    static bool HubImageDisplayRect(float* x, float* y, float* width, float* height, float viewWidth, float viewHeight);
    static int HubZoomPosLimitX();
    static int HubZoomPosLimitY();
    static long HubMoveZoomPosition(long x, long y);
    static bool HubImageAreaSize(double* width, double* height, bool keepOutputs, double viewWidth, double viewHeight);

protected:
    ~KVTCtrlLiveviewNav() override;

private:
    void Step(bool horizontal, int edgeCode, int sign);
    void PlaceMarker(double positionX, double positionY);

    double m_dViewWidth = 0, m_dViewHeight = 0;
    double m_dPictureWidth = 0, m_dPictureHeight = 0;
    double m_dMarkerTop = 0, m_dMarkerLeft = 0;
    double m_dMarkerWidth = 0, m_dMarkerHeight = 0;
    std::int32_t m_nZoom = 100;
    std::uint8_t m_bCameraZoomDisplay = 0;
    RavelCriticalSection m_csFrame;
    std::unique_ptr<std::uint8_t[]> m_Frame;
    std::int64_t m_FrameSize = 0;
};
