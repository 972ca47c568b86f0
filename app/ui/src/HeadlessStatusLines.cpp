/*
 * Writes camera events to the log as lines of text: connection and loss, saved pictures, and the
 * skipped and recovered messages. The constructor registers a listener and then reports a camera
 * that is already there. Both routes meet in cameraConnect(), where the remembered name under
 * m_lock prevents a second report.
 */
#include "ui/HeadlessStatusLines.h"

#include "host/Log.h"
#include "host/ui/Localized.h"
#include "notify/NotifyCodes.h"
#include "platform/TextFields.h"
#include "ui/StatusMenuController.h"

namespace {

// The texts come from the same balloon keys and BalloonText() helper, with the argument put in
// there; an empty one is passed when there is nothing to insert.
void logBalloon(host::Bundle& bundle, const BalloonKeys& balloon, const std::string& argument)
{
    const QString title = host::ui::localizedText(bundle, balloon.title);
    const QString text = BalloonText(bundle, balloon, QString::fromStdString(argument));
    host::log("%s: %s", qPrintable(title), qPrintable(text));
}

}  // namespace

HeadlessStatusLines::HeadlessStatusLines(host::Bundle& bundle, StatusMenuCamera* camera)
    : m_bundle(bundle), m_camera(camera)
{
    if (!m_camera)
        return;
    // The listener goes in before the first check, so a camera connecting in between is not
    // missed; if both see it, the second report is dropped.
    m_camera->AddNotifyListener(this, &HeadlessStatusLines::HeadlessStatusCallback, this);
    cameraConnect();
}

HeadlessStatusLines::~HeadlessStatusLines()
{
    if (m_camera)
        m_camera->RemoveNotifyListener(this);
}

// The listener is registered only with a camera present, so m_camera needs no null check here.
long HeadlessStatusLines::HeadlessStatusCallback(RSDK_HANDLE, long code, void* context)
{
    auto* lines = static_cast<HeadlessStatusLines*>(context);
    switch (code) {
    case NOTIFY_CONNECTED: lines->cameraConnect(); break;
    case NOTIFY_DISCONNECTED: lines->cameraDisconnect(); break;
    case NOTIFY_IMAGE_CAPTURED: {
        // An image announced without a saved path produces no line.
        const std::string path = lines->m_camera->AnnouncedSavedPath();
        if (!path.empty())
            host::log("saved: %s", path.c_str());
        break;
    }
    case NOTIFY_IMAGES_SKIPPED: logBalloon(lines->m_bundle, kSkippedBalloon, {}); break;
    case NOTIFY_PICTURES_RECOVERED:
        logBalloon(lines->m_bundle, kRecoveredBalloon, lines->m_camera->RecoveryFolder());
        break;
    default: break;
    }
    return 0;
}

// If the device information cannot be read, nothing is logged and the remembered name stays.
void HeadlessStatusLines::cameraConnect()
{
    RSDK_DeviceInformation device{};
    if (m_camera->GetDeviceInfo(&device) != 0)
        return;
    const std::string name = platform::fieldText(device.strManufacturer) + " " +
                             platform::fieldText(device.strModelName);
    // The comparison and the assignment share one lock, so two threads reporting the same camera
    // cannot both log it.
    std::lock_guard<std::mutex> hold(m_lock);
    // The connection of a camera already told of (it was there before the listener) is not told twice.
    if (m_connected == name)
        return;
    m_connected = name;
    host::log("camera connected: %s", name.c_str());
}

// An empty name means no camera is known, so a loss without a reported connection is silent. A
// reported name always holds at least the joining space and is never empty. Clearing it lets the
// same camera be reported again when it returns.
void HeadlessStatusLines::cameraDisconnect()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_connected.empty())
        return;
    host::log("camera lost: %s", m_connected.c_str());
    m_connected.clear();
}
