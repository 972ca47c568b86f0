#pragma once
// The application's own notification codes, numbered in the same space as the bridge's NOTIFY_ codes
// (ravel/RavelTypes.h), which this header brings along: the camera session raises them to its listeners, the tether
// service asks the session to raise some, and the windows and panels read them.
//
// A raise calls the session's listeners at once, on the raising thread, and answers what the last listener that
// answered returned; no parameter travels with the code. The panel host carries the codes to the main thread and
// hands them to its panels with the parameter 0, and 102 with the announced image. "The saving thread" below is the
// tether service's image-reading thread, or the thread that shoots when the session fetches the shot right after
// its release.
#include "ravel/RavelTypes.h"

enum : long {
    // The tether service when its follow of the camera finds the settings changed or unreadable, or movie mode
    // begun (its camera-event thread, or the thread that asks the session for a check: the controller's, the main
    // thread); the set-up and title panels after their writes (main thread). Panels also hand it to themselves and to
    // the live-view hub to refresh, on the main thread.
    NOTIFY_CAMERA_SETTINGS_CHANGED = 101,
    // The tether service on the saving thread: a new picture's preview, then the saved picture (or the JPEG a RAW or
    // HEIF one embeds). The session holds it (m_pAnnouncedImage) while the listeners run.
    NOTIFY_IMAGE_CAPTURED = 102,
    // The camera busy, and free again (the session also sets the bridge's can-shoot flag): panels around their camera
    // operations (main thread), the session around a property write asked to tell (the writer's thread), the tether
    // service's follow when movie mode begins and ends (on the threads of 101).
    NOTIFY_CONTROLS_DISABLE = 105,
    NOTIFY_CONTROLS_ENABLE = 106,
    // The session's release (CKVCamera::Shoot, ShootEx) after each still release it sent, on the thread that shoots.
    NOTIFY_RELEASE_ISSUED = 108,
    // The saver's folder request, on a thread of its own, when a picture cannot be saved: the raise returns once the
    // user has answered.
    NOTIFY_SAVE_FAILED = 110,
    // Around a focus drive on a body with a focus limiter: the session's releases that drive the focus
    // (CKVCamera::Shoot, ShootEx) and its focus-position writes, on the caller's thread.
    NOTIFY_FOCUS_DRIVE_BEGIN = 115,
    NOTIFY_FOCUS_DRIVE_END = 116,
    // Not raised; the session would mark the bridge as shutting down on it.
    NOTIFY_SHUTDOWN = 117,
    // The session's question whether live view shows (CKVCamera::IsLiveViewRunning(1)), which nothing calls: not
    // raised. The live-view hub holds its frame on it.
    NOTIFY_LIVEVIEW_RUNNING = 120,
    // Around a lens-zoom drive and a lens-zoom position write, by the session on the caller's thread (the controller
    // on the main thread, its lens-zoom drive loop on the drive thread).
    NOTIFY_LENS_ZOOM_BEGIN = 121,
    NOTIFY_LENS_ZOOM_END = 122,
    // A picture's save begins, and it is saved, on the saving thread.
    NOTIFY_SAVE_BEGIN = 124,
    NOTIFY_SAVE_END = 125,
    // The request 110 needs no answer any more: on the saving thread once a retry saved, or on the thread that
    // shuts the service down.
    NOTIFY_SAVE_FOLDER_REQUEST_WITHDRAWN = 126,
    // Pictures were kept in the recovery folder: once per run on the saving thread at a stop, and once on the
    // camera-event thread when the start kept part of a picture an earlier run had not finished saving.
    NOTIFY_PICTURES_RECOVERED = 127,
    // The preferences window's network controls off and on again: not raised.
    NOTIFY_PREFERENCE_WIFI_DISABLE = 200,
    NOTIFY_PREFERENCE_WIFI_ENABLE = 201,
};
