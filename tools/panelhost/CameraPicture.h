#pragma once
// The camera's picture as the hub knows it. For a moment after live view starts the session has not yet read the
// camera's image size again, and the hub knows no picture geometry: a command that needs it waits for it rather
// than answering from a picture it does not know.
class CKVCamera;
class KVTCtrlLiveview;

// Until the hub knows the picture's geometry (its image size and live-view frame), for at most a few seconds;
// false when it still does not.
bool WaitForCameraPicture(KVTCtrlLiveview& hub);
// A model with seamless live view: until the session has read back from the camera the through-image zoom it set,
// for at most a few seconds. The hub follows the camera's zoom on each change the session reports, and would
// take a reading from before the zoom for the camera leaving it. Nothing to wait for on other models.
void WaitForSessionToReadZoom(CKVCamera& session);
