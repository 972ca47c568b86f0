/*
 * Joins one Camera to its two optional servers, PTP/IP and USB, and drives it from text commands
 * or method calls. start opens the servers through Impl::listen and then lets the periodic
 * shooting run; unplug and plug close and reopen only the servers, while the camera object and the
 * timer live on. command parses a line and passes it to the same public methods or straight to the
 * camera. Two locks are kept apart: mutex covers the plug state and the error text, timerMutex the
 * shooting thread and its period.
 */
#include "camsim/Simulator.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Camera.h"
#include "DropControl.h"
#include "PtpIpServer.h"
#include "UsbFaults.h"
#include "UsbLinkServer.h"
#include "camsim/Commands.h"
#include "camsim/UsbIds.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {

struct Simulator::Impl {
    // The camera is built from the stored member, since the parameter has been moved from; options
    // must therefore stay declared before camera.
    explicit Impl(Options o) : options(std::move(o)), camera(options) {}

    Options options;
    Camera camera;
    DropControl drop;
    UsbFaults usbFaults;
    // The servers are given references to camera, drop and usbFaults, so they are declared after
    // them and destroyed before them.
    std::unique_ptr<PtpIpServer> ptpip;
    std::unique_ptr<UsbLinkServer> usb;

    mutable std::mutex mutex;  // plug state and error text
    bool plugged = false;
    std::string error;

    std::mutex timerMutex;
    std::condition_variable timerWake;
    bool timerStop = false;
    bool timerStarted = false;      // between start() and stop()
    double shootEvery = 0;          // seconds between pictures; 0: none
    std::uint64_t timerPeriod = 0;  // each change of the period starts its wait anew
    std::thread timer;

    // Under timerMutex: the periodic shooting runs while started and a period is set.
    void startTimerLocked()
    {
        // Nothing to do while stopped, without a period, or when the thread already exists; a
        // running thread picks up a new period by itself.
        if (!timerStarted || timer.joinable() || shootEvery <= 0)
            return;
        timerStop = false;
        timer = std::thread([this] {
            std::unique_lock lock(timerMutex);
            while (!timerStop) {
                // A period of zero or less parks the thread until shootEvery or stop notifies it,
                // rather than ending it.
                if (shootEvery <= 0) {
                    timerWake.wait(lock);
                    continue;
                }
                // The count is compared and not the seconds, so setting the same period again also
                // restarts the wait.
                const std::uint64_t period = timerPeriod;
                const auto wait = std::chrono::duration<double>(shootEvery);
                // True means stopped or a new period, so the loop starts over; only a full wait
                // takes a picture. Changing 10 s to 2 s after 3 s gives the next picture 2 s after
                // the change, not 7.
                if (timerWake.wait_for(lock, wait, [&] { return timerStop || timerPeriod != period; }))
                    continue;
                // Unlocked for the picture, so that a change of period need not wait until the
                // camera is done.
                lock.unlock();
                camera.shoot(std::nullopt);
                lock.lock();
            }
        });
    }

    // Opens the configured servers together or not at all: when USB fails, a PTP/IP server already
    // started is stopped again. Being plugged in already counts as success. The mutex is held
    // throughout, so a plug and an unplug cannot interleave.
    bool listen(std::string* why)
    {
        std::lock_guard lock(mutex);
        if (plugged)
            return true;
        if (ptpip && !ptpip->start(why))
            return false;
        if (usb && !usb->start(why)) {
            if (ptpip)
                ptpip->stop();
            return false;
        }
        plugged = true;
        return true;
    }
    // Used for unplug, stop and a power-off from the host. It does not test plugged, so a repeated
    // call stops the servers again. The shooting timer is left running.
    void close()
    {
        std::lock_guard lock(mutex);
        if (ptpip)
            ptpip->stop();
        if (usb)
            usb->stop();
        plugged = false;
    }
};

Simulator::Simulator(Options options) : m_impl(std::make_unique<Impl>(std::move(options)))
{
    // A power-off from the host turns the camera off as unplugging it would; "plug" turns it on again.
    m_impl->camera.setPowerOffHandler([impl = m_impl.get()] { impl->close(); });
    // Read from the stored options, because the constructor's argument has been moved into them.
    const Options& o = m_impl->options;
    if (o.ptpipAddress)
        m_impl->ptpip = std::make_unique<PtpIpServer>(m_impl->camera, m_impl->drop, *o.ptpipAddress, o.model);
    if (o.usbSocket) {
        ptp::vusb::Identity id{o.usbVendorId.value_or(usbVendorId()), o.usbProductId.value_or(usbProductId(o.model)),
                               "KORVALUX", o.model, o.serial};
        m_impl->usb = std::make_unique<UsbLinkServer>(m_impl->camera, m_impl->drop, m_impl->usbFaults, *o.usbSocket,
                                                      id);
    }
}

Simulator::~Simulator()
{
    m_impl->camera.shutdown();  // no timed camera work (a power-off among it) runs into the teardown
    stop();
}

// When the servers cannot be opened the reason is kept for error() and the periodic shooting does
// not start.
bool Simulator::start()
{
    std::string why;
    if (!m_impl->listen(&why)) {
        std::lock_guard lock(m_impl->mutex);
        m_impl->error = why;
        return false;
    }
    std::lock_guard lock(m_impl->timerMutex);
    // The command line's period holds until a command changes it.
    if (m_impl->timerPeriod == 0)
        m_impl->shootEvery = m_impl->options.shootEverySeconds;
    m_impl->timerStarted = true;
    m_impl->startTimerLocked();
    return true;
}

// The thread is moved out under the lock and joined without it, since the loop needs timerMutex to
// leave. A picture being taken is finished first, and only then do the servers close. The emptied
// timer member lets a later start create a new thread.
void Simulator::stop()
{
    std::thread timer;
    {
        std::lock_guard lock(m_impl->timerMutex);
        m_impl->timerStarted = false;
        m_impl->timerStop = true;
        timer = std::move(m_impl->timer);
    }
    m_impl->timerWake.notify_all();
    if (timer.joinable())
        timer.join();
    m_impl->close();
}

// The text stays from the last failed start or plug; a later success does not clear it.
std::string Simulator::error() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->error;
}

void Simulator::setEventSink(std::function<void(const std::string&)> sink)
{
    m_impl->camera.setEventSink(std::move(sink));
}

// Answers one line with one text: "ok", the value asked for, an empty text for Kind::None, or
// "error: " and a reason. The reason in why comes from the parser or from the call that failed.
std::string Simulator::command(const std::string& line)
{
    std::string why;
    auto c = parseCommand(line, &why);
    if (!c)
        return "error: " + why;
    switch (c->kind) {
    case Command::Kind::None: return "";
    // An empty list of handles means that no picture was made, which is reported as a full buffer.
    case Command::Kind::Shoot: return shoot(c->imageKind).empty() ? "error: buffer full" : "ok";
    case Command::Kind::LiveView: return std::to_string(liveView());
    case Command::Kind::AfResult: setAfOutcome(c->afOutcome); return "ok";
    case Command::Kind::WbResult: setWhiteBalanceOutcome(c->number); return "ok";
    case Command::Kind::FirmwareResult: setFirmwareUpdateFails(c->fails); return "ok";
    case Command::Kind::BufferFrames: setBufferFrames(c->number); return "ok";
    case Command::Kind::Unplug: unplug(); return "ok";
    case Command::Kind::Plug:
        if (!m_impl->listen(&why))
            return "error: " + why;
        return "ok";
    case Command::Kind::Set:
        if (!m_impl->camera.setPropertyText(c->property, c->value, &why, c->index))
            return "error: " + why;
        return "ok";
    case Command::Kind::Get: {
        auto v = m_impl->camera.property(c->property, c->index);
        if (!v)
            return "error: unknown property";
        return PropertyStore::formatValue(*v);
    }
    case Command::Kind::Fail: failNext(c->operation, c->response, c->count); return "ok";
    case Command::Kind::DropAfter: dropAfter(c->bytes); return "ok";
    case Command::Kind::ShortData: shortenNextData(c->bytes); return "ok";
    // For this command the bytes field carries the milliseconds.
    case Command::Kind::Stall: stallNext(c->operation, static_cast<unsigned>(c->bytes)); return "ok";
    case Command::Kind::UsbStall: stallUsbData(c->bytes); return "ok";
    case Command::Kind::UsbTimeout: pauseUsbData(c->bytes, c->milliseconds); return "ok";
    case Command::Kind::ShootEvery: shootEvery(c->seconds); return "ok";
    case Command::Kind::MakerNote:
    case Command::Kind::ObjectExtension:
    case Command::Kind::ImageBytes: {
        // The three commands share one structure, so the current one is fetched, one field changed
        // and the whole set back; the other fields keep their values.
        PictureVariations v = m_impl->camera.pictureVariations();
        if (c->kind == Command::Kind::MakerNote)
            v.makerNote = c->enabled;
        else if (c->kind == Command::Kind::ObjectExtension)
            v.objectExtension = c->value;
        else
            v.imageBytes = c->bytes;
        m_impl->camera.setPictureVariations(v);
        return "ok";
    }
    case Command::Kind::OriginByte: setObjectOrigin(static_cast<std::uint8_t>(c->number)); return "ok";
    case Command::Kind::History: return History::format(history());
    case Command::Kind::HistoryClear: clearHistory(); return "ok";
    case Command::Kind::FailWrite: failPropertyWrite(c->property, c->response, c->count); return "ok";
    case Command::Kind::FailRead: failPropertyRead(c->property, c->response, c->count); return "ok";
    case Command::Kind::LiveViewFps: setLiveViewFps(c->seconds); return "ok";
    case Command::Kind::LiveViewBytes: setLiveViewBytes(c->bytes); return "ok";
    case Command::Kind::LiveViewStats: {
        const LiveViewCounts counts = liveViewCounts();
        return std::to_string(counts.made) + " " + std::to_string(counts.served);
    }
    case Command::Kind::SubjectFocus:
        if (!m_impl->camera.setSubjectFocus(c->position, &why))
            return "error: " + why;
        return "ok";
    case Command::Kind::Lens:
        if (!m_impl->camera.setLens(c->value, &why))
            return "error: " + why;
        return "ok";
    case Command::Kind::BulbEnd: return endExposure() ? "ok" : "error: no exposure open";
    case Command::Kind::Quit: return "ok";
    }
    return "error: unknown command";
}

std::vector<std::uint32_t> Simulator::shoot(std::optional<ImageKind> kind) { return m_impl->camera.shoot(kind); }
bool Simulator::endExposure() { return m_impl->camera.endExposure(); }
std::uint32_t Simulator::liveView() { return m_impl->camera.liveView(); }
void Simulator::setLiveViewFps(double fps) { m_impl->camera.setLiveViewFps(fps); }
void Simulator::setLiveViewBytes(std::uint64_t bytes) { m_impl->camera.setLiveViewBytes(bytes); }
LiveViewCounts Simulator::liveViewCounts() const { return m_impl->camera.liveViewCounts(); }
void Simulator::setAfOutcome(AfOutcome outcome) { m_impl->camera.setAfOutcome(outcome); }
void Simulator::setWhiteBalanceOutcome(std::uint16_t status) { m_impl->camera.setWhiteBalanceOutcome(status); }
void Simulator::setFirmwareUpdateFails(bool fails) { m_impl->camera.setFirmwareUpdateFails(fails); }
void Simulator::setBufferFrames(std::uint16_t frames) { m_impl->camera.setBufferFrames(frames); }
void Simulator::unplug() { m_impl->close(); }
// Returns nothing; a failure shows in error() and in plugged() staying false.
void Simulator::plug()
{
    std::string why;
    if (!m_impl->listen(&why)) {
        std::lock_guard lock(m_impl->mutex);
        m_impl->error = why;
    }
}

// Goes as decimal text through setPropertyText, the call behind the set command, and drops the
// reason of a refusal.
bool Simulator::setProperty(std::uint16_t code, std::int64_t value)
{
    std::string why;
    return m_impl->camera.setPropertyText(code, std::to_string(value), &why);
}
bool Simulator::setStringProperty(std::uint16_t code, const std::string& value)
{
    std::string why;
    return m_impl->camera.setPropertyValue(code, value, &why);
}
// Integers only: texts and arrays give nullopt, just as an unknown code does. An unsigned value
// above the signed range comes out negative, so 0xFFFFFFFFFFFFFFFF reads as -1.
std::optional<std::int64_t> Simulator::property(std::uint16_t code) const
{
    auto v = m_impl->camera.property(code);
    if (!v)
        return std::nullopt;
    if (auto* s = std::get_if<std::int64_t>(&*v))
        return *s;
    if (auto* u = std::get_if<std::uint64_t>(&*v))
        return static_cast<std::int64_t>(*u);
    return std::nullopt;
}
bool Simulator::setPropertyText(std::uint16_t code, const std::string& text, std::uint32_t index)
{
    std::string why;
    return m_impl->camera.setPropertyText(code, text, &why, index);
}
// Formats the value whatever its kind, in the same form as the get command.
std::optional<std::string> Simulator::propertyText(std::uint16_t code, std::uint32_t index) const
{
    auto v = m_impl->camera.property(code, index);
    if (!v)
        return std::nullopt;
    return PropertyStore::formatValue(*v);
}
std::optional<std::string> Simulator::stringProperty(std::uint16_t code) const
{
    auto v = m_impl->camera.property(code);
    if (!v)
        return std::nullopt;
    if (auto* s = std::get_if<std::string>(&*v))
        return *s;
    return std::nullopt;
}
void Simulator::failNext(std::uint16_t operation, std::uint16_t response, int count)
{
    m_impl->camera.failNext(operation, response, count);
}
// One DropControl is shared by both servers. In the PTP/IP server the next data phase, in either
// direction, takes the limit.
void Simulator::dropAfter(std::uint64_t bytes) { m_impl->drop.arm(bytes); }
void Simulator::shortenNextData(std::uint64_t bytes) { m_impl->camera.shortenNextData(bytes); }
void Simulator::stallNext(std::uint16_t operation, unsigned milliseconds)
{
    m_impl->camera.stallNext(operation, milliseconds);
}

bool Simulator::stallWaiting(std::uint16_t operation) const { return m_impl->camera.stallWaiting(operation); }
void Simulator::stallUsbData(std::uint64_t afterBytes)
{
    m_impl->usbFaults.arm({ptp::vusb::Fault::Stall, afterBytes, 0});
}
void Simulator::pauseUsbData(std::uint64_t afterBytes, unsigned milliseconds)
{
    m_impl->usbFaults.arm({ptp::vusb::Fault::Pause, afterBytes, milliseconds});
}
bool Simulator::usbFaultArmed() const { return m_impl->usbFaults.armed(); }
// Raising the count makes a running wait start over with the new period, and also keeps a later
// start from going back to the command line's period. Zero or less stops the pictures and leaves
// an existing thread parked.
void Simulator::shootEvery(double seconds)
{
    {
        std::lock_guard lock(m_impl->timerMutex);
        m_impl->shootEvery = seconds;
        ++m_impl->timerPeriod;
        m_impl->startTimerLocked();
    }
    m_impl->timerWake.notify_all();
}
void Simulator::setMakerFlag(std::uint16_t value) { m_impl->camera.setMakerFlag(value); }
void Simulator::setObjectOrigin(std::uint8_t highByte) { m_impl->camera.setOriginByte(highByte); }
// Fetches the current variations, changes one field and sets them back, so the others keep their
// values; setObjectExtension, setImageBytes and setSaveShots work the same way.
void Simulator::setMakerNote(bool present)
{
    PictureVariations v = m_impl->camera.pictureVariations();
    v.makerNote = present;
    m_impl->camera.setPictureVariations(v);
}
void Simulator::setObjectExtension(const std::string& extension)
{
    PictureVariations v = m_impl->camera.pictureVariations();
    v.objectExtension = extension;
    m_impl->camera.setPictureVariations(v);
}
void Simulator::setImageBytes(std::uint64_t bytes)
{
    PictureVariations v = m_impl->camera.pictureVariations();
    v.imageBytes = bytes;
    m_impl->camera.setPictureVariations(v);
}
void Simulator::setSaveShots(const std::string& folder)
{
    PictureVariations v = m_impl->camera.pictureVariations();
    v.saveShotsFolder = folder;
    m_impl->camera.setPictureVariations(v);
}
void Simulator::failPropertyRead(std::uint16_t code, std::uint16_t response, int count)
{
    m_impl->camera.failPropertyRead(code, response, count);
}
bool Simulator::setPropertyValues(std::uint16_t code, const std::vector<std::int64_t>& values)
{
    return m_impl->camera.setEnumeration(code, values);
}
void Simulator::failPropertyWrite(std::uint16_t code, std::uint16_t response, int count, int after)
{
    m_impl->camera.failPropertyWrite(code, response, count, after);
}
std::vector<HistoryEntry> Simulator::history() const { return m_impl->camera.history(); }
void Simulator::clearHistory() { m_impl->camera.clearHistory(); }
std::vector<std::uint32_t> Simulator::releases() const { return m_impl->camera.releases(); }
void Simulator::setWritingPictures(bool writing) { m_impl->camera.setWritingPictures(writing); }
void Simulator::setAnnounceFinishedPictures(bool announce) { m_impl->camera.setAnnounceFinishedPictures(announce); }

std::vector<std::uint32_t> Simulator::objectHandles() const { return m_impl->camera.objectHandles(); }
// The settings handle is answered from settingsBlob before the object lookup; any other handle
// gives nullopt unless the camera has the object.
std::optional<std::vector<std::uint8_t>> Simulator::objectData(std::uint32_t handle) const
{
    if (handle == kSettingsHandle)
        return m_impl->camera.settingsBlob();
    auto o = m_impl->camera.object(handle);
    if (!o)
        return std::nullopt;
    return o->image->bytes();
}
// Asks the image for its size without fetching its bytes, which matters for pictures set very
// large.
std::optional<std::uint64_t> Simulator::objectSize(std::uint32_t handle) const
{
    if (handle == kSettingsHandle)
        return m_impl->camera.settingsBlob().size();
    auto o = m_impl->camera.object(handle);
    if (!o)
        return std::nullopt;
    return o->image->size();
}
// The settings handle has no case of its own here and goes through the object lookup like any
// other.
std::optional<std::vector<std::uint8_t>> Simulator::thumbData(std::uint32_t handle) const
{
    auto o = m_impl->camera.object(handle);
    if (!o)
        return std::nullopt;
    return o->image->thumbnail();
}
std::optional<std::string> Simulator::objectName(std::uint32_t handle) const
{
    auto o = m_impl->camera.object(handle);
    if (!o)
        return std::nullopt;
    return o->name;
}
bool Simulator::sessionOpen() const { return m_impl->camera.sessionOpen(); }
bool Simulator::plugged() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->plugged;
}

}  // namespace camsim
