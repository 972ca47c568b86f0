/*
 * Runs a simulated PTP camera: checks and answers each host operation, takes pictures into a
 * tether buffer, and keeps the counter and release-status properties in step with it. Connection
 * threads enter through execute(), the camera's own actions through shoot() and liveView(). Both
 * work on the state under m_mutex and collect lines and events in an Outbox, which deliver() hands
 * out under m_sinkMutex after m_mutex is released. Picture generation for shoot() and liveView()
 * happens between two locked steps. Methods that change the stored objects end with
 * objectsChanged(), so that the host's view follows.
 */
#include "Camera.h"

#include <cctype>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "LiveViewModels.h"
#include "PropertyGroups.h"
#include "SavedShots.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

// The order given here is the order in which storeShot() stores and announces the objects, so a
// RAW+JPEG shot gives its RAW first.
std::vector<ImageFormat> formatsOf(ImageKind kind)
{
    switch (kind) {
    case ImageKind::Raw: return {ImageFormat::Raw};
    case ImageKind::Heif: return {ImageFormat::Heif};
    case ImageKind::RawJpeg: return {ImageFormat::Raw, ImageFormat::Jpeg};
    case ImageKind::RawHeif: return {ImageFormat::Raw, ImageFormat::Heif};
    // Leaves the switch for the final return, so a value outside the enumeration also gives one
    // JPEG and the list is never empty.
    case ImageKind::Jpeg: break;
    }
    return {ImageFormat::Jpeg};
}

// The body firmware property holds the version the device information gives, as the host prints it back
// ("%X.%02X" of the high and low byte): "3.11" is 0x0311. A version of another form leaves the factory value.
std::optional<std::uint16_t> firmwareWord(const std::string& version)
{
    // One or two digits before the dot and exactly two after it: at most four hexadecimal digits,
    // which fit the 16-bit result.
    const auto dot = version.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 2 || version.size() != dot + 3)
        return std::nullopt;
    unsigned word = 0;
    for (std::size_t k = 0; k < version.size(); ++k) {
        if (k == dot)
            continue;
        const char c = version[k];
        // Only capital hexadecimal digits count, as "%X" prints them. A second dot or a lower-case
        // letter gives -1 and refuses the whole text.
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                      : -1;
        if (digit < 0)
            return std::nullopt;
        // Each digit moves the earlier ones up four bits: "A.0F" goes 0xA, 0xA0, 0xA0F.
        word = word << 4 | static_cast<unsigned>(digit);
    }
    return static_cast<std::uint16_t>(word);
}

}  // namespace

Camera::Camera(const Options& options) : m_options(options)
{
    if (auto word = firmwareWord(options.deviceVersion))
        m_props.setLocal(prop::BodyFirmware, std::uint64_t{*word});
    // The body's own focus-point grids, the large one in use.
    const std::vector<std::int64_t> grids = focusPointGrids(options.model);
    m_props.setEnumeration(prop::NumberFocusPoint, grids);
    // back() needs at least one grid for the model; an empty list would be undefined behaviour
    // here.
    m_props.setLocal(prop::NumberFocusPoint, static_cast<std::uint64_t>(grids.back()));
    m_props.setFocusGeometry(focusGeometry(options.model));
    for (const std::uint16_t code : cardSlotProperties())
        m_props.limitIndexes(code, cardSlots(options.model));
    // Has to follow the property setup above, or those writes could reach the host as changes.
    m_props.drainChanged();  // the camera starts with nothing changed
    // Comes last because the stream's thread works on the properties set up above.
    startLiveViewStream();
}

Camera::~Camera() { shutdown(); }

// The destructor calls this too, so after an explicit shutdown() both stops run a second time and
// have to allow it. The stream stops before the scheduler, the same order in which the members are
// destroyed.
void Camera::shutdown()
{
    m_stream.stop();
    m_scheduler.stop();
}

// The work runs with m_mutex held, and that mutex is not recursive: it may use the private
// helpers, but a call to a public method that locks would deadlock.
void Camera::locked(const std::function<void(Outbox&)>& work)
{
    Outbox out;
    {
        std::lock_guard lock(m_mutex);
        work(out);
    }
    deliver(out);
}

bool Camera::hostSendsData(std::uint16_t operation)
{
    // An operation with a host data phase that is not listed here counts as having none, so a new
    // one has to be added.
    switch (operation) {
    case ptp::op::SetDevicePropValue:
    case ptp::op::SendObjectInfo:
    case ptp::op::SendObject:
    case vop::SendObjectInfo:
    case vop::SendObjectData:
    case vop::EchoStore: return true;
    default: return false;
    }
}

Reply Camera::execute(ConnectionId connection, const ptp::Transaction& op, std::span<const std::uint8_t> hostData,
                      bool hostDataDropped)
{
    Outbox out;
    Reply reply;
    unsigned stall = 0;
    {
        std::lock_guard lock(m_mutex);
        // Copied before dispatch() can change m_release, so that the history gets the function
        // that was pending when the operation arrived.
        const std::optional<Release> pendingRelease = m_release;
        // A stall is used up by the first operation of its code, even one that is then refused or
        // answered by an injected failure.
        if (auto s = m_stalls.find(op.code); s != m_stalls.end()) {
            stall = s->second;
            m_stalls.erase(s);
        }
        // An injected failure comes before the session and transaction checks: nothing is
        // dispatched and m_lastTransaction stays as it was.
        auto injected = m_failures.find(op.code);
        if (injected != m_failures.end()) {
            reply.code = injected->second.response;
            // With a count of 2, the first failure leaves 1 and the second reaches 0 and removes
            // the entry, so the third operation is served normally.
            if (--injected->second.remaining <= 0)
                m_failures.erase(injected);
        } else {
            const bool sessionless = op.code == ptp::op::GetDeviceInfo || op.code == ptp::op::OpenSession;
            // An empty owner also differs from any connection, so this refuses both when no
            // session is open and when another connection holds it.
            if (!sessionless && m_sessionOwner != connection) {
                reply.code = ptp::rc::SessionNotOpen;
            } else if (!sessionless && op.transactionId <= m_lastTransaction) {
                // Identifiers rise by one per transaction; a repeated or older one is refused.
                reply.code = ptp::rc::InvalidTransactionID;
            } else {
                // Stored before the operation is served, so one that fails has still used its
                // identifier and a retry needs a higher one. Gaps pass: after 7, 12 is accepted
                // and 8 is then refused.
                if (!sessionless)
                    m_lastTransaction = op.transactionId;
                // Asked before dispatch(), so a refused write never reaches the property.
                if (auto refused = injectedWriteFailure(op))
                    reply.code = *refused;
                else
                    reply = dispatch(connection, op, hostData, hostDataDropped, out);
                // The cut waits for a reply that has data; operations answered without any leave
                // it pending.
                if (reply.data && m_shortData) {
                    reply.data->shorten(*m_shortData);
                    m_shortData.reset();
                }
            }
        }
        // Still under the lock, so entries follow the order in which operations were served.
        // Refused and injected answers pass through here as well.
        noteHistory(op, hostData, pendingRelease, reply.code);
    }
    deliver(out);
    // Sleeps after the lock is released: only this reply is late, while other connections and the
    // camera's timed work go on. The events have already been delivered.
    if (stall > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(stall));
    return reply;
}

void Camera::connectionClosed(ConnectionId connection)
{
    Outbox out;
    {
        std::lock_guard lock(m_mutex);
        // A connection without the session may close without disturbing the one that holds it.
        if (m_sessionOwner == connection)
            closeSessionLocked(out);
    }
    // Removed before delivery, so the closed connection's listener gets nothing from its own
    // closing. Taking m_sinkMutex also waits for a delivery in progress, after which the listener
    // is no longer called.
    removeEventListener(connection);
    deliver(out);
}

// The caller holds m_mutex and delivers the outbox after releasing it.
void Camera::closeSessionLocked(Outbox& out)
{
    m_sessionOwner.reset();
    m_sessionId = 0;
    // Back to 0 so that the next session can count its transactions from 1 again.
    m_lastTransaction = 0;
    m_pendingObject.reset();
    m_pendingUpload.reset();
    m_release.reset();
    // The host let go of the shutter with the link; timed work (measurements, updates) runs on.
    m_halfPressed = false;
    m_exposure = Exposure::None;
    // A burst frame already scheduled carries the old run number and is dropped when due; without
    // the new number it could be taken for part of a later burst.
    ++m_burstRun;
    m_afLock = m_aeLock = m_thirdLock = false;
    // Follows the resets above, since the status is computed from those flags.
    refreshReleaseStatus();
    out.lines.push_back("session-closed");
}

void Camera::setEventSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(m_sinkMutex);
    m_sink = std::move(sink);
}

void Camera::addEventListener(ConnectionId connection, std::function<void(const ptp::Transaction&)> listener)
{
    std::lock_guard lock(m_sinkMutex);
    m_listeners[connection] = std::move(listener);
}

void Camera::removeEventListener(ConnectionId connection)
{
    std::lock_guard lock(m_sinkMutex);
    m_listeners.erase(connection);
}

// The caller must not hold m_mutex. The sink and listeners run with m_sinkMutex held, so they must
// not register or remove listeners, or call anything that delivers: that would deadlock. Every
// listener gets every event, whichever connection caused it.
void Camera::deliver(Outbox& out)
{
    if (out.lines.empty() && out.events.empty())
        return;
    std::lock_guard lock(m_sinkMutex);
    for (const auto& line : out.lines)
        if (m_sink)
            m_sink(line);
    for (const auto& ev : out.events)
        for (auto& [id, listener] : m_listeners)
            listener(ev);
}

// The object counter 0xD20E holds the frames the tether buffer can still take: a shot takes one frame however
// many objects it has (RAW+JPEG), until the host has deleted all of them; live-view objects take none. So the
// host's queued stills plus the counter give the buffer's total. The camera lists the counter in the changed
// list whenever objects come or go, and when a white-balance measurement ends.
std::uint16_t Camera::freeFrames() const
{
    // The set folds the objects of one shot together: RAW+JPEG shots 4 and 5 have four handles but
    // count as two, so a buffer of 10 has 8 left.
    std::set<std::uint32_t> shots;
    for (auto h : m_objects.handles())
        if (!(h & kLiveViewHandleBit))
            shots.insert(m_objects.find(h)->shot);
    // Compared before subtracting because setBufferFrames() can put the total below what is
    // stored: 5 shots in a buffer of 3 give 0 instead of a wrapped number.
    return shots.size() >= m_bufferFrames ? 0 : static_cast<std::uint16_t>(m_bufferFrames - shots.size());
}

void Camera::objectsChanged()
{
    const std::uint16_t free = freeFrames();
    m_props.setLocal(prop::ObjectCounter, std::uint64_t{free});
    // Noted even when the number is the same, as after a live-view frame or after deleting one
    // half of a RAW+JPEG pair.
    m_props.noteChanged(prop::ObjectCounter, free);
    refreshReleaseStatus();
}

// Release status 0xD224: 0x0001 ready (the buffer has room), 0x0100 busy capturing (an exposure or a burst
// opened by the extended release, a white-balance measurement or a RAW development runs), 0x0200 the shutter is
// held half way, 0x0400 a bulb exposure opened by the standard release is open, 0x2000, 0x4000 and 0x8000 the
// third lock, the AE lock and the AF lock.
void Camera::refreshReleaseStatus()
{
    // Built from nothing each time, so whoever changes one of these flags has to call this
    // afterwards. Bits combine: room in the buffer, a half press and the AF lock give 0x8201, and
    // ready stays set beside busy.
    std::uint64_t status = 0;
    if (freeFrames() > 0)
        status |= 0x0001;
    const bool extendedOpen = m_exposure == Exposure::BulbEx || m_exposure == Exposure::Burst;
    if (extendedOpen || m_measuringWb || m_converting)
        status |= 0x0100;
    if (m_halfPressed)
        status |= 0x0200;
    if (m_exposure == Exposure::Bulb)
        status |= 0x0400;
    if (m_thirdLock)
        status |= 0x2000;
    if (m_aeLock)
        status |= 0x4000;
    if (m_afLock)
        status |= 0x8000;
    m_props.setLocal(prop::ReleaseStatus, status);
}

// Reads only its arguments and m_options, which lets shoot() call it without the lock; anything
// that changes under m_mutex has to be passed in.
Camera::PreparedShot Camera::prepareShot(std::uint32_t shot, ImageKind kind, std::uint16_t makerFlag,
                                         const PictureVariations& variations, const ShotSettings& settings) const
{
    PreparedShot prepared{shot, {}, variations.objectExtension};
    for (ImageFormat format : formatsOf(kind)) {
        ImageSpec spec;
        spec.shot = shot;
        spec.format = format;
        spec.model = m_options.model;
        spec.serial = m_options.serial;
        spec.makerFlag = makerFlag;
        spec.makerNote = variations.makerNote;
        // A size set in the variations wins even when it is 0; only an absent one falls back to
        // the option.
        spec.padTo = variations.imageBytes.value_or(m_options.imageBytes);
        spec.settings = settings;
        prepared.images.emplace_back(format, std::make_shared<const GeneratedImage>(makeImage(spec)));
    }
    return prepared;
}

std::vector<std::uint32_t> Camera::storeShot(PreparedShot prepared, Outbox& out)
{
    std::vector<std::uint32_t> handles;
    for (auto& [format, image] : prepared.images) {
        const StoredObject& o = m_objects.add(prepared.shot, format, std::move(image), m_originByte,
                                              prepared.objectExtension);
        handles.push_back(o.handle);
        // The folder of the variations goes before the one in the options; with both empty no copy
        // is written.
        const std::string& folder = m_variations.saveShotsFolder.empty() ? m_options.saveShots
                                                                         : m_variations.saveShotsFolder;
        if (!folder.empty())
            saveShotCopy(folder, prepared.shot, o.name, *o.image);
        out.lines.push_back("object-added " + std::to_string(o.handle) + " " + o.name);
        // In PTP the transaction identifier 0xFFFFFFFF marks an event that belongs to no
        // particular transaction.
        out.events.push_back({ptp::ev::ObjectAdded, 0xFFFFFFFF, {o.handle}});
    }
    // Sent once per shot, after all its objects: a RAW+JPEG shot gives two ObjectAdded and then
    // this.
    out.events.push_back({ptp::ev::CaptureComplete, 0xFFFFFFFF, {}});
    objectsChanged();
    return handles;
}

// For callers that already hold m_mutex; the picture is generated under it, unlike in shoot().
// Room in the buffer is not checked here, so that is left to the caller.
std::vector<std::uint32_t> Camera::shootLocked(Outbox& out, std::optional<std::uint32_t> exposureMs)
{
    return storeShot(prepareShot(++m_shot, m_options.kind, m_makerFlag, m_variations, shotSettings(exposureMs)), out);
}

std::vector<std::uint32_t> Camera::shoot(std::optional<ImageKind> kind)
{
    std::uint32_t shot = 0;
    std::uint16_t flag = 0;
    PictureVariations variations;
    ShotSettings settings;
    {
        std::lock_guard lock(m_mutex);
        // A full buffer gives an empty list and uses up no shot number.
        if (freeFrames() == 0)
            return {};
        shot = ++m_shot;
        flag = m_makerFlag;
        // Copied together with the shot number, so settings changed while the picture is being
        // generated apply to the next shot.
        variations = m_variations;
        settings = shotSettings(std::nullopt);
    }
    PreparedShot prepared = prepareShot(shot, kind.value_or(m_options.kind), flag, variations, settings);
    Outbox out;
    std::vector<std::uint32_t> handles;
    {
        std::lock_guard lock(m_mutex);
        handles = storeShot(std::move(prepared), out);
    }
    deliver(out);
    return handles;
}

bool Camera::setPropertyText(std::uint16_t code, const std::string& text, std::string* error, std::uint32_t index)
{
    std::lock_guard lock(m_mutex);
    return m_props.setLocalText(code, text, error, index);
}

bool Camera::setPropertyValue(std::uint16_t code, const ptp::PropValue& value, std::string* error)
{
    std::lock_guard lock(m_mutex);
    return m_props.setLocal(code, value, error);
}

std::optional<ptp::PropValue> Camera::property(std::uint16_t code, std::uint32_t index) const
{
    std::lock_guard lock(m_mutex);
    return m_props.value(code, index);
}

void Camera::failNext(std::uint16_t operation, std::uint16_t response, int count)
{
    std::lock_guard lock(m_mutex);
    // A new count replaces what was left of an earlier one instead of adding to it.
    if (count <= 0)
        m_failures.erase(operation);
    else
        m_failures[operation] = {response, count};
}

void Camera::stallNext(std::uint16_t operation, unsigned milliseconds)
{
    std::lock_guard lock(m_mutex);
    m_stalls[operation] = milliseconds;
}

// Turns false as soon as execute() has picked the stall up, which is before the delay itself has
// passed.
bool Camera::stallWaiting(std::uint16_t operation) const
{
    std::lock_guard lock(m_mutex);
    return m_stalls.count(operation) != 0;
}

void Camera::shortenNextData(std::uint64_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_shortData = bytes;
}

std::uint32_t Camera::liveView()
{
    std::uint32_t frame = 0;
    {
        // Only the number is taken here; the frame is generated without the lock, so host
        // operations are not held up meanwhile.
        std::lock_guard lock(m_mutex);
        frame = ++m_liveFrame;
    }
    ImageSpec spec;
    spec.shot = frame;
    spec.model = m_options.model;
    spec.serial = m_options.serial;
    auto image = std::make_shared<const GeneratedImage>(makeImage(spec));
    std::uint32_t handle = 0;
    locked([&](Outbox& out) {
        const StoredObject& o = m_objects.addLiveView(frame, std::move(image), m_originByte);
        handle = o.handle;
        out.lines.push_back("object-added " + std::to_string(o.handle) + " " + o.name);
        out.events.push_back({ptp::ev::ObjectAdded, 0xFFFFFFFF, {o.handle}});
        // Unread frames beyond the latest few are gone: the camera overwrites them.
        std::vector<std::uint32_t> live;
        // Collected into a list of their own first, so removing objects below does not disturb the
        // loop over the handles.
        for (auto h : m_objects.handles())
            if (h & kLiveViewHandleBit)
                live.push_back(h);
        // Removes from the front, which relies on handles() listing older frames first. With a
        // limit of 3 and five frames, indexes 0 and 1 go. The limit is added to i because size()
        // minus the limit would wrap for a short list.
        for (std::size_t i = 0; i + kLiveViewFrames < live.size(); ++i) {
            m_objects.remove(live[i]);
            out.lines.push_back("object-deleted " + std::to_string(live[i]));
            out.events.push_back({ptp::ev::ObjectRemoved, 0xFFFFFFFF, {live[i]}});
        }
        // Called once after the removals, so the counter is listed a single time for the new frame
        // and the dropped ones.
        objectsChanged();
    });
    return handle;
}

void Camera::setAfOutcome(AfOutcome outcome)
{
    std::lock_guard lock(m_mutex);
    m_afOutcome = outcome;
}

void Camera::setWhiteBalanceOutcome(std::uint16_t status)
{
    std::lock_guard lock(m_mutex);
    m_wbOutcome = status;
}

void Camera::setFirmwareUpdateFails(bool fails)
{
    std::lock_guard lock(m_mutex);
    m_firmwareFails = fails;
}

void Camera::failPropertyRead(std::uint16_t code, std::uint16_t response, int count)
{
    std::lock_guard lock(m_mutex);
    if (count <= 0)
        m_readFailures.erase(code);
    else
        m_readFailures[code] = {response, count};
}

bool Camera::setEnumeration(std::uint16_t code, const std::vector<std::int64_t>& values)
{
    std::lock_guard lock(m_mutex);
    return m_props.setEnumeration(code, values);
}

std::vector<std::uint32_t> Camera::releases() const
{
    std::lock_guard lock(m_mutex);
    return m_releases;
}

void Camera::setBufferFrames(std::uint16_t frames)
{
    locked([&](Outbox&) {
        // Stored shots stay when the buffer shrinks; the host just sees no free frames until
        // enough are deleted.
        m_bufferFrames = frames;
        objectsChanged();
    });
}

void Camera::setPowerOffHandler(std::function<void()> handler)
{
    // The handler belongs to m_sinkMutex, not to the camera lock.
    std::lock_guard lock(m_sinkMutex);
    m_powerOffHandler = std::move(handler);
}

void Camera::setMakerFlag(std::uint16_t value)
{
    std::lock_guard lock(m_mutex);
    m_makerFlag = value;
}

void Camera::setOriginByte(std::uint8_t value)
{
    // Read when the objects are stored, so unlike the maker flag a change also reaches a shot
    // still being generated.
    std::lock_guard lock(m_mutex);
    m_originByte = value;
}

void Camera::setPictureVariations(const PictureVariations& variations)
{
    std::lock_guard lock(m_mutex);
    m_variations = variations;
}

PictureVariations Camera::pictureVariations() const
{
    std::lock_guard lock(m_mutex);
    return m_variations;
}

void Camera::setWritingPictures(bool writing)
{
    std::lock_guard lock(m_mutex);
    // Only the step from writing to finished counts: repeating false lists nothing again.
    const bool finished = m_writingPictures && !writing;
    m_writingPictures = writing;
    if (finished && m_announceFinished)
        objectsChanged();
}

void Camera::setAnnounceFinishedPictures(bool announce)
{
    std::lock_guard lock(m_mutex);
    m_announceFinished = announce;
}

std::vector<std::uint32_t> Camera::objectHandles() const
{
    std::lock_guard lock(m_mutex);
    return m_objects.handles();
}

std::optional<StoredObject> Camera::object(std::uint32_t handle) const
{
    std::lock_guard lock(m_mutex);
    const StoredObject* o = m_objects.find(handle);
    if (!o)
        return std::nullopt;
    // A copy, so the caller can keep using it after the lock is released and even after the object
    // is deleted.
    return *o;
}

bool Camera::sessionOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_sessionOwner.has_value();
}

std::vector<std::uint8_t> Camera::settingsBlob() const
{
    std::lock_guard lock(m_mutex);
    return m_props.settingsBlob();
}

}  // namespace camsim
