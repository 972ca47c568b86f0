#pragma once
// The names the camera-operation controller uses for the bridge's shoot modes and the codes the controller reports.
// The release functions and release-status bits it sends and reads are named below the panels, in
// props/PropValueCodes.h, where the camera session uses them too.
#include <cstdint>

#include "panels/framework/PanelNotifyCodes.h"
#include "props/PropValueCodes.h"

// The shoot mode the controller keeps in the bridge (IRavel::SetShootMode).
enum CameraShootMode : std::int32_t {
    SHOOT_MODE_NONE = 0,
    SHOOT_MODE_SINGLE = 1,
    SHOOT_MODE_SEQUENCE = 2,  // a shooting panel's sequence runs
    SHOOT_MODE_BULB = 3,      // a bulb exposure opened with the standard release is open
    SHOOT_MODE_BULB_EX = 4,   // an exposure or a burst opened with the extended release is open
};

// Codes the controller raises or reports, all on the main thread with the parameter 0: it reports each to its
// user-interface callback.
enum CameraControllerCode : std::uint64_t {
    // Camera-session codes nothing in the system sends: not raised. The controller passes them on as it receives
    // them.
    NOTIFY_UNSENT_109 = 109,
    NOTIFY_UNSENT_118 = 118,
    // The shooting panel changed, or a focus lock was toggled: the controller into its own OnNotify.
    CAMERA_EVENT_SHOOTING_STATE = 16385,
    // The limiter reports: the state and positions as the controller follows the limiter (the state also at a
    // disconnection); the operations around a limiter-position write (SetFocusLimiterPos), which nothing calls: not
    // raised.
    CAMERA_REPORT_LIMITER_STATE = 0x80000006,     // the limiter state flags changed, or the camera went
    CAMERA_REPORT_LIMITER_POSITION = 0x80000007,  // the limiter positions may have moved
    CAMERA_REPORT_LIMITER_OPERATION_1 = 0x80000008,
    CAMERA_REPORT_LIMITER_OPERATION_2 = 0x80000009,
    CAMERA_REPORT_LIMITER_OPERATION_END = 0x8000000A,
    // At the end of a lens-zoom drive, after the controller read the position, and when the cached position
    // changes while a host operates the zoom.
    CAMERA_REPORT_LENS_ZOOM = 0x8000000B,  // the lens zoom position changed, or a lens-zoom operation ended
};
