// The main interface and the live-view export as the host uses them, against a simulated camera through the real
// SDK and its model module.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BridgeCameraFixture.h"
#include "SetPropRecorder.h"
#include "camsim/ImageFactory.h"
#include "camsim/LiveViewScene.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"
#include "ravel/IRavel_Property.h"
#include "sdk/RSDKApiCodes.h"

namespace {

using bridgetest::BridgeCameraFixture;
using bridgetest::SetPropRecorder;

// The tests use these property codes to set up and read the simulated camera directly, past the
// bridge. The writes the bridge itself makes are checked through m_sets, which records SDK codes
// such as 0x3301, so the two kinds of number must not be compared with each other.
constexpr std::uint16_t kPriority = 0xD207, kMFAssist = 0xD026, kReleaseModes = 0xD208, kThroughImageZoom = 0xD01B;
constexpr std::uint16_t kLiveViewState = camsim::prop::LiveViewState;
constexpr std::uint16_t kPriorityValue = camsim::prop::PriorityValue;

// Whether the bytes are the simulator's live-view frame of that number (it carries its number in a comment).
bool IsFrame(const std::vector<std::uint8_t>& bytes, long size, std::uint32_t number)
{
    // The search ends at size and not at the end of the buffer, because a test reads several
    // frames into one large buffer and the tail of an earlier frame may still lie behind a shorter
    // one. The caller must pass a size no larger than bytes.
    const std::string comment = camsim::liveViewFrameComment(number);
    const auto end = bytes.begin() + size;
    return size > 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
           std::search(bytes.begin(), end, comment.begin(), comment.end()) != end;
}

// The base fixture supplies the camera and the bridge's main interface; this one adds a held
// session and a recorder of the property sets made on it. Tests can therefore check both what the
// camera ended up with and which writes led there.
class MainInterfaceTest : public BridgeCameraFixture {
protected:
    void SetUp() override
    {
        BridgeCameraFixture::SetUp();
        // A fatal failure inside the base SetUp returns from that function alone, so it has to be
        // asked for here. Without the check, holdSession() and info() would run on a bridge that
        // did not come up.
        if (HasFatalFailure())
            return;
        holdSession();
        m_sets = std::make_unique<SetPropRecorder>(info());
    }
    void TearDown() override
    {
        // The recorder was built from info(), so it goes before the base class takes the session
        // down.
        m_sets.reset();
        BridgeCameraFixture::TearDown();
    }
    // The camera's indexed value that computer priority adjusts, at an index.
    std::string priorityValue(std::uint32_t index)
    {
        // A value the camera does not have reads as "?", which matches none of the expected texts,
        // so the comparison fails visibly instead of an empty optional being read.
        return camera().propertyText(kPriorityValue, index).value_or("?");
    }
    std::unique_ptr<SetPropRecorder> m_sets;
};

TEST_F(MainInterfaceTest, ComputerPriorityAdjustsTheIndexedValueAndCameraPriorityPutsItBack)
{
    // 6 and 7 become 2 while the computer has priority and come back with the camera's; the other index stays.
    for (const char* value : {"6", "7"}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(camera().setPropertyText(kPriorityValue, value, 1));
        // The third argument asks for the value to be adjusted too. Starting from "6", index 1
        // goes to "2" and 6 is kept in lSavedPriorityValue; the switch back to mode 1 below writes
        // the 6 again. Indexes 0 and 2 hold "7", a value that would be adjusted, so their staying
        // "7" shows that index 1 alone is touched.
        EXPECT_EQ(m_main->SetAppCameraPriorityMode(2, 1000, true), 0);
        EXPECT_EQ(camera().property(kPriority), 2);
        EXPECT_EQ(m_main->GetAppCameraPriorityMode(0, 0), 2);
        EXPECT_EQ(priorityValue(1), "2");
        EXPECT_EQ(info()->lSavedPriorityValue, std::stol(value));

        EXPECT_EQ(m_main->SetAppCameraPriorityMode(1, 1000, true), 0);
        EXPECT_EQ(camera().property(kPriority), 1);
        EXPECT_EQ(priorityValue(1), value);
        EXPECT_EQ(priorityValue(2), "7");
        EXPECT_EQ(priorityValue(0), "7");
    }
    EXPECT_EQ(m_sets->codes(), (std::vector<long>(4, RSDK_API_PRIORITY_VALUE_SET)))
        << "two adjusting writes for each value, besides the mode's own sets";

    // A value other than 6 or 7 is left alone, and without adjust nothing but the mode changes.
    ASSERT_TRUE(camera().setPropertyText(kPriorityValue, "3", 1));
    EXPECT_EQ(m_main->SetAppCameraPriorityMode(2, 1000, true), 0);
    EXPECT_EQ(priorityValue(1), "3");
    // The value read is saved even when it needs no adjusting, so a saved value alone does not
    // mean that something must be written back.
    EXPECT_EQ(info()->lSavedPriorityValue, 3);
    EXPECT_EQ(m_main->SetAppCameraPriorityMode(1, 1000, true), 0);
    EXPECT_EQ(priorityValue(1), "3");
    ASSERT_TRUE(camera().setPropertyText(kPriorityValue, "7", 1));
    // "7" would become "2" if adjusting were on, so this value shows that the false argument is
    // what holds the write back.
    EXPECT_EQ(m_main->SetAppCameraPriorityMode(2, 1000, false), 0);
    EXPECT_EQ(m_main->SetAppCameraPriorityMode(1, 1000, false), 0);
    EXPECT_EQ(priorityValue(1), "7");
    EXPECT_EQ(camera().property(kPriority), 1);
    EXPECT_EQ(m_sets->codes().size(), 4u) << "no adjusting write since";

    // The camera changed on its own: a query that stores takes the camera's mode.
    camera().setProperty(kPriority, 2);
    // The session remembers mode 1 from the last set while the camera now holds 2, which tells the
    // two sources apart: with a second argument of 0 the answer is the remembered 1, with 1 it is
    // the camera's 2. The reset then brings the remembered mode back to 1.
    EXPECT_EQ(m_main->GetAppCameraPriorityMode(1, 0), 1);
    EXPECT_EQ(m_main->GetAppCameraPriorityMode(1, 1), 2);
    m_main->ReSetAppCameraPriorityMode();
    EXPECT_EQ(m_main->GetAppCameraPriorityMode(0, 0), 1);
}

TEST_F(MainInterfaceTest, AnIndexedValueTheCameraDoesNotGiveLeavesCameraPriorityWithoutAWrite)
{
    // The read of the value fails: the mode changes, nothing is adjusted, and camera priority writes nothing back.
    camera().failPropertyRead(kPriorityValue, ptp::rc::GeneralError, 1);
    // The value on the camera is "7", which a successful read would have turned into "2". That it
    // stays "7" shows the adjusting write depends on the read, and the empty record at the end
    // shows that camera priority does not write back a value that was not adjusted.
    EXPECT_EQ(m_main->SetAppCameraPriorityMode(2, 1000, true), 0);
    EXPECT_EQ(camera().property(kPriority), 2);
    EXPECT_EQ(priorityValue(1), "7");
    EXPECT_EQ(m_main->SetAppCameraPriorityMode(1, 1000, true), 0);
    EXPECT_EQ(priorityValue(1), "7");
    EXPECT_TRUE(m_sets->codes().empty());
}

TEST_F(MainInterfaceTest, PriorityChangeRetriesABusyCameraWithinItsTimeOut)
{
    // Two busy answers are used up well within the 3000 ms allowed, so the third try sets the
    // mode.
    camera().failNext(ptp::op::SetDevicePropValue, ptp::rc::DeviceBusy, 2);
    EXPECT_EQ(m_main->SetAppCameraPriorityMode(2, 3000, true), 0);
    EXPECT_EQ(camera().property(kPriority), 2);
    EXPECT_EQ(priorityValue(1), "2") << "the value is adjusted once the mode is set";

    // A thousand busy answers outlast the 200 ms time-out, so this change has to fail. The ones
    // left over are cleared before the next successful change is tried.
    camera().failNext(ptp::op::SetDevicePropValue, ptp::rc::DeviceBusy, 1000);
    EXPECT_NE(m_main->SetAppCameraPriorityMode(1, 200, true), 0);
    camera().failNext(ptp::op::SetDevicePropValue, 0, 0);
    // The remembered mode must still be 2 after the failure. Taking over mode 1 here would lose
    // track of the adjusted value, and the last switch could then not put the "7" back.
    EXPECT_EQ(m_main->GetAppCameraPriorityMode(0, 0), 2);
    EXPECT_EQ(priorityValue(1), "2") << "a mode change that failed puts nothing back";
    EXPECT_EQ(m_main->SetAppCameraPriorityMode(1, 1000, true), 0);
    EXPECT_EQ(priorityValue(1), "7");
}

TEST_F(MainInterfaceTest, LiveViewStartsAndStopsThroughTheCamera)
{
    // The expected SDK codes further down follow the calls: 0x3301 for this start, 0x3302 for the
    // stop and 0x3334 for the start of the local variant, which leaves the camera's state at 2
    // instead of 1.
    EXPECT_EQ(m_main->SetAppStartLiveView(0, RunningFunction{1}), 0);
    EXPECT_EQ(m_main->IsAppStartLiveView(), 1);
    EXPECT_EQ(camera().property(kLiveViewState), 1);
    EXPECT_EQ(m_main->SetAppStopLiveView(RunningFunction{1}), 0);
    EXPECT_EQ(m_main->IsAppStartLiveView(), 0);
    EXPECT_EQ(camera().property(kLiveViewState), 0);
    m_main->SetLiveviewLocalSupport(true);
    EXPECT_EQ(m_main->SetAppStartLiveView(0, RunningFunction{1}), 0);
    EXPECT_EQ(camera().property(kLiveViewState), 2);  // the local variant
    EXPECT_EQ(m_sets->codes(), (std::vector<long>{0x3301, 0x3302, 0x3334}));

    // Seamless live view: function 0 changes only the flags; a stop for shooting marks the restart.
    m_main->SetLiveviewSeamlessSupport(true);
    // Live view is running on the camera at this point. The stop and start with function 0 turn
    // IsAppStartLiveView() off and on again, while the record stays at three codes, so neither of
    // them reached the camera.
    EXPECT_EQ(m_main->SetAppStopLiveView(RunningFunction{0}), 0);
    EXPECT_EQ(m_main->IsAppStartLiveView(), 0);
    EXPECT_EQ(m_main->SetAppStartLiveView(0, RunningFunction{0}), 0);
    EXPECT_EQ(m_main->IsAppStartLiveView(), 1);
    EXPECT_EQ(m_sets->codes().size(), 3u);
    EXPECT_EQ(m_main->SetAppStopLiveView(RunningFunction{3}), 0);
    EXPECT_TRUE(info()->boRestartLiveviewForShooting);

    // Clearing the flag by hand makes the session look closed without disconnecting the camera.
    // Start and stop then give -1, and the flag is put back so that teardown finds the session as
    // it was.
    info()->boOpen = false;
    EXPECT_EQ(m_main->SetAppStartLiveView(0, RunningFunction{1}), -1);
    EXPECT_EQ(m_main->SetAppStopLiveView(RunningFunction{1}), -1);
    info()->boOpen = true;
}

TEST_F(MainInterfaceTest, LiveViewWithMFAssistSavesTheCamerasModeAndPutsItBack)
{
    camera().setProperty(kMFAssist, 3);
    m_main->SetMFAssistSupport(true);
    m_main->SetLiveviewSeamlessSupport(true);
    // Starting with MF assist first saves the camera's mode, 3, in the session and then sets the
    // camera to 1. The order matters: saving after the set would keep 1 and lose the mode to
    // restore.
    EXPECT_EQ(m_main->SetAppStartLiveView(1, RunningFunction{1}), 0);
    EXPECT_EQ(camera().property(kMFAssist), 1);  // standard while live view runs
    EXPECT_EQ(info()->lMFAssistMode, 3);
    // The camera now differs from the saved mode. If the second start saved again, 2 would replace
    // 3 and the restore would bring back the wrong mode.
    camera().setProperty(kMFAssist, 2);
    EXPECT_EQ(m_main->SetAppStartLiveView(1, RunningFunction{1}), 0);
    EXPECT_EQ(info()->lMFAssistMode, 3) << "a saved mode is kept";
    m_main->RestoreMFAssistMode();
    EXPECT_EQ(camera().property(kMFAssist), 3);
    // Zero stands for no saved mode, so after a restore the next start can save the camera's mode
    // afresh.
    EXPECT_EQ(info()->lMFAssistMode, 0);
    EXPECT_EQ(m_main->SetMFAssistStandard(), 0);
    EXPECT_EQ(camera().property(kMFAssist), 1);
}

TEST_F(MainInterfaceTest, LiveViewFramesFillTheDoubleBufferInArrivalOrder)
{
    // Without a stream of its own the camera makes a frame for each request, numbered in turn.
    camera().setLiveViewFps(0);
    // The camera refuses frames while live view is stopped.
    EXPECT_EQ(m_getLiveviewData(&m_info), RAVEL_ERR_IMAGE);
    // A refused request raises no event and uses up no frame number, which is why the first frame
    // stored below is number 1.
    EXPECT_EQ(m_events.count(NOTIFY_LIVEVIEW_FRAME), 0u);
    EXPECT_EQ(m_main->SetAppStartLiveView(0, RunningFunction{1}), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_getLiveviewData(&m_info), RAVEL_OK);
    EXPECT_EQ(m_events.count(NOTIFY_LIVEVIEW_FRAME), 3u);

    std::vector<std::uint8_t> buffer(RAVEL_LIVEVIEW_BUFFER_SIZE);
    long size = 1;
    // A buffer of one byte is too small: the call gives -2, writes the needed length to size and
    // keeps the frame. A caller can therefore ask for the length first and then read the same
    // frame.
    EXPECT_EQ(m_main->GetLiveVIewImage(buffer.data(), &size), -2);
    const long firstSize = size;
    EXPECT_GT(firstSize, 1);
    // Each successful read replaces size with the frame's length, so the full capacity must be set
    // again before the next call. Otherwise a slightly larger frame would be turned down as not
    // fitting.
    size = static_cast<long>(buffer.size());
    ASSERT_EQ(m_main->GetLiveVIewImage(buffer.data(), &size), 0);
    EXPECT_EQ(size, firstSize) << "the frame stays for a larger buffer";
    EXPECT_TRUE(IsFrame(buffer, size, 1));
    size = static_cast<long>(buffer.size());
    // Frame 1 went into one half and frame 2 into the other. Nothing had been read when frame 3
    // came, so it replaced frame 2 and left frame 1, which was next to be read. The reads
    // therefore give 1, then 3, then -1 for an empty buffer, and that last call leaves size alone.
    ASSERT_EQ(m_main->GetLiveVIewImage(buffer.data(), &size), 0);
    EXPECT_TRUE(IsFrame(buffer, size, 3)) << "the third frame overwrote the second in the half not read next";
    size = static_cast<long>(buffer.size());
    EXPECT_EQ(m_main->GetLiveVIewImage(buffer.data(), &size), -1);
    EXPECT_EQ(size, static_cast<long>(buffer.size()));

    EXPECT_EQ(m_main->SetAppStopLiveView(RunningFunction{1}), 0);
    EXPECT_EQ(m_getLiveviewData(&m_info), RAVEL_ERR_IMAGE);
    EXPECT_EQ(m_events.count(NOTIFY_LIVEVIEW_FRAME), 3u);
    info()->boOpen = false;
    // A closed session gives a different error from a camera that refuses the frame, so the host
    // can tell the two apart.
    EXPECT_EQ(m_getLiveviewData(&m_info), RAVEL_ERR_FAILED);
    info()->boOpen = true;
}

TEST_F(MainInterfaceTest, AShotStopsLiveViewAndTakesBackTheZoomThenTheTransferRestartsIt)
{
    ASSERT_TRUE(camera().setPropertyValues(kReleaseModes, {0x104}));
    EXPECT_EQ(m_main->SetAppStartLiveView(0, RunningFunction{1}), 0);
    // The zoom is set on the camera and also told to the session, so that both agree before the
    // shot.
    camera().setProperty(kThroughImageZoom, 4);
    m_main->SetThroughImageZoom(4);
    EXPECT_EQ(m_shoot(&m_info), RAVEL_OK);
    // The order of the codes is part of the check: 0x3301 from the start, then 0x3302 as the shot
    // stops live view, then 0x3327 as the zoom goes from 4 back to 1.
    EXPECT_EQ(m_sets->codes(), (std::vector<long>{0x3301, 0x3302, 0x3327}));
    EXPECT_EQ(camera().property(kThroughImageZoom), 1);
    EXPECT_EQ(m_main->IsAppReStartLiveView(), 1);

    // The picture's transfer starts live view again and gives the camera its priority back.
    ASSERT_FALSE(readPicture().empty());
    // The restart mark left by the shot is used up by the transfer: 0x3301 is sent once more and
    // the mark is cleared, so a later transfer would not start live view a second time.
    EXPECT_EQ(m_sets->codes().back(), 0x3301);
    EXPECT_EQ(m_main->IsAppReStartLiveView(), 0);
    EXPECT_EQ(camera().property(kPriority), 1);

    // A common model keeps its zoom.
    m_main->SetCommonModel(1);
    camera().setProperty(kThroughImageZoom, 4);
    EXPECT_EQ(m_shoot(&m_info), RAVEL_OK);
    EXPECT_EQ(camera().property(kThroughImageZoom), 4);
}

TEST_F(MainInterfaceTest, HostReleasesReportShotsAndMarkLiveViewForRestart)
{
    ASSERT_TRUE(camera().setPropertyValues(kReleaseModes, {0x104, 0x200, 0x300, 15}));
    long afStatus = 0;
    EXPECT_EQ(m_main->AppRelease(0x104, &afStatus), 0);
    // One picture exists after the first release. The count is 2 after the extended release
    // further down, so the releases 0x200, 4 and 15 in between made no picture.
    EXPECT_EQ(camera().objectHandles().size(), 1u);
    EXPECT_EQ(m_main->AppRelease(0x200, &afStatus), 0);
    EXPECT_EQ(m_main->AppRelease(4, &afStatus), 0);

    // This sets the session's live-view flags without starting live view on the camera: running,
    // with no restart wanted. The restart mark seen after the cancel in shoot mode 0 can therefore
    // come from that cancel alone.
    m_main->SetAppLiveViewMode(1, 0);
    m_main->SetShootMode(ShootMode{2});
    EXPECT_EQ(m_main->AppRelease(15, &afStatus), 0);
    EXPECT_EQ(m_main->IsAppReStartLiveView(), 0) << "a cancel in shoot mode 2 keeps live view";
    m_main->SetShootMode(ShootMode{0});
    EXPECT_EQ(m_main->AppRelease(15, &afStatus), 0);
    EXPECT_EQ(m_main->IsAppReStartLiveView(), 1);

    // The extended release: half press, full press and let go, then the wait while the camera captures.
    long status = 0;
    EXPECT_EQ(m_main->AppReleaseEX(0x30003, &status), 0);
    EXPECT_EQ(camera().objectHandles().size(), 2u);
    EXPECT_EQ(m_events.count(NOTIFY_SHUTTER_RELEASED), 1u);

    // A refused release gives the camera's error number, never success.
    camera().failNext(ptp::op::InitiateCapture, ptp::rc::GeneralError, 100);
    // The failure is set for 100 captures so that a repeated try cannot succeed. What is left of
    // it is cleared before the result is checked.
    const long refused = m_main->AppRelease(0x104, &afStatus);
    camera().failNext(ptp::op::InitiateCapture, 0, 0);
    EXPECT_NE(refused, 0);
    info()->boOpen = false;
    EXPECT_EQ(m_main->AppRelease(0x104, &afStatus), -1);
    info()->boOpen = true;
}

// Test images come from the simulator with shot number 5, which is where the 0005 in the expected
// file names comes from. The helpers read and change the big-endian fields of a raw file, so a
// test can damage one offset or length and leave the rest valid.
class ImageSlotsTest : public MainInterfaceTest {
protected:
    static std::vector<std::uint8_t> image(camsim::ImageFormat format)
    {
        camsim::ImageSpec spec;
        spec.shot = 5;
        spec.format = format;
        return camsim::makeImage(spec).bytes();
    }
    static void putBigEndian(std::vector<std::uint8_t>& data, std::size_t at, std::uint32_t value)
    {
        // The shifts are 24, 16, 8 and 0, so the highest byte comes first: 0x01020304 is stored as
        // 01 02 03 04.
        for (int i = 0; i < 4; ++i)
            data[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
    static std::uint32_t bigEndian(const std::vector<std::uint8_t>& data, std::size_t at)
    {
        // The first byte is widened before its shift because a byte of 0x80 or more, promoted to
        // int and moved up by 24, would not fit a signed int. The other three shifts stay in
        // range.
        return std::uint32_t(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
    }
    std::string file(const std::string& name, const std::vector<std::uint8_t>& data)
    {
        const std::string path = m_home.file(name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
        return path;
    }
};

TEST_F(ImageSlotsTest, TheJpegInsideARawFileWithItsOffsetsChecked)
{
    auto raw = image(camsim::ImageFormat::Raw);
    const std::uint32_t offset = bigEndian(raw, camsim::kRawJpegOffsetField);
    const std::uint32_t length = bigEndian(raw, camsim::kRawJpegLengthField);
    long size = 0;
    // Without an output buffer the call gives the full length of the embedded JPEG. With one, size
    // is the capacity going in and the number of bytes copied coming out, so a buffer of 100
    // receives the first 100 bytes and still counts as success.
    ASSERT_EQ(m_main->GetRawInJpeg(raw.data(), static_cast<long>(raw.size()), nullptr, &size), 0);
    EXPECT_EQ(size, static_cast<long>(length));
    std::vector<std::uint8_t> out(100, 0);
    size = 100;
    ASSERT_EQ(m_main->GetRawInJpeg(raw.data(), static_cast<long>(raw.size()), out.data(), &size), 0);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(std::memcmp(out.data(), raw.data() + offset, 100), 0);

    // Offsets beyond the data are refused; data that is no Exif JPEG gives 0 and no output.
    auto beyond = raw;
    // A length equal to the whole file, counted from an offset inside it, must run past the end.
    // The refusal leaves size at 7.
    putBigEndian(beyond, camsim::kRawJpegLengthField, static_cast<std::uint32_t>(raw.size()));
    size = 7;
    EXPECT_EQ(m_main->GetRawInJpeg(beyond.data(), static_cast<long>(beyond.size()), out.data(), &size), -6);
    EXPECT_EQ(size, 7);
    auto plain = raw;
    // The two start bytes of the JPEG stay and the 64 bytes after them are cleared, which removes
    // the Exif header. The result is 0 as for a success, so a caller has to look at size, still 7
    // here, to see that nothing was copied.
    std::memset(plain.data() + offset + 2, 0, 64);
    EXPECT_EQ(m_main->GetRawInJpeg(plain.data(), static_cast<long>(plain.size()), out.data(), &size), 0);
    EXPECT_EQ(size, 7);
}

TEST_F(ImageSlotsTest, TheJpegInsideAHeifFileIsCutToTheCallersBuffer)
{
    auto heif = image(camsim::ImageFormat::Heif);
    long size = 0;
    ASSERT_EQ(m_main->GetHeifInJpeg(heif.data(), static_cast<long>(heif.size()), nullptr, &size), 0);
    ASSERT_GT(size, 100);
    std::vector<std::uint8_t> whole(static_cast<std::size_t>(size));
    ASSERT_EQ(m_main->GetHeifInJpeg(heif.data(), static_cast<long>(heif.size()), whole.data(), &size), 0);
    EXPECT_EQ(whole[0], 0xFF);
    EXPECT_EQ(whole[1], 0xD8);
    // The extra byte is a guard: size says 64, so a copy that ran one byte too far would overwrite
    // the 0xEE at index 64.
    std::vector<std::uint8_t> small(64 + 1, 0xEE);
    size = 64;
    ASSERT_EQ(m_main->GetHeifInJpeg(heif.data(), static_cast<long>(heif.size()), small.data(), &size), 0);
    EXPECT_EQ(size, 64);
    EXPECT_EQ(small[64], 0xEE);
    std::vector<std::uint8_t> junk(200, 0x11);
    EXPECT_EQ(m_main->GetHeifInJpeg(junk.data(), 200, small.data(), &size), -6);
}

TEST_F(ImageSlotsTest, MediaFileNamesOfSavedPictures)
{
    struct Case {
        camsim::ImageFormat format;
        ImageFormat slotFormat;
        const char* expected;
    };
    for (const Case& c : {Case{camsim::ImageFormat::Jpeg, IMAGE_FORMAT_JPEG, "KRVL0005.JPG"},
                          Case{camsim::ImageFormat::Raw, IMAGE_FORMAT_RAW, "KRVL0005.RQX"},
                          Case{camsim::ImageFormat::Heif, IMAGE_FORMAT_HEIF, "KRVL0005.heic"}}) {
        SCOPED_TRACE(c.expected);
        // All three formats are written to the same path, which has no extension, so the format
        // must come from the argument and not from the file's name.
        const std::string path = file("picture", image(c.format));
        char name[261] = {}, folder[261] = {};
        ASSERT_TRUE(m_main->GetExifMediaFileName(path.c_str(), name, folder, c.slotFormat));
        EXPECT_STREQ(name, c.expected);
        EXPECT_STREQ(folder, "100KRVLX");
    }
    auto raw = image(camsim::ImageFormat::Raw);
    // The JPEG is said to begin ten bytes before the end of the file, so its unchanged length
    // reaches beyond the data. The call has to fail and leave the caller's name as it was.
    putBigEndian(raw, camsim::kRawJpegOffsetField, static_cast<std::uint32_t>(raw.size() - 10));
    const std::string beyond = file("beyond.RQX", raw);
    char name[261] = "untouched";
    EXPECT_FALSE(m_main->GetExifMediaFileName(beyond.c_str(), name, nullptr, IMAGE_FORMAT_RAW));
    EXPECT_STREQ(name, "untouched");
    EXPECT_FALSE(m_main->GetExifMediaFileName(m_home.file("missing").c_str(), name, nullptr, IMAGE_FORMAT_JPEG));
    EXPECT_FALSE(m_main->GetExifMediaFileName(file("empty", {}).c_str(), name, nullptr, IMAGE_FORMAT_JPEG));
}

TEST_F(MainInterfaceTest, SettingsInterfaceReadsAndWritesTheFileAndTellsTheHost)
{
    auto* property = createIF<IRavel_Property>(RAVEL_IF_PROPERTY);
    ASSERT_NE(property, nullptr);
    _RAVEL_PROPERTY record{};
    EXPECT_EQ(property->ReadProperty(&record), 0);
    EXPECT_EQ(m_events.count(NOTIFY_PROPERTY_READ), 1u);
    EXPECT_EQ(record.connectType, 1);
    // The changed flag is written through this object and read back below by a second one that has
    // no session, which shows that the value went through the settings file.
    record.bFolderSync = true;
    EXPECT_EQ(property->WriteProperty(&record), 0);
    EXPECT_EQ(m_events.count(NOTIFY_PROPERTY_WRITTEN), 1u);
    property->release();

    // Made before Init: the file only, no event; the media record cannot be set, so the write reports -1.
    void* object = nullptr;
    ASSERT_EQ(m_api.CreateIF(nullptr, RAVEL_IF_PROPERTY, &object), RAVEL_OK);
    auto* detached = static_cast<IRavel_Property*>(object);
    _RAVEL_PROPERTY again{};
    EXPECT_EQ(detached->ReadProperty(&again), 0);
    EXPECT_TRUE(again.bFolderSync);
    // The -1 reports the part that needs a session. The event counts after it stay at 1, since
    // this object has no host to tell.
    EXPECT_EQ(detached->WriteProperty(&again), -1);
    EXPECT_EQ(m_events.count(NOTIFY_PROPERTY_READ), 1u);
    EXPECT_EQ(m_events.count(NOTIFY_PROPERTY_WRITTEN), 1u);
    detached->release();
}

// An object made without a session answers every slot without touching one.
TEST_F(MainInterfaceTest, EverySlotOfAnObjectWithoutASessionIsSafe)
{
    // Setters are called with values that differ from the defaults, and the getters after them
    // must still give the defaults, so a value kept anywhere would show. Actions such as a release
    // or a live-view start answer -1.
    void* object = nullptr;
    ASSERT_EQ(m_api.CreateIF(nullptr, RAVEL_IF_MAIN, &object), RAVEL_OK);
    IRavel* m = static_cast<IRavel*>(object);
    long value = 0;
    char text[261] = {};
    _CAMERA_CONDITION condition{};
    EXPECT_EQ(m->SetAppCameraPriorityMode(2, 10, true), -1);
    EXPECT_EQ(m->SetTempPCPriorityModeForShoot(), -1);
    m->ReSetAppCameraPriorityMode();
    EXPECT_EQ(m->GetAppCameraPriorityMode(1, 1), 0);
    EXPECT_EQ(m->SetAppStartLiveView(1, RunningFunction{1}), -1);
    EXPECT_EQ(m->SetAppStopLiveView(RunningFunction{1}), -1);
    EXPECT_EQ(m->IsAppStartLiveView(), 0);
    EXPECT_EQ(m->IsAppReStartLiveView(), 0);
    m->SetAppLiveViewMode(1, 1);
    m->SetShootMode(ShootMode{2});
    EXPECT_EQ(m->GetShootMode(), ShootMode{});
    EXPECT_EQ(m->GetCameraHandle(), nullptr);
    m->GetCameraCondition(&condition);
    EXPECT_EQ(m->GetLiveVIewImage(reinterpret_cast<unsigned char*>(text), &value), -1);
    m->GetDefaultFolder(text, 1);
    // The default folder does not depend on a session, so a text is expected here too.
    EXPECT_NE(text[0], '\0');
    m->GetUserDocumentsFolder(text, 0);
    EXPECT_EQ(m->AppRelease(0x104, &value), -1);
    EXPECT_EQ(m->AppReleaseEX(0x30003, &value), -1);
    m->SetImageInfomation(text, text, text);
    m->GetImageInfomation(text, text, text);
    m->SetDummyShoot(1);
    EXPECT_EQ(m->GetDummyShoot(), 0);
    EXPECT_EQ(m->GetDummyShootEventHandle(), nullptr);
    m->SetThroughImageZoom(2);
    m->Reserved29();
    EXPECT_EQ(m->GetConnectStatus(), 0);
    m->SetCanShoot(false);
    EXPECT_EQ(m->IsCanShoot(), 0);
    m->GetBufferCapacity(&value, nullptr);
    m->SetBufferCapacity(1, 2);
    m->SetCommonModel(1);
    EXPECT_EQ(m->GetOpenExCameraMode(), 0);
    m->EnterCriticalSectionForBackup(1);
    m->LeaveCriticalSectionForBackup(1);
    m->SetMFAssistSupport(true);
    m->RestoreMFAssistMode();
    // This call gives 0 without a session, unlike the live-view and release calls, so its result
    // does not tell the host that a camera was reached.
    EXPECT_EQ(m->SetMFAssistStandard(), 0);
    m->SetLiveviewSeamlessSupport(true);
    m->SetRestartLiveviewForShooting(true);
    m->SetErrorAnalyseAddictionSupport(true);
    // A bound SDK would retry 0x1006, the busy answer. Without a session there is nothing to retry
    // on, so both questions are answered with false.
    EXPECT_FALSE(m->IsRetryWithErrorCode(0x1006, false));
    EXPECT_FALSE(m->IsRetryBySetForceModeShoot(0x1016));
    m->SetShutDown(true);
    m->SetTransferHEIFSupport(false);
    m->SetLiveviewLocalSupport(true);
    m->SetAbortGetCameraCondition(true);
    EXPECT_EQ(m->GetAbortReadImage(), 0);
    m->SetAbortReadImage(true);
    m->SetBulkGettingProperties(true);
    EXPECT_EQ(m->GetBulkGettingProperties(), 0);
    m->SetCameraConditionCopy(condition);
    EXPECT_FALSE(m->GetWifiConnected());
    m->SetIntervalWifiSessionThread(5);
    m->SetGetLiveviewDataSupport(true);
    m->SetSettingDisconnect(true);
    EXPECT_EQ(m->release(), 0);
}

TEST_F(MainInterfaceTest, FlagSlotsStoreIntoTheSession)
{
    m_main->SetCanShoot(false);
    EXPECT_EQ(m_main->IsCanShoot(), 0);
    m_main->SetBufferCapacity(12, 34);
    long shootable = 0, total = 0;
    m_main->GetBufferCapacity(&shootable, &total);
    EXPECT_EQ(shootable, 12);
    EXPECT_EQ(total, 34);
    m_main->SetErrorAnalyseAddictionSupport(true);
    // The slot has to reach the SDK object itself, because the retry decision reads the flag
    // there. With it set, 0x1016 is retried once: true before a retry, false after one.
    EXPECT_TRUE(bridgetest::sdkField(info(), &CKorvSDK::boForceModeRetry).load());
    EXPECT_TRUE(m_main->IsRetryWithErrorCode(0x1016, false));
    EXPECT_FALSE(m_main->IsRetryWithErrorCode(0x1016, true));
    EXPECT_EQ(m_main->GetCameraHandle(), info()->hCamera.load());
    EXPECT_EQ(m_main->GetConnectStatus(), 1);
    EXPECT_FALSE(m_main->GetWifiConnected());
    char longText[600];
    // The text has 599 characters and is cut to 255, which with the terminator fills a field of
    // 256. A null text is stored as an empty one.
    std::memset(longText, 'x', sizeof longText - 1);
    longText[sizeof longText - 1] = '\0';
    m_main->SetImageInfomation(longText, nullptr, longText);
    char c1[256] = {}, c2[257] = {}, comment[256] = {};
    m_main->GetImageInfomation(c1, c2, comment);
    EXPECT_EQ(std::strlen(c1), 255u);
    EXPECT_STREQ(c2, "");
    EXPECT_EQ(std::strlen(comment), 255u);
}

// The camera's copyright texts and user comment, which the session thread reads once as it opens the camera.
class ConnectionTextsTest : public bridgetest::BridgeHostFixture {
protected:
    static constexpr std::uint16_t kCopyright = camsim::prop::Copyright, kUserComment = 0xD100;

    // Opens the camera through the bridge and gives the texts the main interface then holds.
    void connectAndRead(std::string* first, std::string* second, std::string* comment)
    {
        ASSERT_EQ(InitBridge(), RAVEL_OK);
        // The texts are read on the session thread, so asking for them before this event could
        // find them still empty.
        ASSERT_TRUE(m_events.waitFor(NOTIFY_CONNECTED)) << "the camera was not opened";
        void* object = nullptr;
        ASSERT_EQ(m_api.CreateIF(m_info, RAVEL_IF_MAIN, &object), RAVEL_OK);
        auto* main = static_cast<IRavel*>(object);
        char c1[256] = {}, c2[257] = {}, text[256] = {};
        main->GetImageInfomation(c1, c2, text);
        main->release();
        *first = c1;
        *second = c2;
        *comment = text;
    }
};

TEST_F(ConnectionTextsTest, TheCameraTextsAreReadThroughTheModuleAtConnection)
{
    camsim::Simulator& camera = UsbCamera("Q-M3");
    const std::string longest(254, 'C');
    ASSERT_TRUE(camera.setPropertyText(kCopyright, "Ada Quill", 1));
    ASSERT_TRUE(camera.setPropertyText(kCopyright, longest, 2));
    ASSERT_TRUE(camera.setPropertyText(kUserComment, "studio tether", 0));
    std::string first, second, comment;
    connectAndRead(&first, &second, &comment);
    EXPECT_EQ(first, "Ada Quill");
    EXPECT_EQ(second, longest);
    EXPECT_EQ(comment, "studio tether");
}

TEST_F(ConnectionTextsTest, ACameraThatRefusesItsCopyrightIsOpenedWithoutTheTexts)
{
    camsim::Simulator& camera = UsbCamera("Q-M3");
    ASSERT_TRUE(camera.setPropertyText(kCopyright, "Ada Quill", 1));
    ASSERT_TRUE(camera.setPropertyText(kUserComment, "studio tether", 0));
    camera.failPropertyRead(kCopyright, ptp::rc::GeneralError, 1000);
    // The "?" shows whether the texts were really fetched: a fatal failure inside connectAndRead
    // returns from that function alone and would leave the "?" in place, so the checks for empty
    // texts below would fail.
    std::string first = "?", second = "?", comment = "?";
    connectAndRead(&first, &second, &comment);
    camera.failPropertyRead(kCopyright, 0, 0);
    EXPECT_TRUE(connected());
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "");
    EXPECT_EQ(comment, "") << "the comment is read only after the copyright";
}

}  // namespace
