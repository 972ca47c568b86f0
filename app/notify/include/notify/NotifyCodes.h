#pragma once
// The application's own notification codes, numbered in the same space as the bridge's NOTIFY_ codes
// (ravel/RavelTypes.h), which this header brings along: the camera session raises them to its listeners, the tether
// service asks the session to raise some, and the windows and panels read them.
#include "ravel/RavelTypes.h"

enum : long {
    NOTIFY_CAMERA_SETTINGS_CHANGED = 101,
    NOTIFY_IMAGE_CAPTURED = 102,
    NOTIFY_CONTROLS_DISABLE = 105,
    NOTIFY_CONTROLS_ENABLE = 106,
    NOTIFY_RELEASE_ISSUED = 108,
    NOTIFY_SAVE_FAILED = 110,
    NOTIFY_FOCUS_DRIVE_BEGIN = 115,
    NOTIFY_FOCUS_DRIVE_END = 116,
    NOTIFY_SHUTDOWN = 117,
    NOTIFY_LIVEVIEW_RUNNING = 120,
    NOTIFY_LENS_ZOOM_BEGIN = 121,
    NOTIFY_LENS_ZOOM_END = 122,
    NOTIFY_SAVE_BEGIN = 124,
    NOTIFY_SAVE_END = 125,
    NOTIFY_SAVE_FOLDER_REQUEST_WITHDRAWN = 126,  // the request 110 needs no answer any more
    NOTIFY_PICTURES_RECOVERED = 127,             // pictures were kept in the recovery folder at a stop
    // The preferences window's network controls off and on again; nothing in the application raises them.
    NOTIFY_PREFERENCE_WIFI_DISABLE = 200,
    NOTIFY_PREFERENCE_WIFI_ENABLE = 201,
};
