#pragma once
// The codes of the live view: the events the live-view hub raises, hands to its registered panels and passes on
// to its user-interface callback, with who raises each.
//
// Every one is raised on the main thread, where the panels run, and travels with the parameter 0. A code raised into
// the hub goes to the registered panels that take it and to its callback; one handed to a panel reaches only that
// panel.
#include <cstdint>

enum LiveViewNotifyCode : std::uint64_t {
    // Handed to the navigator (and the switch-and-zoom panel) by the zoom operations: the hub's zoom and
    // zoomed-area changes, and the navigator's marker moves (257, into the hub). 260 only by the hub's SetNavMarker,
    // which nothing calls: not raised.
    LV_NOTIFY_ZOOM_POSITION_CHANGED = 257,  // zoom position or zoomed area changed
    LV_NOTIFY_ZOOM_CHANGED = 258,           // zoom value changed
    LV_NOTIFY_ROTATION_CHANGED = 259,       // display rotation changed (navigator only)
    LV_NOTIFY_NAV_MARKER_MOVED = 260,       // navigator marker moved (navigator only)
    LV_NOTIFY_ZOOM_FROM_CAMERA = 261,       // zoom taken over from the camera
    // The overlay panel's changes, raised through the hub's posting operations (the overlay panel also hands some
    // to itself).
    LV_NOTIFY_OVERLAY_IMAGE_PATH = 513,
    LV_NOTIFY_OVERLAY_ALPHA = 514,
    LV_NOTIFY_OVERLAY_MOVE = 515,  // both offsets at once: to the overlay panel only
    LV_NOTIFY_OVERLAY_OFF = 516,
    LV_NOTIFY_OVERLAY_ON = 517,
    LV_NOTIFY_OVERLAY_SCALE = 518,
    LV_NOTIFY_OVERLAY_MOVE_VERTICAL = 519,
    LV_NOTIFY_OVERLAY_MOVE_HORIZONTAL = 520,
    LV_NOTIFY_OVERLAY_ROTATE = 521,
    LV_NOTIFY_OVERLAY_MODE_ON = 522,
    LV_NOTIFY_OVERLAY_MODE_OFF = 523,
    // Focus-area mode and the focus area: 1026 and 1027 the hub as its focus-area mode begins and ends (a live-view
    // stop also hands 1027 to the focus-setting panel); 1029 the hub's AF mode, set by the focus-setting panel; 1030
    // and 1031 around a focus-area write, by the AF-area panel (to itself and the focus-setting panel) or by the
    // focus-setting panel (to itself and the hub).
    LV_NOTIFY_FOCUS_AREA_MODE_ENTERED = 1026,
    LV_NOTIFY_FOCUS_AREA_MODE_LEFT = 1027,
    LV_NOTIFY_AF_MODE_CHANGED = 1029,
    LV_NOTIFY_FOCUS_AREA_CHANGING = 1030,
    LV_NOTIFY_FOCUS_AREA_CHANGED = 1031,
    // Guide lines and the picture aspect: the guide-line panel through the hub; 2051 the hub's SetAspect, which only
    // the panel host calls.
    LV_NOTIFY_GUIDELINE_ON = 2049,
    LV_NOTIFY_GUIDELINE_OFF = 2050,
    LV_NOTIFY_ASPECT_CHANGED = 2051,
    LV_NOTIFY_GUIDELINE_COLOR = 2052,
    // The white/black clipping warning: its panel through the hub, which also hands them to a shown histogram.
    LV_NOTIFY_WHITE_BLACK_WARN_ON = 4097,
    LV_NOTIFY_WHITE_BLACK_WARN_OFF = 4098,
    // Live view itself: 8193 and 8194 the hub as it starts and stops live view (8194 also at the end of a focus
    // pick), and into the hub the title and shooting-settings panels when a priority switch brought live view back
    // or lost it; 8195 the hub's rotation, and a frame that clears the captured image's orientation; 8197 to 8202
    // the hub's switches, set by the switch-and-zoom panel, which also hands them to itself.
    LV_NOTIFY_LIVEVIEW_STARTED = 8193,
    LV_NOTIFY_LIVEVIEW_STOPPED = 8194,
    LV_NOTIFY_DISPLAY_ROTATION = 8195,  // display rotation or image orientation changed
    LV_NOTIFY_SWITCH1_ON = 8197,
    LV_NOTIFY_SWITCH1_OFF = 8198,
    LV_NOTIFY_SWITCH2_ON = 8199,
    LV_NOTIFY_SWITCH2_OFF = 8200,
    LV_NOTIFY_SWITCH3_ON = 8201,
    LV_NOTIFY_SWITCH3_OFF = 8202,
    // The switch-and-zoom panel's two requests, raised through the camera session to every listener by RequestA and
    // RequestB, which nothing calls: not raised.
    LV_NOTIFY_REQUEST_A = 8206,
    LV_NOTIFY_REQUEST_B = 8208,
    // Focus-position picking of the bracketing panel, into the hub as a pick begins and ends; the switch-and-zoom
    // panel's live-view stop also ends a pick.
    LV_NOTIFY_FOCUS_PICK_STARTED = 16386,
    LV_NOTIFY_FOCUS_PICK_ENDED = 16387,
    // A host's own code, which the histogram always takes: not raised.
    LV_NOTIFY_HOST_CODE = 32769,
    // Operation-area mode: the hub as it begins and ends (a live-view stop also ends it).
    LV_NOTIFY_OPERATION_AREA_MODE_ENTERED = 0x10001,
    LV_NOTIFY_OPERATION_AREA_MODE_LEFT = 0x10002,
};
