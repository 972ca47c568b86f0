// ReadImage end to end: pictures shot on camsim read through the real bridge, SDK and transport.
#include <thread>

#include "BridgeHostFixture.h"
#include "camsim/ImageFactory.h"
#include "camsim/VendorCodes.h"

using bridgetest::BridgeHostFixture;

namespace {

// Drives ReadImage through its two-call protocol against a simulated camera and checks the bytes,
// names, date, notifications and deletion that result. A call with a null buffer describes the
// next object in the camera's queue, and a second call with a buffer of that size fetches it,
// after which the camera no longer holds it. ReadNext wraps both calls, polling the first, and
// hands their outcomes back together. A test connects first, then shoots, and copies the camera's
// bytes before reading, because a successful read removes them.
struct ReadResult {
    int describe = 0;        // the first call's result
    unsigned long size = 0;  // the first call's size
    // Starts at a value outside the formats checked here (0 JPEG, 1 RAW, 2 HEIF), so an output the
    // bridge left unwritten cannot pass as JPEG.
    unsigned int format = 99;
    unsigned long sourceKind = 99;
    int transfer = 1;  // the second call's result (1: not made)
    std::vector<std::uint8_t> data;
    std::string fileName, originalName, folderName, date;
    // The flag checks expect 1, so a 9 that survives shows the flag was not written.
    unsigned char flag = 9;
};

}  // namespace

class HostImageTest : public BridgeHostFixture {
protected:
    // The first call until it reports an image or a skip (the SDK sees new objects on its next refresh), then the
    // second call with a buffer of that size.
    ReadResult ReadNext(bool transfer = true)
    {
        ReadResult r;
        // Bounds the polling. After ten seconds without an image, the result keeps size 0 and
        // transfer 1, which fails the caller's checks instead of hanging the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            // Zero on entry, so the size test below reacts only to what this call stored.
            r.size = 0;
            r.describe = m_api.ReadImage(&m_info, nullptr, &r.size, &r.format, &r.sourceKind, nullptr, nullptr, nullptr,
                                         nullptr, nullptr);
            // RAVEL_OK with size 0 means nothing is queued yet and is the one outcome that polls
            // again. A skip comes back as an error code with size 0 and ends the loop at once.
            if (r.describe != RAVEL_OK || r.size > 0 || std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // No second call for a describe-only request, a skip, an error or a timeout. Transfer then
        // stays 1 and data stays empty.
        if (!transfer || r.describe != RAVEL_OK || r.size == 0)
            return r;
        // The buffer takes its length from the first call. The second call is handed r.size again,
        // but data keeps this length whatever is stored there.
        r.data.assign(r.size, 0);
        // The "x" makes an unwritten field visible and keeps each array terminated for the string
        // copies below. The date needs 20 bytes: 19 characters such as "2024:05:17 10:20:30" and
        // the terminator.
        char fileName[261] = "x", originalName[261] = "x", folderName[261] = "x", date[20] = "x";
        r.transfer = m_api.ReadImage(&m_info, r.data.data(), &r.size, &r.format, &r.sourceKind, fileName, originalName,
                                     folderName, &r.flag, date);
        r.fileName = fileName;
        r.originalName = originalName;
        r.folderName = folderName;
        r.date = date;
        return r;
    }

    // Hands the camera back through the reference because the ASSERT macros need a function
    // returning void. A failed ASSERT ends this helper only. The camera is plugged in before
    // InitBridge, and the wait for NOTIFY_CONNECTED means a test starts with an open camera.
    void ConnectUsb(camsim::Simulator*& camera, const std::string& model = "Q-M3")
    {
        camera = &UsbCamera(model);
        ASSERT_EQ(InitBridge(), RAVEL_OK);
        ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED));
    }

    // Returns a copy, so the expected bytes outlive the object that ReadImage deletes. An unknown
    // or deleted handle gives an empty vector.
    static std::vector<std::uint8_t> held(camsim::Simulator& camera, std::uint32_t handle)
    {
        auto data = camera.objectData(handle);
        return data ? *data : std::vector<std::uint8_t>{};
    }
};

// Takes four shots that leave five files. Both files of the RAW and JPEG pair carry the same shot
// number, and they are read in the order stored, RAW first.
TEST_F(HostImageTest, EachKindIsReadByteExactWithTheCamerasNamesAndDate)
{
    camsim::Simulator* camera = nullptr;
    ConnectUsb(camera);
    // A maker flag of 6 is what ReadImage reports as flag 1 further down.
    camera->setMakerFlag(6);
    struct Case {
        camsim::ImageKind kind;
        std::vector<camsim::ImageFormat> files;  // in the order the camera stores them
    };
    const Case cases[] = {
        {camsim::ImageKind::Jpeg, {camsim::ImageFormat::Jpeg}},
        {camsim::ImageKind::Raw, {camsim::ImageFormat::Raw}},
        {camsim::ImageKind::Heif, {camsim::ImageFormat::Heif}},
        {camsim::ImageKind::RawJpeg, {camsim::ImageFormat::Raw, camsim::ImageFormat::Jpeg}},
    };
    // Mirrors the camera's own shot count, from which the expected names, folder and date are
    // computed. An extra shot before or inside the loop would put the two out of step.
    std::uint32_t shot = 0;
    for (const Case& c : cases) {
        ++shot;
        const std::vector<std::uint32_t> handles = camera->shoot(c.kind);
        // Fatal on a mismatch, because the handle index is also used to index c.files.
        ASSERT_EQ(handles.size(), c.files.size());
        for (std::size_t i = 0; i < handles.size(); ++i) {
            SCOPED_TRACE("shot " + std::to_string(shot) + " file " + std::to_string(i));
            // Must be taken before ReadNext, which leaves nothing on the camera to compare with.
            const std::vector<std::uint8_t> expected = held(*camera, handles[i]);
            ASSERT_FALSE(expected.empty());
            const camsim::ImageFormat format = c.files[i];
            const ReadResult r = ReadNext();
            ASSERT_EQ(r.describe, RAVEL_OK);
            ASSERT_EQ(r.size, expected.size());
            const unsigned int wantFormat = format == camsim::ImageFormat::Raw    ? 1u
                                            : format == camsim::ImageFormat::Heif ? 2u
                                                                                  : 0u;
            EXPECT_EQ(r.format, wantFormat);
            EXPECT_EQ(r.sourceKind, 1u);  // the camera's default association byte 0x06
            ASSERT_EQ(r.transfer, RAVEL_OK);
            // Compared inside EXPECT_TRUE so that a mismatch prints this message and not two whole
            // pictures.
            EXPECT_TRUE(r.data == expected) << "bytes differ from the object the camera holds";
            const char* extension = format == camsim::ImageFormat::Raw    ? ".RQX"
                                    : format == camsim::ImageFormat::Heif ? ".heic"
                                                                          : ".JPG";
            char generated[32];
            // The generated name is the shot number padded to eight digits: the fourth shot gives
            // "00000004.RQX" and then "00000004.JPG".
            std::snprintf(generated, sizeof generated, "%08u%s", shot, extension);
            EXPECT_EQ(r.fileName, generated);
            std::string original = camsim::imageFileName(shot, format);
            // The bridge hands out HEIF names with the extension ".heic", so the camera's own
            // extension is replaced in the expected name. The other kinds keep theirs.
            if (format == camsim::ImageFormat::Heif)
                original = original.substr(0, original.rfind('.')) + ".heic";
            EXPECT_EQ(r.originalName, original);
            EXPECT_EQ(r.folderName, camsim::imageFolderName(shot));
            EXPECT_EQ(r.date, camsim::imageDateTime(shot));
            EXPECT_EQ(r.flag, 1);
            // Read and then deleted on the camera.
            EXPECT_FALSE(camera->objectData(handles[i]).has_value());
        }
    }
    // A lower bound of one event per file: three single files and two from the pair.
    EXPECT_GE(m_events.count(NOTIFY_BUFFER_CAPACITY), 5u);
    EXPECT_EQ(m_events.count(NOTIFY_IMAGES_SKIPPED), 0u);
}

TEST_F(HostImageTest, KindsNotTransferredAreDeletedWithSkipEventsInOrder)
{
    // Written before ConnectUsb, so the setting is in place when the bridge starts.
    writeSettings({{"TransferRAW", false}});
    camsim::Simulator* camera = nullptr;
    ConnectUsb(camera);
    // Keeps only the skip and resume events, in order of arrival, so that others such as
    // NOTIFY_CONNECTED do not disturb the comparisons.
    auto skipEvents = [this] {
        std::vector<long> skips;
        for (long e : m_events.events())
            if (e == NOTIFY_IMAGES_SKIPPED || e == NOTIFY_TRANSFER_RESUMED)
                skips.push_back(e);
        return skips;
    };

    const std::uint32_t raw1 = camera->shoot(camsim::ImageKind::Raw).at(0);
    // The describing call alone skips and deletes the file, so no second call is needed to clear
    // it.
    ReadResult r = ReadNext(false);
    EXPECT_EQ(r.describe, RAVEL_ERR_SKIPPED);
    EXPECT_EQ(r.size, 0u);
    EXPECT_FALSE(camera->objectData(raw1).has_value());
    EXPECT_TRUE(skipEvents().empty());  // one skip is not reported yet

    camera->shoot(camsim::ImageKind::Raw);
    EXPECT_EQ(ReadNext(false).describe, RAVEL_ERR_SKIPPED);
    // The second skip in a row raises the event, and it appears once for the two skipped files.
    EXPECT_EQ(skipEvents(), (std::vector<long>{NOTIFY_IMAGES_SKIPPED}));

    // The first image of a transferred kind resumes, and so does every later one.
    for (int i = 0; i < 2; ++i) {
        camera->shoot(camsim::ImageKind::Jpeg);
        r = ReadNext();
        EXPECT_EQ(r.describe, RAVEL_OK);
        EXPECT_EQ(r.transfer, RAVEL_OK);
    }
    EXPECT_EQ(skipEvents(),
              (std::vector<long>{NOTIFY_IMAGES_SKIPPED, NOTIFY_TRANSFER_RESUMED, NOTIFY_TRANSFER_RESUMED}));
    // In a pair, the RAW is skipped and the JPEG still read.
    camera->shoot(camsim::ImageKind::RawJpeg);
    // The pair is stored RAW first, so the first read meets the RAW and reports the skip. The next
    // read finds the JPEG, format 0.
    EXPECT_EQ(ReadNext(false).describe, RAVEL_ERR_SKIPPED);
    r = ReadNext();
    EXPECT_EQ(r.transfer, RAVEL_OK);
    EXPECT_EQ(r.format, 0u);
}

TEST_F(HostImageTest, PictureCutMidTransferStaysOnTheCameraAndIsReadAfterTheReopen)
{
    camsim::Simulator* camera = nullptr;
    ConnectUsb(camera);
    const std::uint32_t handle = camera->shoot(camsim::ImageKind::Raw).at(0);
    const std::vector<std::uint8_t> expected = held(*camera, handle);
    // Describes only, because the cut has to be armed between the two calls. The second call is
    // therefore made by hand below, with the size found here.
    ReadResult r = ReadNext(false);
    ASSERT_EQ(r.describe, RAVEL_OK);
    ASSERT_EQ(r.size, expected.size());
    // The connection is cut halfway through the picture's data.
    camera->dropAfter(expected.size() / 2);
    std::vector<std::uint8_t> buffer(r.size);
    unsigned char flag = 0;
    EXPECT_EQ(m_api.ReadImage(&m_info, buffer.data(), &r.size, &r.format, &r.sourceKind, nullptr, nullptr, nullptr,
                              &flag, nullptr),
              RAVEL_ERR_IMAGE);
    // Deletion has to wait until the data has arrived in full, otherwise a broken connection would
    // lose the picture.
    EXPECT_TRUE(camera->objectData(handle).has_value()) << "deleted before it was delivered";

    ASSERT_TRUE(m_events.waitFor(NOTIFY_DISCONNECTED, 1, 12));
    // Waits for the second NOTIFY_CONNECTED, since ConnectUsb already saw the first. Reading
    // earlier could meet a camera that is not open yet.
    ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED, 2, 12));
    r = ReadNext();
    ASSERT_EQ(r.transfer, RAVEL_OK);
    EXPECT_TRUE(r.data == expected);
    EXPECT_FALSE(camera->objectData(handle).has_value());
}

TEST_F(HostImageTest, NoCameraOpenAndNoHandle)
{
    unsigned long size = 0;
    // ReadImage takes the address of the handle pointer, so a null handle can be passed behind a
    // valid address. This case is checked before InitBridge has run.
    _RAVEL_INFO* none = nullptr;
    EXPECT_EQ(m_api.ReadImage(&none, nullptr, &size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              RAVEL_ERR_NO_HANDLE);
    ASSERT_EQ(InitBridge(), RAVEL_OK);  // no camera anywhere
    // With a handle but no camera the result is an error, which keeps it apart from RAVEL_OK with
    // size 0, meaning an open camera with nothing to read.
    EXPECT_EQ(m_api.ReadImage(&m_info, nullptr, &size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              RAVEL_ERR_FAILED);
}

TEST_F(HostImageTest, SourceKindFollowsTheObjectsAssociationByte)
{
    camsim::Simulator* camera = nullptr;
    ConnectUsb(camera);
    // Pairs the association byte with the expected source kind. 0x06 is the simulator's default,
    // and 0x00 gives kind 0.
    const std::pair<std::uint8_t, unsigned long> cases[] = {{0x06, 1}, {0x03, 2}, {0x08, 3}, {0x00, 0}};
    for (const auto& [byte, kind] : cases) {
        // Set before the shot, so that the new object carries this byte.
        camera->setObjectOrigin(byte);
        camera->shoot(camsim::ImageKind::Jpeg);
        const ReadResult r = ReadNext();
        EXPECT_EQ(r.transfer, RAVEL_OK);
        // Cast to int because a uint8_t would be printed as a character.
        EXPECT_EQ(r.sourceKind, kind) << int(byte);
    }
}

TEST_F(HostImageTest, LiveViewObjectInTheQueueGoesToTheDoubleBuffer)
{
    camsim::Simulator* camera = nullptr;
    ConnectUsb(camera);
    camera->liveView();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls until the call that takes the frame raises its event. Calls made before the frame is
    // visible return RAVEL_OK as well.
    while (m_events.count(NOTIFY_LIVEVIEW_FRAME) == 0 && std::chrono::steady_clock::now() < deadline) {
        // Nonzero at the start, so the check for 0 below proves that the call wrote the size.
        unsigned long size = 77;
        unsigned int format = 99;
        unsigned long source = 99;
        EXPECT_EQ(
            m_api.ReadImage(&m_info, nullptr, &size, &format, &source, nullptr, nullptr, nullptr, nullptr, nullptr),
            RAVEL_OK);
        // Looked at right after the call, so the outputs checked are those of the very call that
        // consumed the frame.
        if (m_events.count(NOTIFY_LIVEVIEW_FRAME)) {
            EXPECT_EQ(size, 0u);
            EXPECT_EQ(format, 99u);  // unchanged for a live-view frame
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(m_events.count(NOTIFY_LIVEVIEW_FRAME), 1u);
    // The picture after it is read as usual.
    camera->shoot(camsim::ImageKind::Jpeg);
    EXPECT_EQ(ReadNext().transfer, RAVEL_OK);
}

TEST_F(HostImageTest, PriorityModeTakenByTheCameraIsSetBackAfterEachCall)
{
    camsim::Simulator* camera = nullptr;
    ConnectUsb(camera);
    // The camera moves itself to mode 2, while the bridge is expected to hold it at 1.
    ASSERT_TRUE(camera->setProperty(camsim::prop::PriorityMode, 2));
    unsigned long size = 0;
    // No picture has been taken, so this shows that the mode is restored even when the call finds
    // nothing to read.
    EXPECT_EQ(m_api.ReadImage(&m_info, nullptr, &size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              RAVEL_OK);
    EXPECT_EQ(camera->property(camsim::prop::PriorityMode), 1);
    EXPECT_EQ(m_events.count(NOTIFY_PRIORITY_RESTORED), 1u);
    // Already the host's mode: nothing to restore.
    EXPECT_EQ(m_api.ReadImage(&m_info, nullptr, &size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              RAVEL_OK);
    // Still 1: the event marks an actual change back, not each check.
    EXPECT_EQ(m_events.count(NOTIFY_PRIORITY_RESTORED), 1u);
}
