// The live view through the panels as a host drives them, over the tether service, the real bridge, SDK and model
// modules and camsim: frames through the hub to its listeners and the navigator's copy, start, stop and zoom in the
// camera's order, the geometry against the pixels of camsim's frames, the zoom position and the area modes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "CamsimBodies.h"
#include "PanelFixture.h"
#include "camsim/LiveViewScene.h"
#include "imaging/IO_Stream.h"
#include "imaging/Image_Buffers.h"
#include "imaging/JPEG_JIFReader.h"
#include "panels/framework/PanelNotifyCodes.h"
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "panels/liveview/LiveViewNotifyCodes.h"
#include "ptp/Codes.h"

using namespace panelstest;

namespace {

// Runs the hub, the navigator and the switch panel together on a simulated camera, and checks them
// against what the camera recorded and what its frames show. Make builds the panels and sets a
// report sink that counts passed frames and collects the hub's codes; WaitFrames waits on that
// count. A test then usually clears the camera's history, acts through a panel, and compares the
// ordered writes, while HubPicture decodes the newest frame so that zoom and geometry are judged
// from pixels. Any look at a frame buffer is made under its owner's frame lock.
constexpr std::uint16_t kThroughImageZoom = 0xD01B, kLiveViewSize = 0xD174, kImageSize = 0x5003;
constexpr std::uint16_t kAFMode = 0x501C, kNumberFocusPoint = 0xD025;

// A frame decoded by the image library.
struct Picture {
    unsigned width = 0, height = 0;
    // Three bytes a pixel, red, green, blue, row after row with no padding; luma and the patch
    // count index it on that basis.
    std::vector<std::uint8_t> rgb;
    // The weights add up to 1000, so the result stays within 0 to 255: white gives 255 and pure
    // green 149. The caller keeps x and y inside the picture.
    int luma(unsigned x, unsigned y) const
    {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
    }
};

std::optional<Picture> Decode(const std::uint8_t* bytes, long size)
{
    if (!bytes || size <= 0)
        return std::nullopt;
    // The stream takes a pointer to writable bytes, and the frame is const. The copy lives until
    // the function returns, so it outlasts the reader that works on it.
    std::vector<std::uint8_t> copy(bytes, bytes + size);
    std::uint32_t length = static_cast<std::uint32_t>(copy.size());
    FileStream stream;
    stream.open(copy.data(), &length, false);
    JPEG_JIFReader reader(stream);
    Image_RGB* out = nullptr;
    // The order counts: readRGB is reached only when analyze has reported no error. A null image
    // is treated as a failure too, before anything is read from it.
    if (reader.analyze() || reader.readRGB(out) || !out)
        return std::nullopt;
    Picture p{static_cast<unsigned>(out->width()), static_cast<unsigned>(out->height()), {}};
    // The pixels are copied out before the library's image is deleted, so a Picture owns all it
    // needs and can outlive the frame.
    p.rgb.assign(out->data(), out->data() + static_cast<std::size_t>(p.width) * p.height * 3);
    delete out;
    return p;
}

bool CarriesNumber(const std::uint8_t* bytes, long size)
{
    static const std::string prefix = "frame ";
    // The size is tested first, so an empty frame is never searched, whatever its pointer is.
    return size > 0 && std::search(bytes, bytes + size, prefix.begin(), prefix.end()) != bytes + size;
}

// The live-view panels the way the panel host makes them: the hub first, the others fed through it.
class LiveViewPanels : public PanelFixture {
protected:
    void Make()
    {
        // The pointers are borrowed from the host and are cleared before it makes its panels, so
        // none of them can still point at an earlier set if the setup ends early.
        m_hub = nullptr;
        m_nav = nullptr;
        m_switch = nullptr;
        Host({PanelEntry{"liveview", [] { return PanelRef::Adopt(new KVTCtrlLiveview()); }, 0, 0},
              PanelEntry{"liveview-nav", [] { return PanelRef::Adopt(new KVTCtrlLiveviewNav()); }, 0, 0, false},
              PanelEntry{"liveview-switch", [] { return PanelRef::Adopt(new KVTCtrlLiveViewSwitchAndZoom()); }, 0, 0,
                         false}});
        m_hub = dynamic_cast<KVTCtrlLiveview*>(m_host->FindPanel(PANEL_ID_LIVEVIEW));
        m_nav = dynamic_cast<KVTCtrlLiveviewNav*>(m_host->FindPanel(PANEL_ID_LIVEVIEW_NAV));
        m_switch = dynamic_cast<KVTCtrlLiveViewSwitchAndZoom*>(m_host->FindPanel(PANEL_ID_LIVEVIEW_SWITCH_AND_ZOOM));
        ASSERT_TRUE(m_hub && m_nav && m_switch);
        // The session has read what the hub watches (the picture's image size among it).
        ASSERT_TRUE(waitUntil([&] { return m_hub->GetImageSizeCode() != -1; }));
        // The sink is set only after the first image size has been read, so codes from the setup
        // are not recorded. A frame code from the hub raises the counter and is also kept in
        // m_hubCodes.
        m_host->SetReportSink([this](std::uint32_t id, long code) {
            if (id == PANEL_ID_LIVEVIEW && code == NOTIFY_LIVEVIEW_FRAME)
                ++m_framesPassed;
            if (id == PANEL_ID_LIVEVIEW)
                m_hubCodes.push_back(code);
        });
    }
    // Keeps the main loop turning until that many more frames passed the hub.
    bool WaitFrames(int more, double seconds = 20)
    {
        // The target is relative to the current count, because m_framesPassed is not reset between
        // steps. With 7 frames passed, WaitFrames(3) waits for 10.
        const int target = m_framesPassed + more;
        return waitUntil(
            [&] {
                Pump(0.02);
                return m_framesPassed >= target;
            },
            seconds);
    }
    // The hub's newest frame, decoded.
    std::optional<Picture> HubPicture()
    {
        // The lock is held through the decoding, so the pointer and the size belong to the same
        // frame and no new one is written over the bytes being read.
        m_hub->EnterFrameLock();
        auto picture = Decode(m_hub->GetLiveViewImage(), m_hub->GetLiveViewImageSize());
        m_hub->LeaveFrameLock();
        return picture;
    }

    KVTCtrlLiveview* m_hub = nullptr;
    KVTCtrlLiveviewNav* m_nav = nullptr;
    KVTCtrlLiveViewSwitchAndZoom* m_switch = nullptr;
    int m_framesPassed = 0;
    std::vector<long> m_hubCodes;
};

}  // namespace

TEST_F(LiveViewPanels, TheSwitchPanelStartsLiveViewAndFramesReachTheHubAndTheNavigatorDecodable)
{
    camsim::Simulator& camera = Connected("Q-M3");
    Make();
    ASSERT_EQ(m_switch->StartLiveView(), 0);
    EXPECT_TRUE(m_switch->IsLiveViewOn());
    EXPECT_EQ(camera.property(camsim::prop::LiveViewState), 1);
    ASSERT_TRUE(WaitFrames(3)) << "made " << camera.liveViewCounts().made << " served "
                               << camera.liveViewCounts().served << " hub codes " << m_hubCodes.size();

    auto picture = HubPicture();
    ASSERT_TRUE(picture) << "the hub's frame decodes";
    EXPECT_EQ(picture->width, 1024u);
    EXPECT_EQ(picture->height, 768u);
    // The navigator's copy has a lock of its own; holding the hub's would not protect it.
    m_nav->EnterFrameLock();
    EXPECT_EQ(m_nav->GetFrameSize(), m_hub->GetLiveViewImageSize()) << "unzoomed, the navigator keeps a copy";
    EXPECT_TRUE(CarriesNumber(m_nav->GetFrame(), m_nav->GetFrameSize()));
    EXPECT_TRUE(Decode(m_nav->GetFrame(), m_nav->GetFrameSize()));
    m_nav->LeaveFrameLock();

    ASSERT_EQ(m_switch->StopLiveView(), 0);
    EXPECT_FALSE(m_switch->IsLiveViewOn());
    EXPECT_EQ(camera.property(camsim::prop::LiveViewState), 0);
    // The count is taken after the stop has returned, so a frame that passed while it was under
    // way does no harm. At 15 frames a second, half a second would otherwise bring about seven
    // more.
    const int passed = m_framesPassed;
    Pump(0.5);
    EXPECT_EQ(m_framesPassed, passed) << "with live view stopped no frame reaches the listeners";
    EXPECT_EQ(m_nav->GetFrameSize(), 0) << "the stop empties the navigator's copy";
}

namespace {

// The camera's writes of the live-view state, the through-image zoom and the live-view size, in order: "state 1",
// "zoom 2 off" (the zoom written while live view was off).
std::vector<std::string> LiveViewWrites(const camsim::Simulator& camera)
{
    std::vector<std::string> writes;
    for (const camsim::HistoryEntry& e : camera.history()) {
        // Only writes answered with 0x2001, PTP's OK, are listed. A write the camera was too busy
        // for and that was tried again therefore appears once.
        if (e.kind != camsim::HistoryEntry::Kind::Write || e.response != 0x2001)
            continue;
        // A state write carries no "on" or "off", since it is itself the change. For the other two
        // an unknown live-view state counts as off.
        if (e.property == camsim::prop::LiveViewState)
            writes.push_back("state " + e.value);
        else if (e.property == kThroughImageZoom || e.property == kLiveViewSize)
            writes.push_back(std::string(e.property == kThroughImageZoom ? "zoom " : "size ") + e.value +
                             (e.liveViewRunning.value_or(false) ? " on" : " off"));
    }
    return writes;
}

// The patches of colour along the middle row of a picture: runs of one dominant colour at least 8 pixels long.
int PatchesAcrossTheMiddle(const Picture& p)
{
    // The start value -1 equals none of the colours 0 to 7, so the first pixel always begins a new
    // run.
    int runs = 0, length = 0, last = -1;
    const unsigned y = p.height / 2;
    // A twentieth is left out at either side to keep clear of the edges: a 1024-pixel row is read
    // from 51 to 972.
    for (unsigned x = p.width / 20; x < p.width - p.width / 20; ++x) {
        const std::uint8_t* c = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
        // Each channel is reduced to one bit, so compression noise does not split a patch: (200,
        // 30, 220) becomes 4 + 1 = 5. Neighbours that reduce to the same number count as one
        // patch.
        const int colour = (c[0] > 128 ? 4 : 0) | (c[1] > 128 ? 2 : 0) | (c[2] > 128 ? 1 : 0);
        length = colour == last ? length + 1 : 1;
        last = colour;
        // Testing for exactly 8 counts a run once, when it gets long enough; a shorter run at a
        // blurred border is not counted.
        if (length == 8)
            ++runs;
    }
    return runs;
}

}  // namespace

TEST_F(LiveViewPanels, WithoutSeamlessLiveViewTheZoomIsWrittenWithLiveViewStoppedAndAStopPutsTheCameraBackTo1)
{
    camsim::Simulator& camera = Connected("Q-M3");
    Make();
    camera.clearHistory();
    ASSERT_EQ(m_switch->StartLiveView(), 0);
    ASSERT_TRUE(WaitFrames(2));
    auto unzoomed = HubPicture();
    ASSERT_TRUE(unzoomed);
    EXPECT_EQ(PatchesAcrossTheMiddle(*unzoomed), 6);

    m_switch->SetZoom(400);
    EXPECT_EQ(m_hub->GetZoom(), 400);
    EXPECT_EQ(camera.property(kThroughImageZoom), 2) << "the zoom step of the profile's row for 400";
    // The first "state 1" is the start, as the history was cleared before it. The other three are
    // the zoom change: stop, write the step, start again.
    EXPECT_EQ(LiveViewWrites(camera), (std::vector<std::string>{"state 1", "state 0", "zoom 2 off", "state 1"}))
        << camera.command("history");
    bool singlePoint = false;
    for (const camsim::HistoryEntry& e : camera.history())
        singlePoint = singlePoint || (e.property == kAFMode && e.value == "32769");
    EXPECT_TRUE(singlePoint) << "entering a camera-side zoom sets single-point AF";
    auto navigatorCopy = [&] {
        m_nav->EnterFrameLock();
        std::vector<std::uint8_t> copy(m_nav->GetFrame(), m_nav->GetFrame() + m_nav->GetFrameSize());
        m_nav->LeaveFrameLock();
        return copy;
    };
    // Taken after the zoom change but before more frames are waited for, this is the last unzoomed
    // frame. The navigator must still hold the same bytes after three zoomed ones.
    const std::vector<std::uint8_t> lastWhole = navigatorCopy();
    ASSERT_TRUE(WaitFrames(3));
    auto zoomed = HubPicture();
    ASSERT_TRUE(zoomed);
    EXPECT_EQ(PatchesAcrossTheMiddle(*zoomed), 4) << "the middle third of the scene, magnified twice";
    EXPECT_EQ(navigatorCopy(), lastWhole) << "zoomed frames leave the navigator's copy of the last whole picture";
    auto whole = Decode(lastWhole.data(), static_cast<long>(lastWhole.size()));
    ASSERT_TRUE(whole);
    EXPECT_EQ(PatchesAcrossTheMiddle(*whole), 6);

    camera.clearHistory();
    ASSERT_EQ(m_switch->StopLiveView(), 0);
    // Live view stops first; every zoom write comes with live view off, the last one back to 1.
    const std::vector<std::string> writes = LiveViewWrites(camera);
    // Two entries at least, so that the first and the last checked below are different writes.
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes.front(), "state 0");
    EXPECT_EQ(writes.back(), "zoom 1 off");
    for (const std::string& write : writes)
        EXPECT_TRUE(write.rfind("state", 0) == 0 || write.find(" off") != std::string::npos) << write;
    EXPECT_EQ(camera.property(kThroughImageZoom), 1);
    EXPECT_EQ(m_hub->GetZoom(), 400) << "the hub keeps its zoom across the stop";
}

TEST_F(LiveViewPanels, OnASeamlessModelTheZoomNeedsNoAFPreparationAndAStopPutsTheCameraBackTo1)
{
    camsim::Simulator& camera = Connected("Q-V2");
    ASSERT_TRUE(Session().IsLiveviewSeamlessSupport()) << "the simulator lists what makes the profile seamless";
    Make();
    ASSERT_EQ(m_switch->StartLiveView(), 0);
    ASSERT_TRUE(WaitFrames(2));
    // Cleared after the start this time, so the list below begins with the stop that the zoom
    // change makes.
    camera.clearHistory();
    m_switch->SetZoom(400);
    EXPECT_EQ(camera.property(kThroughImageZoom), 4) << "the zoom step of the profile's row for 400";
    // The bridge is told nothing of the model's seamless live view: the hub's stop around the zoom stops it at the
    // camera too, but no AF settings are prepared for the camera-side zoom.
    EXPECT_EQ(LiveViewWrites(camera), (std::vector<std::string>{"state 0", "zoom 4 off", "state 1"}));
    // The whole history is searched, refused writes included: neither the AF mode nor the
    // focus-point count may appear in it.
    for (const camsim::HistoryEntry& e : camera.history())
        EXPECT_TRUE(e.property != kAFMode && e.property != kNumberFocusPoint) << e.property;
    ASSERT_TRUE(WaitFrames(3));
    auto zoomed = HubPicture();
    ASSERT_TRUE(zoomed);
    EXPECT_LE(PatchesAcrossTheMiddle(*zoomed), 2) << "a quarter of the scene's width";

    camera.clearHistory();
    ASSERT_EQ(m_switch->StopLiveView(), 0);
    EXPECT_EQ(camera.property(kThroughImageZoom), 1);
    EXPECT_EQ(m_hub->GetZoom(), 400);
}

namespace {

// The number the hub's newest frame carries; 0 without one.
std::uint64_t HubFrameNumber(KVTCtrlLiveview& hub)
{
    hub.EnterFrameLock();
    // The bytes are copied while the lock is held, so the search and the conversion can run after
    // it is released.
    const std::string bytes(reinterpret_cast<const char*>(hub.GetLiveViewImage()),
                            static_cast<std::size_t>(hub.GetLiveViewImageSize()));
    hub.LeaveFrameLock();
    const std::size_t at = bytes.find("frame ");
    // The 6 skips the word "frame " with its space. The conversion ends at the first character
    // that is no digit, and the string's closing zero bounds it if the digits run to the end.
    return at == std::string::npos ? 0 : std::strtoull(bytes.c_str() + at + 6, nullptr, 10);
}

}  // namespace

TEST_F(LiveViewPanels, AFrameOfTheBuffersSizePassesALargerOneNotAndAStoppedHubPassesNone)
{
    camsim::Simulator& camera = Connected("Q-M3");
    Make();
    ASSERT_EQ(m_switch->StartLiveView(), 0);
    // The limit is inclusive: a frame of exactly the buffer's size must pass, and the step below
    // adds a single byte to find the other side of it.
    camera.setLiveViewBytes(kLiveViewBufferSize);
    ASSERT_TRUE(WaitFrames(3));
    EXPECT_EQ(m_hub->GetLiveViewImageSize(), kLiveViewBufferSize);

    camera.setLiveViewBytes(kLiveViewBufferSize + 1);
    // Frames of the permitted size may still be on their way. They get 0.3 seconds to pass before
    // the count is taken as the one that must not change.
    Pump(0.3);
    const int passed = m_framesPassed;
    const std::uint64_t made = camera.liveViewCounts().made;
    Pump(1.0);
    EXPECT_GT(camera.liveViewCounts().made, made + 5) << "the camera goes on making frames";
    EXPECT_EQ(m_framesPassed, passed) << "none too large reaches a listener";
    EXPECT_EQ(m_hub->GetLiveViewImageSize(), 0) << "a refused frame leaves no size behind";

    // Stopped as far as the hub knows: frames are still fetched, but go no further.
    camera.setLiveViewBytes(0);
    ASSERT_TRUE(WaitFrames(2));
    // Only the hub is told; the camera goes on with live view. This separates taking a frame into
    // the buffer, which continues, from passing it on, which must end until the started code
    // arrives.
    m_hub->OnNotify(LV_NOTIFY_LIVEVIEW_STOPPED, 0);
    const int beforeStop = m_framesPassed;
    const std::uint64_t shown = HubFrameNumber(*m_hub);
    Pump(1.0);
    EXPECT_EQ(m_framesPassed, beforeStop);
    EXPECT_GT(HubFrameNumber(*m_hub), shown) << "the buffer still takes the newest frame";
    m_hub->OnNotify(LV_NOTIFY_LIVEVIEW_STARTED, 0);
    EXPECT_TRUE(WaitFrames(2));
}

TEST_F(LiveViewPanels, APictureShotWhileTheZoomChangesLandsAfterTheChange)
{
    camsim::Simulator& camera = Connected("Q-M3");
    Make();
    ASSERT_EQ(m_switch->StartLiveView(), 0);
    ASSERT_TRUE(WaitFrames(2));
    // The camera is busy with the zoom for a while: the session retries it every 200 ms, and the link is idle
    // meanwhile. A picture taken then waits for the polling lock the zoom change holds.
    camera.failPropertyWrite(kThroughImageZoom, ptp::rc::DeviceBusy, 4);
    // It starts as true, so the test fails if the look at the folder never takes place. The thread
    // writes it and this one reads it only after the join, so it needs no lock.
    bool landedDuringZoom = true;
    std::thread shooter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        camera.shoot(camsim::ImageKind::Jpeg);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        landedDuringZoom = !tethertest::landedFiles(destination()).empty();
    });
    const auto start = std::chrono::steady_clock::now();
    m_switch->SetZoom(400);
    const auto took = std::chrono::steady_clock::now() - start;
    // The join comes before any assertion that can leave the test, since destroying a thread that
    // is still joinable ends the program.
    shooter.join();
    // The folder is looked at after about 600 ms. Had the zoom change been over sooner, an empty
    // folder would say nothing about the polling lock.
    ASSERT_GE(took, std::chrono::milliseconds(700)) << "the zoom change outlasted the look at the folder";
    EXPECT_EQ(camera.property(kThroughImageZoom), 2);
    EXPECT_FALSE(landedDuringZoom) << "nothing was polled while the zoom changed";
    EXPECT_EQ(WaitForFiles(1, destination()).size(), 1u) << "the picture lands after it";
}

namespace {

// The belts of a decoded frame as its pixels show them: the dark edges before the picture's white frame line, on
// the middle row and the middle column.
struct MeasuredBelts {
    unsigned left = 0, right = 0, top = 0, bottom = 0;
};

MeasuredBelts Measure(const Picture& p)
{
    MeasuredBelts b;
    // The middle row and column cross one pair of belts each. A line near a corner would run along
    // another belt and be dark for its whole length.
    const unsigned row = p.height / 2, column = p.width / 2;
    // Each loop tests its bound before it reads a pixel, so an entirely dark frame gives the full
    // width or height instead of reading past the end. The subtractions below cannot go under zero
    // for the same reason.
    while (b.left < p.width && p.luma(b.left, row) < 128)
        ++b.left;
    while (b.right < p.width && p.luma(p.width - 1 - b.right, row) < 128)
        ++b.right;
    while (b.top < p.height && p.luma(column, b.top) < 128)
        ++b.top;
    while (b.bottom < p.height && p.luma(column, p.height - 1 - b.bottom) < 128)
        ++b.bottom;
    return b;
}

}  // namespace

TEST_F(LiveViewPanels, TheImageRectangleAndBeltsTheHubWorksOutAreThoseInCamsimsFrames)
{
    camsim::Simulator& camera = Connected("Q-M3");
    Make();
    ASSERT_EQ(m_switch->StartLiveView(), 0);
    CameraConditionBlock block{};
    // All 27 pairs of three live-view sizes and nine image sizes are tried, and the trace names
    // the pair in a failure.
    for (long liveViewSize : {1L, 2L, 3L}) {
        for (long imageSize = 1; imageSize <= 9; ++imageSize) {
            SCOPED_TRACE(testing::Message() << "image size " << imageSize << ", live-view size " << liveViewSize);
            ASSERT_TRUE(camera.setProperty(kImageSize, imageSize));
            ASSERT_TRUE(camera.setProperty(kLiveViewSize, liveViewSize));
            // Reading the condition here brings the hub's image size up to date at once. The
            // frames follow later, which is why a matching one is waited for below.
            Session().ReadCameraCondition(block);
            ASSERT_EQ(m_hub->GetImageSizeCode(), imageSize);
            // The belts start at -1, which no measured belt can be, so one the hub leaves unset is
            // noticed.
            long frameWidth = 0, frameHeight = 0, left = -1, right = -1, top = -1, bottom = -1;
            m_hub->GetBlackBelts(imageSize, liveViewSize, &frameWidth, &frameHeight, &left, &right, &top, &bottom);
            float x = 0, y = 0, w = 0, h = 0;
            // The view is given the frame's own size, so the scale is 1 and the rectangle can be
            // compared with pixels directly.
            ASSERT_TRUE(m_hub->GetImageDisplayRect(&x, &y, &w, &h, static_cast<float>(frameWidth),
                                                   static_cast<float>(frameHeight)));

            // The next frame of that size, as camsim drew it.
            std::optional<Picture> picture;
            ASSERT_TRUE(waitUntil(
                [&] {
                    Pump(0.02);
                    picture = HubPicture();
                    // The size and the left and top belts pick out the right frame, because the
                    // previous setting can still be showing. The right and bottom belts are left
                    // to the checks after it, where a wrong one reports its value instead of a
                    // timeout.
                    return picture && static_cast<long>(picture->width) == frameWidth &&
                           static_cast<long>(picture->height) == frameHeight && Measure(*picture).left == left &&
                           Measure(*picture).top == top;
                },
                5))
                << "no frame of " << frameWidth << "x" << frameHeight << " with belts " << left << "/" << top;
            const MeasuredBelts seen = Measure(*picture);
            EXPECT_EQ(static_cast<long>(seen.right), right);
            EXPECT_EQ(static_cast<long>(seen.bottom), bottom);
            EXPECT_FLOAT_EQ(x, static_cast<float>(seen.left));
            EXPECT_FLOAT_EQ(y, static_cast<float>(seen.top));
            EXPECT_FLOAT_EQ(w, static_cast<float>(picture->width - seen.left - seen.right));
            EXPECT_FLOAT_EQ(h, static_cast<float>(picture->height - seen.top - seen.bottom));
            double areaWidth = 0, areaHeight = 0;
            ASSERT_TRUE(m_hub->GetImageAreaSize(&areaWidth, &areaHeight, false, frameWidth, frameHeight));
            EXPECT_DOUBLE_EQ(areaWidth, w);
            EXPECT_DOUBLE_EQ(areaHeight, h);
        }
    }
}

TEST_F(LiveViewPanels, MovingTheNavigatorsMarkerMovesTheZoomPositionAndZoomedCameraSideWritesTheFocusArea)
{
    camsim::Simulator& camera = Connected("Q-M3");
    Make();
    ASSERT_EQ(m_switch->StartLiveView(), 0);
    camera.clearHistory();
    m_switch->SetZoom(400);
    ASSERT_EQ(camera.property(kThroughImageZoom), 2) << camera.command("history");
    m_nav->SetCameraZoomDisplay(true);
    m_nav->SetViewSize(320, 240);
    m_hub->SetDisplaySize(640, 480);
    // The marker is worked out again for the new view and display sizes first, so the comparison
    // after the step shows the step alone.
    m_nav->UpdateMarker();
    double top = 0, left = 0, w = 0, h = 0;
    m_nav->GetMarker(&top, &left, &w, &h);
    camera.clearHistory();

    ASSERT_TRUE(m_hub->IncreaseZoomPosX(true));
    EXPECT_EQ(m_hub->GetZoomPosX(), 1);
    double movedTop = 0, movedLeft = 0;
    m_nav->GetMarker(&movedTop, &movedLeft, &w, &h);
    EXPECT_GT(movedLeft, left) << "the marker moved right";
    bool written = false;
    // The value must start with x = 1 and y = 0, one step right of the centre; the rest of it is
    // not compared. The history was cleared after the zoom, so its own writes cannot match.
    for (const camsim::HistoryEntry& e : camera.history())
        written = written || (e.property == camsim::prop::FocusArea && e.value.rfind("1,0,", 0) == 0);
    EXPECT_TRUE(written) << "the zoomed area's centre goes to the camera as its focus area: "
                         << camera.command("history");
    EXPECT_EQ(camera.property(kThroughImageZoom), 2) << "the camera keeps its zoom";

    ASSERT_TRUE(m_hub->DecreaseZoomPosX(true));
    // From 1 the first step returns to the centre and the second reaches -1, so the position
    // passes through zero without sticking there.
    ASSERT_TRUE(m_hub->DecreaseZoomPosX(true));
    EXPECT_EQ(m_hub->GetZoomPosX(), -1);
}

// Focus-area mode from a still camera on each body: the mode runs live view unzoomed and without shooting. On a
// body that takes the computer's priority for live view only while it needs it, the live view the mode started
// ends with the mode and the camera gets its priority back; another body keeps live view running.
class FocusAreaModeOnEachBody : public LiveViewPanels, public testing::WithParamInterface<CamsimBody> {};

TEST_P(FocusAreaModeOnEachBody, RunsLiveViewUnzoomedAndItsEndPutsLiveViewAndPriorityBack)
{
    camsim::Simulator& camera = Connected(GetParam().model);
    Make();
    ASSERT_EQ(Session().GetAppCameraPriorityMode(0, 1), 1) << "camera priority";
    const std::int64_t cameraPriority = camera.property(camsim::prop::PriorityMode).value_or(-1);
    // The zoom is set away from 100 beforehand; otherwise the check that the mode runs unzoomed
    // would hold without the mode doing anything.
    m_hub->SetZoom(400, false, false, true, 0);
    m_hubCodes.clear();
    m_hub->StartFocusAreaMode();
    ASSERT_TRUE(m_hub->IsFocusAreaMode());
    EXPECT_EQ(m_hub->GetZoom(), 100) << "the mode runs unzoomed";
    EXPECT_NE(camera.property(camsim::prop::LiveViewState), 0) << "live view started for the mode";
    EXPECT_FALSE(Session().m_pRavel->IsCanShoot()) << "no shooting meanwhile";

    m_hub->EndFocusAreaMode();
    EXPECT_FALSE(m_hub->IsFocusAreaMode());
    // Both codes are counted after the mode has ended: one entry and one exit, although starting
    // and stopping live view in between raises codes of its own.
    EXPECT_EQ(std::count(m_hubCodes.begin(), m_hubCodes.end(), long{LV_NOTIFY_FOCUS_AREA_MODE_ENTERED}), 1);
    EXPECT_EQ(std::count(m_hubCodes.begin(), m_hubCodes.end(), long{LV_NOTIFY_FOCUS_AREA_MODE_LEFT}), 1);
    EXPECT_TRUE(Session().m_pRavel->IsCanShoot());
    // The body's description decides the outcome. Where it takes priority for live view, the
    // camera and the hub must both report live view off; elsewhere both must report it on.
    const bool stops = GetParam().takesPriorityForLiveView;
    EXPECT_EQ(camera.property(camsim::prop::LiveViewState) != 0, !stops);
    EXPECT_EQ(m_hub->IsLiveViewRunning(), !stops);
    EXPECT_EQ(Session().GetAppCameraPriorityMode(0, 1), 1) << "camera priority again";
    // The application's mode is checked at once, but the camera's own property is waited for,
    // until it equals the value read before the mode began.
    EXPECT_TRUE(waitUntil([&] { return camera.property(camsim::prop::PriorityMode) == cameraPriority; }))
        << "the camera's own priority";
}

INSTANTIATE_TEST_SUITE_P(Bodies, FocusAreaModeOnEachBody, testing::ValuesIn(CamsimBodies()), BodyName);

// A live-view stop ends operation-area mode itself, and tells every session listener.
TEST_F(LiveViewPanels, ALiveViewStopEndsOperationAreaModeAndTellsEverySessionListener)
{
    camsim::Simulator& camera = Connected("Q-M3");
    Make();
    sessiontest::EventRecorder events;
    // The recorder's address serves as the key as well as the context, and the same key takes the
    // listener off again. The recorder is a local object, so the session must not keep it beyond
    // the test.
    Session().AddNotifyListener(reinterpret_cast<std::uint64_t>(&events), &sessiontest::EventRecorder::proc, &events);
    m_hub->StartOperationAreaMode();
    ASSERT_TRUE(m_hub->IsOperationAreaMode());
    m_hubCodes.clear();
    ASSERT_EQ(m_hub->StopLiveView(true, 0, true, 0, 0), 0);
    Session().RemoveNotifyListener(reinterpret_cast<std::uint64_t>(&events));
    EXPECT_FALSE(m_hub->IsOperationAreaMode());
    // The codes were cleared after the mode began, so this one can only come from the stop.
    // Nothing here ends the mode by a call of its own.
    EXPECT_EQ(std::count(m_hubCodes.begin(), m_hubCodes.end(), long{LV_NOTIFY_OPERATION_AREA_MODE_LEFT}), 1);
    EXPECT_EQ(events.count(static_cast<long>(PANEL_REQUEST_PASS_ON)), 1u);
    EXPECT_EQ(events.count(NOTIFY_CONTROLS_ENABLE), 1u);
    EXPECT_EQ(camera.property(camsim::prop::LiveViewState), 0);
}

TEST_F(LiveViewPanels, TheLiveViewStateIsSavedAndRestoredAroundASettingsChangeInTheCamerasOrder)
{
    camsim::Simulator& camera = Connected("Q-M3");
    Make();
    ASSERT_EQ(m_switch->StartLiveView(), 0);
    // Unzoomed: only live view stops and starts again.
    camera.clearHistory();
    LiveViewBackupState plain;
    // The record carries the camera's zoom step and the results of the backup's own actions. The
    // restore is given the same record and decides from it what to put back.
    m_hub->BackupLiveViewState(&plain, 0);
    EXPECT_EQ(plain.throughZoom, 1);
    EXPECT_EQ(plain.startStopResult, 0);
    m_hub->RestoreLiveViewState(&plain, 0);
    // At step 1 there is no zoom to leave, so no zoom write may appear between the stop and the
    // start.
    EXPECT_EQ(LiveViewWrites(camera), (std::vector<std::string>{"state 0", "state 1"}));

    // Zoomed camera-side: the camera leaves its zoom while the setting changes and gets it back before the restart.
    m_switch->SetZoom(400);
    ASSERT_EQ(camera.property(kThroughImageZoom), 2);
    camera.clearHistory();
    LiveViewBackupState zoomed;
    m_hub->BackupLiveViewState(&zoomed, 0);
    EXPECT_EQ(zoomed.throughZoom, 2);
    EXPECT_EQ(zoomed.zoomResult, 0);
    EXPECT_EQ(camera.property(kThroughImageZoom), 1);
    EXPECT_EQ(camera.property(camsim::prop::LiveViewState), 0);
    EXPECT_EQ(m_hub->SetPropValue("WBMode", 4, 5000), 0) << "the settings change";
    m_hub->RestoreLiveViewState(&zoomed, 0);
    EXPECT_EQ(camera.property(kThroughImageZoom), 2);
    EXPECT_EQ(camera.property(camsim::prop::LiveViewState), 1);
    const std::vector<std::string> writes = LiveViewWrites(camera);
    // Four entries keep the indexes below within the list and make the first two and the last two
    // different writes.
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(writes.front(), "state 0");
    EXPECT_EQ(writes[1], "zoom 1 off");
    EXPECT_EQ(writes[writes.size() - 2], "zoom 2 off");
    EXPECT_EQ(writes.back(), "state 1");
    // Positions count from 1, so 0 means the property was not found. Each later match overwrites
    // an earlier one, which makes lastZoom the write that brings the zoom back.
    std::size_t whiteBalance = 0, lastZoom = 0, at = 0;
    for (const camsim::HistoryEntry& e : camera.history()) {
        ++at;
        if (e.property == camsim::prop::WhiteBalance)
            whiteBalance = at;
        if (e.property == kThroughImageZoom)
            lastZoom = at;
    }
    EXPECT_GT(whiteBalance, 0u);
    EXPECT_LT(whiteBalance, lastZoom) << "the change comes while the zoom is off";
}

TEST_F(LiveViewPanels, OnASeamlessModelARecordWhoseZoomWasNotLeftKeepsLiveViewStopped)
{
    camsim::Simulator& camera = Connected("Q-V2");
    Make();
    ASSERT_EQ(m_switch->StartLiveView(), 0);
    LiveViewBackupState state;
    m_hub->BackupLiveViewState(&state, 0);
    // The backup's own stop is removed from the history here, so an empty list means that the
    // restore wrote nothing.
    camera.clearHistory();
    // The record is altered by hand to say that the camera was at step 4 and could not be taken
    // out of it. With that failure in it the restore must not start live view again.
    state.throughZoom = 4;
    state.zoomResult = -1;  // the backup could not take the camera out of its zoom
    m_hub->RestoreLiveViewState(&state, 0);
    EXPECT_TRUE(LiveViewWrites(camera).empty());
    EXPECT_FALSE(m_hub->IsLiveViewRunning());
}

namespace {

// A panel of later work registered with the hub: what it was handed, shown as the histogram, or picking a
// focus-bracketing position as the bracketing panel.
class StandInPanel : public KVTBase, public LiveViewSequentialShootingRole {
public:
    // The panel counts as shown from the start, because the hub hands its codes only to a
    // histogram that is shown.
    StandInPanel() : KVTBase(999) { SetShowCtrl(true); }
    void OnNotify(std::uint64_t code, std::uint64_t) override { codes.push_back(code); }
    void Enable() override {}
    void Disable() override {}
    void Refresh() override {}
    bool IsFocusPosPicking() override { return pickingStart || pickingEnd; }
    void SetPickingStartPos(bool on) override { pickingStart = on; }
    void SetPickingEndPos(bool on) override { pickingEnd = on; }
    long count(std::uint64_t code) const { return static_cast<long>(std::count(codes.begin(), codes.end(), code)); }

    std::vector<std::uint64_t> codes;
    bool pickingStart = false, pickingEnd = false;
};

}  // namespace

TEST_F(LiveViewPanels, TheHistogramSeesAFrameASecondAndAnUnzoomedFrameIsHeldInFull)
{
    Connected("Q-M3");
    Make();
    StandInPanel histogram;
    m_hub->SetHistogramPanel(&histogram);
    ASSERT_EQ(m_switch->StartLiveView(), 0);
    // The first frame is waited for before the clock starts, so the time live view needs to begin
    // is not measured.
    ASSERT_TRUE(WaitFrames(1));
    const auto start = std::chrono::steady_clock::now();
    // Twenty frames at 15 a second take about 1.3 seconds, long enough for a second histogram
    // frame to fall due.
    ASSERT_TRUE(WaitFrames(20));  // more than a second of frames at 15 a second
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long seen = histogram.count(NOTIFY_LIVEVIEW_FRAME);
    EXPECT_GE(seen, 1);
    // The two extra allow for the frame seen before the clock started and for a second that has
    // only begun: after 1.4 seconds up to 3 are accepted.
    EXPECT_LE(seen, static_cast<long>(seconds) + 2) << "at most one frame a second";

    // Unzoomed, the hold code copies the frame and reports the whole buffer; zoomed it leaves the copy.
    m_hub->OnNotify(NOTIFY_LIVEVIEW_RUNNING, 0);
    // The size reported is that of the buffer and not of the JPEG in it, so it says nothing about
    // how long the held frame is.
    EXPECT_EQ(m_hub->GetHoldImageSize(), kLiveViewBufferSize);
    // The start of the held picture is copied out, because the hub's pointer would show any later
    // overwriting on both sides of the comparison.
    std::vector<std::uint8_t> held(m_hub->GetHoldImage(), m_hub->GetHoldImage() + 64);
    m_switch->SetZoom(250);
    ASSERT_TRUE(WaitFrames(2));
    m_hub->OnNotify(NOTIFY_LIVEVIEW_RUNNING, 0);
    EXPECT_TRUE(std::equal(held.begin(), held.end(), m_hub->GetHoldImage()));

    // Stopping live view while the bracketing panel picks a position ends the pick.
    StandInPanel bracketing;
    // The pick is already under way when the panel is registered, so the stop finds it active and
    // has something to end.
    bracketing.pickingEnd = true;
    m_hub->SetSequentialShootingPanel(&bracketing);
    m_hubCodes.clear();
    ASSERT_EQ(m_switch->StopLiveView(), 0);
    EXPECT_FALSE(bracketing.pickingStart || bracketing.pickingEnd);
    EXPECT_EQ(std::count(m_hubCodes.begin(), m_hubCodes.end(), long{LV_NOTIFY_FOCUS_PICK_ENDED}), 1);
    EXPECT_EQ(bracketing.count(LV_NOTIFY_LIVEVIEW_STOPPED), 1);
    EXPECT_EQ(histogram.count(NOTIFY_IMAGE_CAPTURED), 1) << "a stop hands the shown histogram 102";
    m_hub->SetSequentialShootingPanel(nullptr);
    m_hub->SetHistogramPanel(nullptr);
}

TEST_F(LiveViewPanels, TheHubFollowsAZoomTheCameraChangesByItself)
{
    camsim::Simulator& camera = Connected("Q-V2");
    Make();
    ASSERT_EQ(m_switch->StartLiveView(), 0);
    ASSERT_TRUE(WaitFrames(2));
    m_hubCodes.clear();
    // Seamless: the camera's step is taken over as the first zoom of the ladder that gives it without magnifying.
    ASSERT_TRUE(camera.setProperty(kThroughImageZoom, 2));
    ASSERT_TRUE(waitUntil([&] {
        Pump(0.02);
        // Any value other than 100 ends the wait, so a wrong choice from the ladder fails the
        // check below with its number instead of running into the timeout.
        return m_hub->GetZoom() != 100;
    }));
    EXPECT_EQ(m_hub->GetZoom(), 250);
    EXPECT_EQ(std::count(m_hubCodes.begin(), m_hubCodes.end(), long{LV_NOTIFY_ZOOM_FROM_CAMERA}), 1);
    EXPECT_EQ(m_nav->GetZoomValue(), 250);
}

TEST_F(LiveViewPanels, WithoutSeamlessLiveViewTheHubDropsItsZoomWhenTheCameraLeavesIt)
{
    camsim::Simulator& camera = Connected("Q-M3");
    Make();
    ASSERT_EQ(m_switch->StartLiveView(), 0);
    m_switch->SetZoom(400);
    ASSERT_EQ(camera.property(kThroughImageZoom), 2);
    ASSERT_TRUE(camera.setProperty(kThroughImageZoom, 1));
    ASSERT_TRUE(waitUntil([&] {
        Pump(0.02);
        return m_hub->GetZoom() == 100;
    }));
    // The camera's step must still be 1: the hub gives up its own zoom and does not write the old
    // step back.
    EXPECT_EQ(camera.property(kThroughImageZoom), 1);
}

TEST_F(LiveViewPanels, ThePictureAspectIsSavedKeptAcrossADisconnectionAndAStoredNonsenseIsNotTaken)
{
    Connected("Q-M3");
    Make();
    m_hub->SetAspect(3, 2);
    m_hub->OnNotify(NOTIFY_DISCONNECTED, 0);
    float x = 0, y = 0;
    m_hub->GetAspect(&x, &y);
    EXPECT_EQ(x, 3) << "the user's aspect outlives the camera";
    m_host->SaveSettings();
    // A different aspect is set between saving and loading, so 3:2 can come back only from the
    // file.
    m_hub->SetAspect(16, 9);
    m_host->LoadSettings();
    m_hub->GetAspect(&x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);

    // Bytes no aspect can have, written into the file: 4:3 instead.
    auto read = host::plist::readFile(SettingsFile());
    auto* root = std::get_if<host::plist::Value>(&read);
    ASSERT_TRUE(root);
    // The dictionaries are copies. A change therefore has to be put back from the inside out, the
    // value into the hub's entry, that entry into the whole, before the file is written.
    host::plist::Dictionary all = *root->dictionary();
    host::plist::Dictionary hub = *all["267"].dictionary();
    // One value that is no number, one far too large and one below 1, each stored as the raw bytes
    // of the float.
    const float values[] = {std::nanf(""), 1e30f, 0.5f};
    for (float bad : values) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&bad);
        hub["asspectX"] = host::plist::Value(host::plist::Data(bytes, bytes + sizeof bad));
        all["267"] = host::plist::Value(hub);
        ASSERT_TRUE(host::plist::writeXmlFile(SettingsFile(), host::plist::Value(all)));
        // The aspect is 3:2 before each load, so 4:3 must come from the load. Only the width is
        // damaged and the file still holds 2 for the height, yet 3 is expected: one bad value
        // discards the pair.
        m_hub->SetAspect(3, 2);
        m_host->LoadSettings();
        m_hub->GetAspect(&x, &y);
        EXPECT_EQ(x, 4) << bad;
        EXPECT_EQ(y, 3) << bad;
    }
}
