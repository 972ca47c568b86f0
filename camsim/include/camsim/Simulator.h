#pragma once
// The camera simulator as a library: a PTP responder with the maker's vendor extension, serving PTP/IP on
// <address>:15740 and/or the virtual USB link on a Unix-domain socket. The camsim command is a thin front end
// over this class; tests start it in-process.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace camsim {

enum class ImageKind { Jpeg, Raw, Heif, RawJpeg, RawHeif };

// How an autofocus run ends in the AF status 0xD209: 2, 3 or 4. While it runs the status is 1.
enum class AfOutcome { Success, Failure, LensDidNotMove };

// One thing the host did to the camera, as the history keeps it.
struct HistoryEntry {
    enum class Kind { Write, Release };
    Kind kind = Kind::Write;
    double milliseconds = 0;     // since the simulator was made, on a monotonic clock
    std::uint16_t property = 0;  // a write: the property and the index of its value (0: its own value)
    std::uint32_t index = 0;
    std::string value;           // a write: the value sent, as the get command prints one (raw bytes in hex)
    std::uint32_t function = 0;  // a release: the function written before it (0 for a capture without one)
    std::uint16_t response = 0;  // the camera's answer
    // A write of the through-image zoom or the live-view size: whether live view ran when it came.
    std::optional<bool> liveViewRunning;
};

// The live-view frames the camera made and those it handed to the host (through 0x9018 or as objects read).
struct LiveViewCounts {
    std::uint64_t made = 0;
    std::uint64_t served = 0;
};

struct Options {
    std::string model = "Q-M1";
    std::string serial = "0123456789";
    std::optional<std::string> ptpipAddress;  // IPv4 to listen on (port 15740)
    std::optional<std::string> usbSocket;     // path of the virtual USB link's socket
    ImageKind kind = ImageKind::Jpeg;
    std::uint64_t imageBytes = 0;        // pad generated images to this size (0: natural size)
    double shootEverySeconds = 0;        // 0: shoot only on command
    double liveViewFps = 15;             // live-view frames per second while live view runs
    std::uint64_t liveViewBytes = 0;     // pad live-view frames to this size (0: natural size)
    std::string saveShots;               // a folder that receives a copy of every picture, by shot number
    std::string deviceVersion = "1.00";  // DeviceVersion of the device information (the body firmware)
    bool listsCapture = true;            // false: the device information lists no InitiateCapture
    // The USB identity the virtual USB link announces, in place of the maker's vendor identifier and the model's
    // product identifier (camsim/UsbIds.h): a device of another maker, or a body no table knows.
    std::optional<std::uint16_t> usbVendorId;
    std::optional<std::uint16_t> usbProductId;
};

class Simulator {
public:
    explicit Simulator(Options options);
    ~Simulator();  // stops
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Starts listening; false (with a reason in error()) when a listener cannot be set up.
    bool start();
    void stop();
    std::string error() const;

    // Every event line the command prints ("object-added HANDLE NAME", "object-deleted HANDLE", "session-open",
    // "session-closed"; handles in decimal), delivered on the simulator's threads, one at a time and never while
    // the simulator holds its state lock.
    void setEventSink(std::function<void(const std::string& line)> sink);

    // One input command, as the camsim command reads it from standard input ("shoot [KIND]", "unplug", "plug",
    // "set PROP VALUE", "get PROP", "fail OPCODE RESPONSE [COUNT]", "drop-after BYTES", "short-data BYTES",
    // "stall OPCODE MS", "usb-stall BYTES", "usb-timeout BYTES [MS]", "shoot-every SECONDS", "live-view",
    // "live-view-fps N", "live-view-bytes N", "live-view-stats",
    // "af-result success|failure|no-move", "wb-result STATUS", "firmware-result done|fail", "buffer-frames N",
    // "maker-note on|off", "object-extension EXT|off", "origin-byte N", "image-bytes N", "history", "history clear",
    // "fail-write PROP RESPONSE [COUNT]", "fail-read PROP RESPONSE [COUNT]", "subject-focus N", "lens NAME",
    // "bulb-end", "quit"). Returns the reply line ("ok", a
    // value, or "error: ..."); an empty line gives an empty reply. "quit" only answers "ok": the caller ends.
    std::string command(const std::string& line);

    // Typed forms of the commands, for tests.
    // New object handles; none when the tether buffer is full.
    std::vector<std::uint32_t> shoot(std::optional<ImageKind> kind = std::nullopt);
    // Ends an open bulb exposure or burst from the camera's side (a bulb exposure's picture follows); false when
    // none is open.
    bool endExposure();
    // A live-view frame: a small JPEG whose handle has the top bit set. It takes no frame of the buffer; the
    // camera keeps the newest only and drops an older unread one.
    std::uint32_t liveView();
    // Live-view frames per second from now on (0: none), their padding (0: natural size), and the frames made and
    // served so far.
    void setLiveViewFps(double fps);
    void setLiveViewBytes(std::uint64_t bytes);
    LiveViewCounts liveViewCounts() const;
    // How autofocus runs started from now on end (default success). In continuous AF (0x500A = 0x8002) the
    // status stays "running" while the shutter is held half way.
    void setAfOutcome(AfOutcome outcome);
    // The status a custom white-balance measurement leaves in 0xD20A (default 1).
    void setWhiteBalanceOutcome(std::uint16_t status);
    // Whether firmware updates fail (0xD21D ends at 101) rather than complete (100).
    void setFirmwareUpdateFails(bool fails);
    // The frames the tether buffer holds (default 999). 0xD20E reports the free ones.
    void setBufferFrames(std::uint16_t frames);
    void unplug();
    void plug();
    // False when the property is unknown or the value does not fit its type (form and access are not checked:
    // the camera itself may change any property).
    bool setProperty(std::uint16_t code, std::int64_t value);
    bool setStringProperty(std::uint16_t code, const std::string& value);
    std::optional<std::int64_t> property(std::uint16_t code) const;
    std::optional<std::string> stringProperty(std::uint16_t code) const;
    // Any property as the set and get commands write it (integers, texts, lists as 1,2,3), at an index of an
    // indexed property (0: its own value).
    bool setPropertyText(std::uint16_t code, const std::string& text, std::uint32_t index = 0);
    std::optional<std::string> propertyText(std::uint16_t code, std::uint32_t index = 0) const;
    // count 0 clears an injection.
    void failNext(std::uint16_t operation, std::uint16_t response, int count = 1);
    // The next count reads of one property (GetDevicePropDesc or GetDevicePropValue) answer response.
    void failPropertyRead(std::uint16_t code, std::uint16_t response, int count = 1);
    // The next count writes of one property (SetDevicePropValue, any index) answer response; nothing is written.
    // With after, that many writes are taken first (a camera that refuses the second of two).
    void failPropertyWrite(std::uint16_t code, std::uint16_t response, int count = 1, int after = 0);
    // Every property write and every release function since the start or the last clear, oldest first (the last
    // 10000 are kept).
    std::vector<HistoryEntry> history() const;
    void clearHistory();
    // Replaces the values an enumerated integer property offers (for example the release modes 0xD208 that
    // another body lists); false when the property is unknown or not an integer enumeration.
    bool setPropertyValues(std::uint16_t code, const std::vector<std::int64_t>& values);
    // The functions InitiateCapture performed, oldest first (the code written to 0xD208 or 0xD039 before it;
    // 0 for a capture without one).
    std::vector<std::uint32_t> releases() const;
    void dropAfter(std::uint64_t bytes);
    // The next data phase to the host ends after that many bytes (when it is longer) and the operation is
    // answered as a success, as a camera that sent less than it described would.
    void shortenNextData(std::uint64_t bytes);
    // The next operation of that code is answered that many milliseconds late (a host may time out first).
    void stallNext(std::uint16_t operation, unsigned milliseconds);
    // Whether a stall of that operation still waits for the operation to come.
    bool stallWaiting(std::uint16_t operation) const;
    // Through a USB device stand-in only (the virtual USB link has no pipes): the next data phase to the host
    // that is longer than afterBytes halts its bulk-in pipe after about afterBytes bytes (the device gives the
    // transaction up; the host clears the halt), or sends nothing after them for that many milliseconds (0: until
    // the host cancels the transaction), so that the transfer waiting for them times out.
    void stallUsbData(std::uint64_t afterBytes);
    void pauseUsbData(std::uint64_t afterBytes, unsigned milliseconds);
    // Whether a stall or pause is still waiting for its data phase.
    bool usbFaultArmed() const;
    // Takes a picture every that many seconds while started, from now on; 0 stops the periodic shooting.
    void shootEvery(double seconds);
    // The value of maker-note tag 0x1100 in the pictures taken from now on (default 0).
    void setMakerFlag(std::uint16_t value);
    // The high byte of AssociationType in the objects created from now on (default 0x06).
    void setObjectOrigin(std::uint8_t highByte);
    // Whether the pictures taken from now on carry a maker note (default true): without one they give the host
    // neither the camera's names nor a shot counter.
    void setMakerNote(bool present);
    // The extension the object names of pictures taken from now on end in, whatever the bytes are ("RQX" on a
    // JPEG, "TIF"); empty: the extension of the picture's kind.
    void setObjectExtension(const std::string& extension);
    // The size of the pictures taken from now on (0: natural), as --image-bytes; a size above what memory holds
    // is only announced, its padding produced on demand.
    void setImageBytes(std::uint64_t bytes);
    // A copy of every picture made from now on, as --save-shots: "shot-NNNNN.EXT" in folder by shot number (the
    // folder must exist; empty: no copies).
    void setSaveShots(const std::string& folder);
    // While true, the camera is still writing its pictures: their ObjectInfo gives a size of 0. Setting it back
    // to false announces the objects again through the changed-property list.
    void setWritingPictures(bool writing);
    // Whether finishing the pictures announces them again (default true). A camera need not: with false the
    // host learns of them only by listing the objects itself.
    void setAnnounceFinishedPictures(bool announce);

    // What the simulator holds, for byte-exact checks.
    std::vector<std::uint32_t> objectHandles() const;
    std::optional<std::vector<std::uint8_t>> objectData(std::uint32_t handle) const;
    // An object's size without its bytes (objectData of a very large object would hold all of it).
    std::optional<std::uint64_t> objectSize(std::uint32_t handle) const;
    std::optional<std::vector<std::uint8_t>> thumbData(std::uint32_t handle) const;
    std::optional<std::string> objectName(std::uint32_t handle) const;
    bool sessionOpen() const;
    bool plugged() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

ImageKind parseImageKind(const std::string& text, bool* ok = nullptr);

}  // namespace camsim
