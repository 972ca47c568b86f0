#pragma once
// The names the camera-operation controller uses for the camera's release functions, its release-status bits, the
// bridge's shoot modes and the codes the controller reports. The release functions' meaning lies with the camera;
// only the values and the order in which the controller sends them are the controller's.
#include <cstdint>

#include "panels/PanelNotifyCodes.h"

// Functions of the standard release (CKVCamera::Shoot).
enum CameraReleaseCode : long {
    RELEASE_AF_OFF = 1,           // let the AF lock go
    RELEASE_AE_OFF = 2,           // let the AE lock go
    RELEASE_HALF_PRESS_OFF = 4,   // back out of a half press (a bulb opening whose second stage failed)
    RELEASE_BULB_CLOSE = 12,      // close a bulb exposure; its picture follows
    RELEASE_MF_FOCUS_END = 0x10,  // second stage of a focus run in manual focus
    RELEASE_FOCUS_END = 0x20,     // second stage of a focus run in AF
    RELEASE_THIRD_OFF = 0x40,     // let the third lock go
    RELEASE_SINGLE_SHOT = 0x104,
    RELEASE_BULB_HALF_PRESS = 0x200,  // first stage of a bulb opening
    RELEASE_BULB_OPEN = 0x500,        // second stage: the exposure opens
    RELEASE_CUSTOM_WB = 0x8000,       // measure a custom white balance
    RELEASE_AE_LOCK = 0x9000,
    RELEASE_AF_LOCK = 0x9100,  // also the first stage of a focus run on the Q-Ar2
    RELEASE_THIRD_LOCK = 0x9200,
    RELEASE_FOCUS = 0x9300,     // first stage of a focus run in AF
    RELEASE_MF_FOCUS = 0xA000,  // first stage of a focus run in manual focus (also the manual-focus AF lock)
};

// Functions of the extended release (CKVCamera::ShootEx).
enum CameraReleaseExCode : long {
    RELEASE_EX_HALF_PRESS_OFF = 1,  // back out after a failed second stage
    RELEASE_EX_CLOSE = 3,           // close an exposure or a burst
    RELEASE_EX_HALF_PRESS = 0x10000,
    RELEASE_EX_FULL_PRESS = 0x20000,  // opens a bulb exposure or a continuous burst
    RELEASE_EX_SINGLE_SHOT = 0x30003,
};

// Bits of the camera property "ReleaseStatus" the controller reads.
enum CameraReleaseStatusBit : long {
    RELEASE_STATUS_EXPOSURE_EX_OPEN = 0x100,  // an exposure opened by the extended release is open
    RELEASE_STATUS_BULB_OPEN = 0x400,         // a bulb exposure opened by the standard release is open
    RELEASE_STATUS_THIRD_LOCK = 0x2000,
    RELEASE_STATUS_AE_LOCK = 0x4000,
    RELEASE_STATUS_AF_LOCK = 0x8000,
};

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
