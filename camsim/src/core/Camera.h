#pragma once
// The simulated camera behind every transport: the PTP session, the operations it serves, its properties and
// its tether buffer, error injection and the event lines the camsim command prints. Transports call execute()
// once per operation from their connection threads; everything here is guarded by one lock, which is never held
// while event lines or PTP events are delivered.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DataOut.h"
#include "History.h"
#include "LiveViewStream.h"
#include "ObjectStore.h"
#include "PictureVariations.h"
#include "PropertyStore.h"
#include "ReleaseFunction.h"
#include "Scheduler.h"
#include "camsim/ImageFactory.h"
#include "camsim/LiveViewScene.h"
#include "camsim/Simulator.h"
#include "camsim/VendorCodes.h"
#include "ptp/Container.h"

namespace camsim {

using ConnectionId = std::uint64_t;

struct Reply {
    std::uint16_t code = 0;
    std::vector<std::uint32_t> params;
    std::optional<DataOut> data;          // data phase to the host, sent before the response
    std::function<void()> afterResponse;  // run by the link once the response has been sent
};

// The largest data phase from the host that the camera keeps (settings blob, uploads, property values).
constexpr std::uint64_t kMaxHostData = 64ull * 1024 * 1024;

class Camera {
public:
    explicit Camera(const Options& options);
    ~Camera();
    // Ends the camera's timed work (autofocus, measurements, updates); nothing of it runs afterwards.
    void shutdown();

    // Whether an operation carries a data phase from the host (the USB link has no other way to know).
    static bool hostSendsData(std::uint16_t operation);

    // One operation from a connection. hostData is the data phase the host sent (empty when none);
    // hostDataDropped is set when it was larger than kMaxHostData and was read but not kept.
    Reply execute(ConnectionId connection, const ptp::Transaction& op, std::span<const std::uint8_t> hostData,
                  bool hostDataDropped = false);
    // A transport connection ended: the session it holds is closed.
    void connectionClosed(ConnectionId connection);
    ConnectionId newConnectionId() { return ++m_lastConnection; }

    void setEventSink(std::function<void(const std::string&)> sink);
    // PTP events (ObjectAdded, ObjectRemoved, DevicePropChanged, CaptureComplete) for one connection's link.
    void addEventListener(ConnectionId connection, std::function<void(const ptp::Transaction&)> listener);
    void removeEventListener(ConnectionId connection);

    // Camera-side actions.
    std::vector<std::uint32_t> shoot(std::optional<ImageKind> kind);  // none when the buffer is full
    std::uint32_t liveView();
    void setAfOutcome(AfOutcome outcome);
    void setWhiteBalanceOutcome(std::uint16_t status);
    void setFirmwareUpdateFails(bool fails);
    void setBufferFrames(std::uint16_t frames);
    // Called on the camera's own thread when the host has powered it off (the links should close).
    void setPowerOffHandler(std::function<void()> handler);
    bool setPropertyText(std::uint16_t code, const std::string& text, std::string* error, std::uint32_t index = 0);
    bool setPropertyValue(std::uint16_t code, const ptp::PropValue& value, std::string* error);
    std::optional<ptp::PropValue> property(std::uint16_t code, std::uint32_t index = 0) const;
    void failNext(std::uint16_t operation, std::uint16_t response, int count);
    // The next data phase to the host is cut to that many bytes, the operation still answered as it was.
    void shortenNextData(std::uint64_t bytes);
    // The next operation of that code is answered that many milliseconds late.
    void stallNext(std::uint16_t operation, unsigned milliseconds);
    bool stallWaiting(std::uint16_t operation) const;
    // The next count reads of one property (its description or its value) answer response; count 0 clears it.
    void failPropertyRead(std::uint16_t code, std::uint16_t response, int count);
    // The next count writes of one property answer response; count 0 clears it.
    void failPropertyWrite(std::uint16_t code, std::uint16_t response, int count, int after = 0);
    std::vector<HistoryEntry> history() const;
    void clearHistory();
    bool setEnumeration(std::uint16_t code, const std::vector<std::int64_t>& values);
    // The functions InitiateCapture performed, oldest first (0 for a capture without a function written).
    std::vector<std::uint32_t> releases() const;
    void setMakerFlag(std::uint16_t value);
    void setOriginByte(std::uint8_t value);
    // How the pictures taken from now on differ from the ordinary ones.
    void setPictureVariations(const PictureVariations& variations);
    PictureVariations pictureVariations() const;
    // While the camera is still writing its pictures, ObjectInfo reports their size as 0; when it has finished it
    // lists the object counter in the changed list so that the host looks again.
    void setWritingPictures(bool writing);
    void setAnnounceFinishedPictures(bool announce);
    // The focus position the subject is at: where a focus run brings the lens. False outside the lens's range.
    bool setSubjectFocus(std::int64_t position, std::string* error);
    // Fits another lens: its name is the first two texts of the lens information.
    bool setLens(const std::string& name, std::string* error);
    // Ends an open exposure or burst from the camera's side, as if its time had run out; false when none is open.
    bool endExposure();

    // Live view (CameraLiveView.cpp): frames per second from now on (0: none), frames padded to that many bytes
    // (0: their natural size), and the frames made and served so far.
    void setLiveViewFps(double fps);
    void setLiveViewBytes(std::uint64_t bytes);
    LiveViewCounts liveViewCounts() const;

    std::vector<std::uint32_t> objectHandles() const;
    std::optional<StoredObject> object(std::uint32_t handle) const;
    bool sessionOpen() const;
    std::vector<std::uint8_t> settingsBlob() const;

private:
    // Work collected under the lock and delivered after it is released.
    struct Outbox {
        std::vector<std::string> lines;
        std::vector<ptp::Transaction> events;
    };

    Reply dispatch(ConnectionId connection, const ptp::Transaction& op, std::span<const std::uint8_t> hostData,
                   bool hostDataDropped, Outbox& out);
    Reply deviceInfo() const;
    Reply openSession(ConnectionId connection, const ptp::Transaction& op, Outbox& out);
    Reply closeSession(Outbox& out);
    Reply storageInfo(std::uint32_t storage) const;
    Reply objectHandlesReply(const ptp::Transaction& op, bool countOnly) const;
    Reply objectInfo(std::uint32_t handle) const;
    Reply objectData(const ptp::Transaction& op) const;
    Reply thumb(std::uint32_t handle) const;
    Reply deleteObject(std::uint32_t handle, Outbox& out);
    Reply initiateCapture(Outbox& out);
    Reply release(ReleaseAction action, bool extended, Outbox& out);
    // CameraRelease.cpp: exposures and bursts, the locks, focus runs and the lens zoom drive.
    enum class Exposure { None, Bulb, BulbEx, Burst };
    bool extendedFullPressOpens() const;
    Reply openExtendedExposure(Outbox& out);
    // Closes an open exposure: a bulb exposure gives its picture, a burst stops; without picture when aborted.
    void closeExposure(bool picture, Outbox& out);
    void scheduleBurstFrame(std::uint64_t run);
    void burstStep(std::uint64_t run);
    void setLock(ReleaseAction action);
    void moveFocusToSubject(std::uint64_t run);
    // The subject's focus position where the focus area lies: the scene has a depth per region (SubjectDepth.cpp).
    std::int64_t subjectFocusAtArea() const;
    // The second stage of a focus run: a run still travelling arrives now, unless the focus is locked.
    void finishFocusRun();
    ShotSettings shotSettings(std::optional<std::uint32_t> exposureMs) const;
    void lensZoomOperationWritten();
    // A format of the card in that slot: the card is empty and ready to record.
    void cardFormatted(std::uint32_t slot);
    void zoomDriveStep(std::uint64_t run);
    // moveLens false: the run reports its result without moving the lens (manual focus).
    void startAutofocus(bool moveLens = true);
    void startWhiteBalance();
    Reply startRawConversion();
    void firmwareStep(std::size_t step);
    void powerOff();
    Reply propDesc(std::uint16_t code);
    // The response of an injected failure for a read of the property, counting it; nullopt when none.
    std::optional<std::uint16_t> injectedReadFailure(std::uint16_t code);
    Reply propValue(std::uint16_t code, std::uint32_t index);
    // Operation 0x9018: the newest frame while live view runs; refused while it is stopped.
    Reply liveViewFrame();
    void startLiveViewStream();
    bool liveViewRunningLocked() const;
    LiveViewScene liveViewSceneLocked() const;
    // One frame of the stream, when live view runs (on the stream's thread).
    void makeLiveViewFrame();
    // A stopped live view throws its unread frames away: a restart shows nothing made before the stop.
    void dropLiveViewFramesLocked();
    // What the device information lists: the live-view capabilities follow the model.
    bool listsProperty(std::uint16_t code) const;
    bool listsOperation(std::uint16_t code) const;
    Reply setPropValue(std::uint16_t code, std::uint32_t index, std::span<const std::uint8_t> data, Outbox& out);
    Reply resetPropValue(std::uint16_t code, Outbox& out);
    Reply sendObjectInfo(std::uint16_t operation, std::span<const std::uint8_t> data);
    Reply sendObject(std::uint16_t operation, std::span<const std::uint8_t> data, bool dropped);
    Reply uploadInfo(const ptp::ObjectInfo& info);
    Reply uploadData(std::span<const std::uint8_t> data, bool dropped);

    // A shot's pictures are generated without the lock (they take a while); the shot number is taken and the
    // objects are stored under it.
    struct PreparedShot {
        std::uint32_t shot = 0;
        std::vector<std::pair<ImageFormat, std::shared_ptr<const GeneratedImage>>> images;
        std::string objectExtension;
    };
    PreparedShot prepareShot(std::uint32_t shot, ImageKind kind, std::uint16_t makerFlag,
                             const PictureVariations& variations, const ShotSettings& settings) const;
    std::vector<std::uint32_t> storeShot(PreparedShot shot, Outbox& out);
    // exposureMs: how long a bulb exposure was open (else the shutter speed's time).
    std::vector<std::uint32_t> shootLocked(Outbox& out, std::optional<std::uint32_t> exposureMs = std::nullopt);
    // Runs work under the camera lock from the scheduler's thread and delivers what it produced.
    void locked(const std::function<void(Outbox&)>& work);
    std::uint16_t freeFrames() const;
    void objectsChanged();
    void refreshReleaseStatus();
    void closeSessionLocked(Outbox& out);
    void deliver(Outbox& out);

    Options m_options;
    mutable std::mutex m_mutex;
    PropertyStore m_props;
    ObjectStore m_objects;
    std::uint32_t m_shot = 0;
    std::uint16_t m_makerFlag = 0;
    std::uint8_t m_originByte = 0x06;
    PictureVariations m_variations;
    bool m_writingPictures = false;
    bool m_announceFinished = true;

    std::optional<ConnectionId> m_sessionOwner;
    std::uint32_t m_sessionId = 0;
    std::uint32_t m_lastTransaction = 0;

    struct Injection {
        std::uint16_t response;
        int remaining;
        int passing = 0;  // the requests still served as usual before the refusals begin
    };
    std::map<std::uint16_t, Injection> m_failures;
    std::optional<std::uint64_t> m_shortData;
    std::map<std::uint16_t, unsigned> m_stalls;         // operation: milliseconds
    std::map<std::uint16_t, Injection> m_readFailures;  // by property code
    std::vector<std::uint32_t> m_releases;

    // The function last written to the release-mode property, performed by the next InitiateCapture.
    struct Release {
        bool extended;
        std::uint32_t code;
    };
    std::optional<Release> m_release;
    // The response of an injected refusal of a property write, counting it; nullopt when none.
    std::optional<std::uint16_t> injectedWriteFailure(const ptp::Transaction& op);
    // Records a property write or a release with the camera's answer.
    void noteHistory(const ptp::Transaction& op, std::span<const std::uint8_t> hostData,
                     const std::optional<Release>& pendingRelease, std::uint16_t response);
    std::map<std::uint16_t, Injection> m_writeFailures;  // by property code
    History m_history;
    // The shutter as the host left it: held half way, an exposure or burst open, the locks; and the camera's
    // timed work.
    bool m_halfPressed = false;
    Exposure m_exposure = Exposure::None;
    std::chrono::steady_clock::time_point m_exposureOpened;
    std::uint64_t m_burstRun = 0;  // each burst; a pending frame of an older one is dropped
    unsigned m_burstFrames = 0;    // frames the running burst has taken
    bool m_afLock = false, m_aeLock = false, m_thirdLock = false;
    std::int64_t m_subjectFocus = 500;
    bool m_focusTravelling = false;  // a focus run's lens is on its way to the subject
    std::uint64_t m_zoomRun = 0;     // each zoom drive; a pending step of an older one is dropped
    double m_zoomCarry = 0;          // positions moved but not yet whole
    bool m_measuringWb = false;
    bool m_converting = false;
    bool m_updating = false;
    std::uint64_t m_afRun = 0;  // each autofocus start; a pending result for an older one is dropped
    AfOutcome m_afOutcome = AfOutcome::Success;
    std::uint16_t m_wbOutcome = 1;
    bool m_firmwareFails = false;
    std::uint16_t m_bufferFrames = kBufferFrames;
    bool m_rawHeld = false;  // a RAW uploaded for in-camera development
    std::uint32_t m_liveFrame = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> m_newestFrame;  // the frame operation 0x9018 gives
    std::uint32_t m_newestFrameNumber = 0;                           // its number
    LiveViewFrameMaker m_frameMaker;
    std::mutex m_frameMakerMutex;  // taken inside m_mutex or alone
    std::uint64_t m_liveViewBytes = 0;
    std::uint64_t m_framesMade = 0;
    mutable std::uint64_t m_framesServed = 0;  // through 0x9018 and as live-view objects read

    struct PendingUpload {
        std::uint16_t format;
        std::uint32_t size;
    };
    std::optional<PendingUpload> m_pendingObject;  // after SendObjectInfo
    std::optional<PendingUpload> m_pendingUpload;  // after the vendor upload information
    std::vector<std::uint8_t> m_echo;

    std::atomic<ConnectionId> m_lastConnection{0};
    std::mutex m_sinkMutex;  // delivery order of lines and events
    std::function<void(const std::string&)> m_sink;
    std::map<ConnectionId, std::function<void(const ptp::Transaction&)>> m_listeners;
    std::function<void()> m_powerOffHandler;  // under m_sinkMutex

    Scheduler m_scheduler;    // its tasks use everything above, and it stops before them
    LiveViewStream m_stream;  // last: it stops first
};

}  // namespace camsim
