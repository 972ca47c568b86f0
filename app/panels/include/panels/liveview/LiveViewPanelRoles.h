#pragma once
// What the live-view hub asks of panels that register with it or that it reaches as process-wide panels: the
// focus-setting panel, the bracketing panel, the overlay panel, the AF-area panel and the camera-operation
// controller. Each of those panels implements its role; the hub finds the role of a registered panel by type, so
// that a panel registered without it, or none registered, answers as "no panel registered" (the defaults each
// caller documents).
#include <cstdint>
#include <string>

#include "panels/framework/PanelsExport.h"

class PANELS_API LiveViewFocusSettingRole {
public:
    // The index-th (1-based) focus size of that AF mode; the caller keeps index within GetFocusSizeCount.
    virtual long GetFocusSizeValue(long afMode, long index) = 0;
    virtual long GetFocusSizeCount(long afMode) = 0;
    // Hands the end of focus-area mode to the panel's own OnNotify.
    virtual void NotifyFocusAreaModeEnd() = 0;

protected:
    ~LiveViewFocusSettingRole() = default;
};

class PANELS_API LiveViewSequentialShootingRole {
public:
    virtual bool IsFocusPosPicking() = 0;
    virtual void SetPickingStartPos(bool on) = 0;
    virtual void SetPickingEndPos(bool on) = 0;
    // The pick's state and its end, for the hub's focus-bracketing pick; a panel without a pick of its own keeps
    // these answers.
    virtual bool IsPickingStart() { return false; }
    virtual bool IsPickingEnd() { return false; }
    // Ends the pick with the camera's current focus position as the start (1) or the end (2).
    virtual void TakeFocusPositionFromCamera(int) {}
    virtual bool IsLiveViewStartedForPicking() { return false; }
    virtual void SetLiveViewStartedForPicking(bool) {}
    virtual bool IsPriorityChangedForPicking() { return false; }
    virtual void SetPriorityChangedForPicking(bool) {}

protected:
    ~LiveViewSequentialShootingRole() = default;
};

class PANELS_API LiveViewOverlayRole {
public:
    virtual bool IsHeifFile(const std::string& path) = 0;
    // The picture of a HEIF file as a JPEG (new[] bytes, freed by the caller), or null.
    virtual std::uint8_t* ReadHeifInJpeg(const std::string& path, long* size) = 0;

protected:
    ~LiveViewOverlayRole() = default;
};

// The AF-area panel's focus-cell table and ranges, in focus-area coordinates.
struct LiveViewAFAreaRange {
    long maxX = 0, minX = 0, maxY = 0, minY = 0;
};

class PANELS_API LiveViewAFAreaRole {
public:
    // The cell of that focus point, or -1 when none holds it.
    virtual long FindFocusCell(long x, long y) = 0;
    virtual void GetAspectRatio(float* x, float* y) = 0;
    virtual bool GetFocusAreaBounds(long focusSize, long aspectX, long aspectY, LiveViewAFAreaRange* range) = 0;
    virtual bool GetAFAreaPointRange(long numberFocusPoint, long afMode, long aspectX, long aspectY, long focusSize,
                                     LiveViewAFAreaRange* range) = 0;
    virtual void ClampAFAreaPoint(long* x, long* y, long focusSize, const LiveViewAFAreaRange& range) = 0;
    // The model's focus-size scales (1.0 = 1000 per mille); outputs are left alone when the model gives none.
    virtual void GetFocusSizeSingleScale(long size, float* scale) = 0;
    virtual void GetFocusSizeZoneScale(long code, float* w, float* h) = 0;

protected:
    ~LiveViewAFAreaRole() = default;
};

class PANELS_API LiveViewCameraControllerRole {
public:
    // Whether live view ran when the last picture was taken.
    virtual bool IsLiveViewOnAtShot() = 0;

protected:
    ~LiveViewCameraControllerRole() = default;
};
