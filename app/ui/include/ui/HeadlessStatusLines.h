#pragma once
// Without a display nobody sees the windows: what they would show a person goes to standard error instead, one
// line each, as alerts do. A camera connected ("camera connected: KORVALUX Q-M3", as the status item's tool tip
// names it) and lost ("camera lost: ..."), each saved picture ("saved: PATH", the picture the status window shows
// as its last capture) and the balloons ("Pictures not transferred: ...", "Pictures kept: ...").
#include <mutex>
#include <string>

#include "sdk/RSDKCameraAPI.h"

namespace host {
class Bundle;
}
class StatusMenuCamera;

class HeadlessStatusLines {
public:
    // Listens to the camera session through the windows' view of it, and tells of a camera already connected.
    HeadlessStatusLines(host::Bundle& bundle, StatusMenuCamera* camera);
    // The view must be detached first (or the listener otherwise known not to be running).
    ~HeadlessStatusLines();
    HeadlessStatusLines(const HeadlessStatusLines&) = delete;
    HeadlessStatusLines& operator=(const HeadlessStatusLines&) = delete;

    static long HeadlessStatusCallback(RSDK_HANDLE camera, long code, void* context);

private:
    void cameraConnect();
    void cameraDisconnect();

    host::Bundle& m_bundle;
    StatusMenuCamera* m_camera;
    std::mutex m_lock;
    std::string m_connected;  // the camera last told of as connected; empty while none is
};
