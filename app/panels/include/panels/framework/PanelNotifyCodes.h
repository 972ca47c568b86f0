#pragma once
// The codes that travel into panels (KVTBase::OnNotify) and out of them (the user-interface callback).
//
// Three ranges: 0 to 255 are the camera session's codes (notify/NotifyCodes.h and ravel/RavelTypes.h), passed
// through unchanged; 256 up to 0x7FFFFFFF are panel events raised by the panels, delivered by event mask; codes
// with bit 31 set are the framework's requests into OnNotify and its reports out of the callback, also delivered by
// event mask.
#include <cstdint>

#include "notify/NotifyCodes.h"

enum PanelNotifyCode : std::uint64_t {
    // Where the panel events begin, and the framework's bit: no codes of their own.
    PANEL_NOTIFY_FIRST_EVENT = 256,
    PANEL_NOTIFY_FRAMEWORK_BIT = 0x80000000,
    // Into the camera-operation controller: refresh (also its report after refreshing); pass to the user
    // interface unchanged. Both on the main thread, with the parameter 0. Nothing raises the refresh request: the
    // report follows the controller's Refresh, which other panels call. The live-view hub raises the pass-on through
    // the camera session when a live-view stop ends operation-area mode.
    PANEL_REQUEST_REFRESH = 0x80000004,
    PANEL_REQUEST_PASS_ON = 0x80000005,
    // Reports of the camera-operation controller (CameraControllerCodes.h).
    PANEL_REPORT_CONTROLLER_FIRST = 0x80000006,
    PANEL_REPORT_CONTROLLER_LAST = 0x8000000B,
    // The camera-busy and camera-available codes with bit 31 set: as a request the panel disables or enables
    // itself, as a report it tells that it did. Reported by the panels' Enable and Disable on the main thread, with
    // the parameter 0; as a request only the bracketing panel raises the enable, through the camera session, after
    // a focus position was set.
    PANEL_DISABLE = 0x80000000 | NOTIFY_CONTROLS_DISABLE,
    PANEL_ENABLE = 0x80000000 | NOTIFY_CONTROLS_ENABLE,
};

// A code of the camera session's range: no bit above the low 8 of its low 32 bits.
constexpr bool IsSessionNotifyCode(std::uint64_t code) { return (static_cast<std::uint32_t>(code) & 0xFFFFFF00u) == 0; }

constexpr bool IsFrameworkNotifyCode(std::uint64_t code) { return (code & PANEL_NOTIFY_FRAMEWORK_BIT) != 0; }
