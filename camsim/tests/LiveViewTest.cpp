// The simulator's live view: the scene and what the camera's settings do to it, the frame stream while live view
// runs, and the history's marks on zoom and live-view size writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "LinkFixture.h"
#include "camsim/Commands.h"
#include "camsim/ImageFactory.h"
#include "camsim/LiveViewScene.h"
#include "camsim/Simulator.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

using namespace camsim;

namespace {

LiveViewScene Scene()
{
    LiveViewScene s;
    s.geometry = {640, 480, 40, 40, 30, 30};
    s.number = 0xA5C3;
    return s;
}

const std::uint8_t* Pixel(const RgbImage& img, unsigned x, unsigned y)
{
    return &img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3];
}

// The mean of one channel (or of all three, -1) over a rectangle.
double Mean(const RgbImage& img, unsigned x0, unsigned y0, unsigned w, unsigned h, int channel = -1)
{
    double sum = 0;
    for (unsigned y = y0; y < y0 + h; ++y)
        for (unsigned x = x0; x < x0 + w; ++x)
            for (int c = 0; c < 3; ++c)
                if (channel < 0 || c == channel)
                    sum += Pixel(img, x, y)[c];
    return sum / (static_cast<double>(w) * h * (channel < 0 ? 3 : 1));
}

// How much neighbouring pixels differ across the fine-detail band: a blurred picture differs less.
double Detail(const RgbImage& img)
{
    double sum = 0;
    const unsigned y = img.height * 85 / 100;
    for (unsigned x = 60; x < img.width - 60; ++x)
        sum += std::abs(int(Pixel(img, x, y)[1]) - int(Pixel(img, x + 1, y)[1]));
    return sum;
}

}  // namespace

TEST(LiveViewScene, BeltsFrameLineAndCornerMarkSitWhereTheGeometrySays)
{
    const RgbImage img = drawLiveViewScene(Scene());
    ASSERT_EQ(img.width, 640u);
    ASSERT_EQ(img.height, 480u);
    EXPECT_EQ(Mean(img, 0, 0, 40, 480), 0) << "left belt";
    EXPECT_EQ(Mean(img, 600, 0, 40, 480), 0) << "right belt";
    EXPECT_EQ(Mean(img, 0, 0, 640, 30), 0) << "top belt";
    EXPECT_EQ(Mean(img, 0, 450, 640, 30), 0) << "bottom belt";
    EXPECT_EQ(Mean(img, 40, 240, kFrameLine, 1), 255) << "the frame line on the picture's edge";
    // The corner mark: 16 cells after the frame line, most significant bit first.
    const unsigned cell = 4, x0 = 40 + kFrameLine + cell, y0 = 30 + kFrameLine + cell;
    std::uint32_t number = 0;
    for (unsigned bit = 0; bit < 16; ++bit)
        number = number << 1 | (Pixel(img, x0 + bit * cell + 1, y0 + 1)[0] > 128 ? 1 : 0);
    EXPECT_EQ(number, 0xA5C3u);

    const std::vector<std::uint8_t> jpeg = renderLiveViewFrame(Scene());
    const std::string comment = liveViewFrameComment(0xA5C3);
    EXPECT_NE(std::search(jpeg.begin(), jpeg.end(), comment.begin(), comment.end()), jpeg.end());
    LiveViewScene padded = Scene();
    padded.padTo = 1048576;
    EXPECT_EQ(renderLiveViewFrame(padded).size(), 1048576u);
}

TEST(LiveViewScene, ExposureWhiteBalanceZoomAndFocusChangeThePicture)
{
    const RgbImage plain = drawLiveViewScene(Scene());
    const double grey = Mean(plain, 300, 60, 40, 40);  // a mid step of the tonal scale

    LiveViewScene s = Scene();
    s.exposureBias = 100;
    EXPECT_GT(Mean(drawLiveViewScene(s), 300, 60, 40, 40), grey * 1.5) << "a stop brighter";
    s.exposureBias = -100;
    EXPECT_LT(Mean(drawLiveViewScene(s), 300, 60, 40, 40), grey * 0.6) << "a stop darker";

    s = Scene();
    s.whiteBalance = 0x8001;
    const RgbImage warm = drawLiveViewScene(s);
    EXPECT_GT(Mean(warm, 300, 60, 40, 40, 0), Mean(warm, 300, 60, 40, 40, 2) + 20) << "tinted red over blue";

    // Twice the zoom around the centre: the middle of the scene fills the picture, so the fine detail's squares
    // are twice as large and change half as often.
    s = Scene();
    s.zoom = 2;
    EXPECT_LT(Detail(drawLiveViewScene(s)), Detail(plain) * 0.7);
    // Zoomed around a focus area to the right, the picture's left edge shows the scene's middle, where a blue-green
    // patch lies, instead of the green one a centred zoom shows there.
    const RgbImage centred = drawLiveViewScene(s);
    EXPECT_LT(Mean(centred, 60, 230, 20, 20, 2), 60);
    s.focusX = 6;
    const RgbImage right = drawLiveViewScene(s);
    EXPECT_GT(Mean(right, 60, 230, 20, 20, 2), 150);

    s = Scene();
    s.focusPosition = kSubjectFocusPosition + 400;
    EXPECT_LT(Detail(drawLiveViewScene(s)), Detail(plain) * 0.5) << "out of focus";
}

using LiveViewStream = SimulatorLink;

TEST_P(LiveViewStream, FramesComeWhileLiveViewRunsAHostsStopDropsThemAndTheHistoryMarksZoomWritesWithIt)
{
    auto link = session();
    ASSERT_TRUE(link);
    EXPECT_EQ(sim->command("live-view-stats"), "0 0");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(sim->liveViewCounts().made, 0u) << "nothing while live view is stopped";

    auto write = [&](std::uint16_t code, std::uint16_t value) {
        ptp::ByteWriter w;
        w.u16(value);
        const Bytes data = w.take();
        return link->transact(op::SetDevicePropValue, {code}, &data).code;
    };
    auto writeZoom = [&](std::uint16_t value) { return write(prop::ThroughImageZoom, value); };
    ASSERT_EQ(writeZoom(2), rc::OK);
    ASSERT_TRUE(sim->setProperty(prop::LiveViewState, 1));
    ASSERT_EQ(writeZoom(4), rc::OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sim->liveViewCounts().made < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(sim->liveViewCounts().made, 3u);
    const auto frame = link->transact(vop::LiveViewFrame);
    ASSERT_EQ(frame.code, rc::OK);
    EXPECT_EQ(sim->liveViewCounts().served, 1u);
    const auto liveViewObjects = [&] {
        const auto handles = u32s(link->transact(op::GetObjectHandles, {0xFFFFFFFF, 0, 0}).data);
        return std::count_if(handles.begin(), handles.end(), [](std::uint32_t h) { return h & kLiveViewHandleBit; });
    };
    EXPECT_GT(liveViewObjects(), 0);

    // The host's stop throws the unread frames away (a frame being made then is not kept either), so that a restart
    // shows nothing made before it.
    ASSERT_EQ(write(prop::LiveViewState, 0), rc::OK);
    EXPECT_EQ(liveViewObjects(), 0);

    const std::string history = sim->command("history");
    EXPECT_NE(history.find("write 0xD01B[0] 2 0x2001 live-view off"), std::string::npos) << history;
    EXPECT_NE(history.find("write 0xD01B[0] 4 0x2001 live-view on"), std::string::npos) << history;
}

// The number in a frame's comment ("frame N"); 0 without one.
std::uint32_t FrameNumberOf(const Bytes& jpeg)
{
    const std::string text(jpeg.begin(), jpeg.end());
    const std::size_t at = text.find("frame ");
    return at == std::string::npos ? 0 : static_cast<std::uint32_t>(std::strtoul(text.c_str() + at + 6, nullptr, 10));
}

TEST_P(LiveViewStream, FramesThroughTheDataExportAreListedNoneOtherwiseOnlyTheNewestAndNoneIsOlderThanOneBefore)
{
    auto link = session();
    ASSERT_TRUE(link);
    sim->setLiveViewFps(50);
    auto write = [&](std::uint16_t code, std::uint16_t value) {
        ptp::ByteWriter w;
        w.u16(value);
        const Bytes data = w.take();
        return link->transact(op::SetDevicePropValue, {code}, &data).code;
    };
    auto liveViewObjects = [&] {
        std::vector<std::uint32_t> live;
        for (std::uint32_t h : u32s(link->transact(op::GetObjectHandles, {0xFFFFFFFF, 0, 0}).data))
            if (h & kLiveViewHandleBit)
                live.push_back(h);
        return live;
    };
    auto exported = [&] {
        const auto frame = link->transact(vop::LiveViewFrame);
        EXPECT_EQ(frame.code, rc::OK);
        return FrameNumberOf(frame.data);
    };

    // Live-view mode 2: the host takes the frames through the data export. Started again and again, the first
    // frames of each start among them (one made at the host's asking while the stream's first is being made), no
    // frame comes after a newer one.
    ASSERT_EQ(write(prop::LiveViewMode, 2), rc::OK);
    std::uint32_t newest = 0;
    for (int start = 0; start < 20; ++start) {
        ASSERT_TRUE(sim->setProperty(prop::LiveViewState, 1));
        for (int read = 0; read < 4; ++read) {
            const std::uint32_t number = exported();
            EXPECT_GE(number, newest) << "start " << start << ", read " << read;
            newest = std::max(newest, number);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        EXPECT_TRUE(liveViewObjects().empty()) << "start " << start;
        ASSERT_EQ(write(prop::LiveViewState, 0), rc::OK);
    }

    // Mode 1: the frames are objects as well, and the camera keeps the newest only.
    ASSERT_EQ(write(prop::LiveViewMode, 1), rc::OK);
    ASSERT_TRUE(sim->setProperty(prop::LiveViewState, 1));
    const std::uint64_t made = sim->liveViewCounts().made;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sim->liveViewCounts().made < made + 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::uint32_t before = exported();
    const std::vector<std::uint32_t> live = liveViewObjects();
    ASSERT_EQ(live.size(), 1u);
    const auto object = sim->objectData(live[0]);
    // A frame may come between the two reads: the object is that one then.
    if (object) {
        EXPECT_GE(FrameNumberOf(*object), before);
    }
}

TEST(LiveViewCommands, RatesAndPaddingAreBounded)
{
    std::string error;
    const std::pair<const char*, bool> lines[] = {
        {"live-view-fps 25", true},    {"live-view-fps 0", true},         {"live-view-fps -1", false},
        {"live-view-fps 1000", false}, {"live-view-bytes 1048577", true}, {"live-view-bytes 99999999999", false},
        {"live-view-stats", true},     {"live-view-stats 3", false},
    };
    for (const auto& [line, good] : lines)
        EXPECT_EQ(parseCommand(line, &error).has_value(), good) << line;
    auto options = parseArguments({"--usb", "/tmp/x", "--live-view-fps", "30", "--live-view-bytes", "2000"}, &error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->liveViewFps, 30);
    EXPECT_EQ(options->liveViewBytes, 2000u);
}

INSTANTIATE_TEST_SUITE_P(Links, LiveViewStream, testing::Values(Link::PtpIp, Link::Usb), linkName);
