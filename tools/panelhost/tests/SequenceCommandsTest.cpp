// The panel host's sequence commands against camsim over both links: a time-lapse run from the shoot command to
// its end, the camera put back afterwards, a stop during the countdown, a camera that refuses PC priority and a
// release slower than the interval; the time-lapse on every body; focus and exposure bracketing; and the switches
// and shoots the host refuses, each with its reason.
#include <set>
#include <sstream>

#include "ToolProcess.h"
#include "camsim/ImageFactory.h"
#include "camsim/VendorCodes.h"
#include "camsim/testing/Bodies.h"
#include "ptp/Codes.h"
#include "testsupport/ExifTags.h"

namespace {

using tethertest::waitUntil;
using toolprocess::ToolProcess;

constexpr std::int64_t kContinuousAF = 0x8002;
// The sequences' single-shot release (0x104) reaches the camera as a half press and this full press.
constexpr std::uint32_t kSingleShot = 0x304;

struct Link {
    const char* name;
    const char* model;
    bool network;
};

class SequenceFixture : public tethertest::ServiceFixture {
protected:
    // The camera of the link, keeping a copy of every picture in shots().
    camsim::Simulator& CameraOn(const Link& link)
    {
        camsim::Simulator* camera = nullptr;
        if (link.network) {
            std::string address;
            camera = &NetworkCamera(link.model, &address);
            WriteSettings({{"ConnectType", std::int64_t(0x20)},
                           {"WiFiDetectionMethod", std::int64_t(1)},
                           {"CameraIPAddress", address}});
        } else {
            WriteSettings();
            camera = &UsbCamera(0, link.model);
        }
        std::filesystem::create_directories(shots());
        camera->setSaveShots(shots());
        return *camera;
    }
    std::string shots() const { return m_home.path() + "/saved-shots"; }

    // The tool tethered, with the camera's settings read.
    void Ready(ToolProcess& tool, camsim::Simulator& camera)
    {
        ASSERT_EQ(tool.line(), "ready");
        ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));
        // The controller, the bracketing and the focus-setting panel shown: the session follows what they read.
        ASSERT_EQ(tool.ask("show 262 on"), "ok");
        ASSERT_EQ(tool.ask("show 276 on"), "ok");
        ASSERT_EQ(tool.ask("show 273 on"), "ok");
        ASSERT_EQ(tool.ask("show 278 on"), "ok");
        ASSERT_TRUE(waitUntil([&] { return tool.ask("prop FocusMode").rfind("-1", 0) != 0; }));
    }
    // The value of one field of the sequence command's reply.
    static std::string Field(const std::string& reply, const std::string& name)
    {
        std::istringstream in(reply);
        std::string key, value;
        while (in >> key >> value)
            if (key == name)
                return value;
        return {};
    }
    // The interval events the host reported, in order.
    static std::vector<int> IntervalEvents(const ToolProcess& tool)
    {
        std::vector<int> codes;
        for (const std::string& line : tool.reports)
            if (line.rfind("report 259 ", 0) == 0)
                codes.push_back(std::atoi(line.c_str() + 11));
        return codes;
    }
    static std::vector<double> ReleaseTimes(const camsim::Simulator& camera)
    {
        std::vector<double> times;
        for (const camsim::HistoryEntry& e : camera.history())
            if (e.kind == camsim::HistoryEntry::Kind::Release && e.function == kSingleShot)
                times.push_back(e.milliseconds);
        return times;
    }
    // Waits until no sequence runs.
    static bool WaitForIdle(ToolProcess& tool, double seconds = 60)
    {
        return waitUntil([&] { return Field(tool.ask("sequence"), "running") == "0"; }, seconds);
    }
    // The focus positions the saved pictures record, in shot order.
    std::vector<long> FocusPositions()
    {
        std::vector<long> positions;
        for (const auto& [name, bytes] : tethertest::landedFiles(shots()))
            positions.push_back(static_cast<long>(testsupport::makerNoteValue(bytes, camsim::kMakerTagFocusPosition)));
        return positions;
    }
    // Waits for the run's end event and answers it.
    static std::string WaitForEnd(ToolProcess& tool, double seconds = 30)
    {
        std::string end;
        waitUntil(
            [&] {
                end = Field(tool.ask("sequence"), "end");
                return end != "0" && !end.empty();
            },
            seconds);
        return end;
    }
};

class SequenceCommands : public SequenceFixture, public testing::WithParamInterface<Link> {
protected:
    camsim::Simulator& Camera() { return CameraOn(GetParam()); }
};

TEST_P(SequenceCommands, ATimeLapseTakesItsShotsAtTheIntervalAndPutsTheCameraBack)
{
    camsim::Simulator& camera = Camera();
    ASSERT_TRUE(camera.setProperty(camsim::prop::FocusMode, kContinuousAF));
    ToolProcess tool(OMBRIX_TEST_APP_DIR);
    Ready(tool, camera);
    // Live view runs zoomed in the camera.
    ASSERT_TRUE(waitUntil([&] { return tool.ask("liveview on") == "ok"; }));
    EXPECT_EQ(tool.ask("zoom 400"), "400");
    const std::int64_t zoomBefore = camera.property(camsim::prop::ThroughImageZoom).value_or(-1);
    EXPECT_GT(zoomBefore, 1);
    EXPECT_EQ(tool.ask("timelapse 0 0 2 5"), "0 0 2 5");
    EXPECT_EQ(tool.ask("timelapse on"), "ok");
    EXPECT_EQ(Field(tool.ask("sequence"), "kind"), "timelapse");
    const std::int64_t priorityBefore = camera.property(camsim::prop::PriorityMode).value_or(-1);
    EXPECT_EQ(tool.ask("reports on"), "ok");
    camera.clearHistory();

    ASSERT_EQ(tool.ask("shoot"), "ok");
    ASSERT_EQ(WaitForEnd(tool), "203");

    const std::vector<double> starts = ReleaseTimes(camera);
    ASSERT_EQ(starts.size(), 5u);
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], 2000.0, 300.0) << "between shots " << i << " and " << i + 1;
    const auto landed = WaitForFiles(5, destination());
    const auto saved = tethertest::landedFiles(shots());
    ASSERT_EQ(landed.size(), 5u);
    ASSERT_EQ(saved.size(), 5u);
    std::multiset<std::vector<std::uint8_t>> landedBytes, savedBytes;
    for (const auto& [name, bytes] : landed)
        landedBytes.insert(bytes);
    for (const auto& [name, bytes] : saved)
        savedBytes.insert(bytes);
    EXPECT_TRUE(landedBytes == savedBytes) << "every picture lands byte for byte as the camera made it";

    // 202, then for each shot the countdown's 204s, 204, 200, 201, 204; then 203.
    ASSERT_TRUE(waitUntil([&] {
        tool.ask("sequence");
        const auto events = IntervalEvents(tool);
        return !events.empty() && events.back() == 203;
    }));
    const std::vector<int> events = IntervalEvents(tool);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), 202);
    int shots = 0;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        if (events[i] == 200) {
            ++shots;
            EXPECT_EQ(events[i - 1], 204);
            ASSERT_LT(i + 2, events.size());
            EXPECT_EQ(events[i + 1], 201);
            EXPECT_EQ(events[i + 2], 204);
        } else if (events[i] != 201) {
            EXPECT_EQ(events[i], 204) << "at " << i;
        }
    }
    EXPECT_EQ(shots, 5);

    EXPECT_TRUE(waitUntil([&] { return camera.property(camsim::prop::FocusMode) == kContinuousAF; })) << "AF-C back";
    EXPECT_TRUE(waitUntil([&] { return camera.property(camsim::prop::PriorityMode) == priorityBefore; }))
        << "the camera's priority back";
    EXPECT_TRUE(waitUntil([&] {
        return camera.property(camsim::prop::LiveViewState) == 1 &&
               camera.property(camsim::prop::ThroughImageZoom) == zoomBefore;
    })) << "live view restarted at its zoom";
    EXPECT_EQ(Field(tool.ask("sequence"), "taken"), "5");
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

TEST_P(SequenceCommands, AStopDuringTheCountdownEndsTheRunAtOnce)
{
    camsim::Simulator& camera = Camera();
    ASSERT_TRUE(camera.setProperty(camsim::prop::FocusMode, kContinuousAF));
    ToolProcess tool(OMBRIX_TEST_APP_DIR);
    Ready(tool, camera);
    EXPECT_EQ(tool.ask("timelapse 0 1 0 3"), "0 1 0 3");
    EXPECT_EQ(tool.ask("timelapse on"), "ok");
    camera.clearHistory();
    ASSERT_EQ(tool.ask("shoot"), "ok");
    ASSERT_TRUE(waitUntil([&] { return Field(tool.ask("sequence"), "taken") == "1"; }));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(tool.ask("stop"), "ok");
    EXPECT_EQ(WaitForEnd(tool), "205");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1500));
    EXPECT_EQ(ReleaseTimes(camera).size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return camera.property(camsim::prop::FocusMode) == kContinuousAF; }));
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

TEST_P(SequenceCommands, ACameraRefusingComputerPriorityTakesNoShotAndEndsTheRun)
{
    camsim::Simulator& camera = Camera();
    ToolProcess tool(OMBRIX_TEST_APP_DIR);
    Ready(tool, camera);
    EXPECT_EQ(tool.ask("priority 1"), "ok");
    ASSERT_TRUE(waitUntil([&] { return camera.property(camsim::prop::PriorityMode) == 1; }));
    EXPECT_EQ(tool.ask("timelapse 0 0 1 2"), "0 0 1 2");
    EXPECT_EQ(tool.ask("timelapse on"), "ok");
    camera.failPropertyWrite(camsim::prop::PriorityMode, ptp::rc::DeviceBusy, 100);
    camera.clearHistory();
    ASSERT_EQ(tool.ask("shoot"), "ok");
    EXPECT_EQ(WaitForEnd(tool), "205");
    EXPECT_TRUE(ReleaseTimes(camera).empty());
    EXPECT_EQ(Field(tool.ask("sequence"), "taken"), "0");
    camera.failPropertyWrite(camsim::prop::PriorityMode, 0, 0);
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

TEST_P(SequenceCommands, AReleaseSlowerThanTheIntervalIsFollowedAtOnceByTheNext)
{
    camsim::Simulator& camera = Camera();
    ToolProcess tool(OMBRIX_TEST_APP_DIR);
    Ready(tool, camera);
    EXPECT_EQ(tool.ask("timelapse 0 0 1 3"), "0 0 1 3");
    EXPECT_EQ(tool.ask("timelapse on"), "ok");
    camera.clearHistory();
    constexpr unsigned kStallMs = 1800;
    camera.stallNext(ptp::op::InitiateCapture, kStallMs);
    ASSERT_EQ(tool.ask("shoot"), "ok");
    ASSERT_EQ(WaitForEnd(tool), "203");
    const std::vector<double> starts = ReleaseTimes(camera);
    ASSERT_EQ(starts.size(), 3u);
    // The second shot comes as soon as the slow one returned, not an interval later.
    EXPECT_LT(starts[1] - starts[0], kStallMs + 700.0);
    EXPECT_NEAR(starts[2] - starts[1], 1000.0, 300.0);
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, SequenceCommands,
                         testing::Values(Link{"Usb", "Q-M4", false}, Link{"Network", "Q-V2", true}),
                         [](const testing::TestParamInfo<Link>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using FocusBracketing = SequenceFixture;

// The numbers of a pick-focus reply: start, end, corrected start and end, shot count.
std::vector<long> Numbers(const std::string& reply)
{
    std::istringstream in(reply);
    std::vector<long> numbers;
    long n = 0;
    while (in >> n)
        numbers.push_back(n);
    return numbers;
}

// Live view on in a view of 640 x 480 and focus bracketing on, the focus range picked at two points of the view.
std::vector<long> PickRange(ToolProcess& tool)
{
    EXPECT_TRUE(waitUntil([&] { return tool.ask("liveview on") == "ok"; }));
    EXPECT_EQ(tool.ask("view-size 640 480"), "ok");
    EXPECT_TRUE(waitUntil([&] { return tool.ask("geometry").rfind("error", 0) != 0; }));
    // The camera's connection code can reach the panels after its first settings (on a slow machine), before either
    // pick, and it turns focus bracketing off: once it came, the switch holds and the two picks are made again.
    const std::string off = "error: focus bracketing is off";
    std::string first, second;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(tool.ask("bracket focus on"), "on");
        first = tool.ask("pick-focus start 250 240");
        second = first == off ? off : tool.ask("pick-focus end 390 240");
        if (second != off)
            break;
    }
    const std::vector<long> picked = Numbers(second);
    EXPECT_EQ(Numbers(first).size(), 5u) << first;
    EXPECT_EQ(picked.size(), 5u) << second;
    return picked;
}

TEST_F(FocusBracketing, TwoPicksOnTheLiveViewGiveShotsSteppingEvenlyThroughTheCorrectedRange)
{
    camsim::Simulator& camera = CameraOn({"Usb", "Q-M4", false});
    ASSERT_TRUE(camera.setProperty(camsim::prop::FocusMode, 0x8001));
    ToolProcess tool(OMBRIX_TEST_APP_DIR);
    Ready(tool, camera);
    const std::vector<long> range = PickRange(tool);
    ASSERT_EQ(range.size(), 5u);
    // The subject lies nearer on the left of the scene than on its right.
    EXPECT_NE(range[0], range[1]);
    EXPECT_LT(range[2], std::min(range[0], range[1]));
    EXPECT_GT(range[3], std::max(range[0], range[1]));
    EXPECT_EQ(camera.property(camsim::prop::FocusMode), 0x8001) << "the pick puts the focus mode back";
    EXPECT_EQ(tool.ask("focus-count 4"), "4");

    ASSERT_EQ(tool.ask("shoot"), "ok");
    ASSERT_TRUE(WaitForIdle(tool));
    const std::vector<long> positions = FocusPositions();
    ASSERT_EQ(positions.size(), 4u);
    const long step = (range[3] - range[2]) / 3;
    for (std::size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ(positions[i], range[2] + static_cast<long>(i) * step) << i;
    EXPECT_EQ(WaitForFiles(4, destination()).size(), 4u);
    EXPECT_TRUE(waitUntil([&] { return camera.property(camsim::prop::FocusMode) == 0x8001; }));
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

TEST_F(FocusBracketing, WithExposureBracketingEveryPositionRunsAFocusSeriesAndAStopEndsAfterTheCurrentShot)
{
    camsim::Simulator& camera = CameraOn({"Usb", "Q-M4", false});
    ASSERT_TRUE(camera.setProperty(camsim::prop::FocusMode, 1));
    // In manual exposure, an AE mode the application knows.
    ASSERT_TRUE(camera.setPropertyValues(camsim::prop::ExposureProgram, {1, 3, 4, 6}));
    ASSERT_TRUE(camera.setProperty(camsim::prop::ExposureProgram, 1));
    ToolProcess tool(OMBRIX_TEST_APP_DIR);
    Ready(tool, camera);
    ASSERT_EQ(PickRange(tool).size(), 5u);
    EXPECT_EQ(tool.ask("focus-count 2"), "2");
    EXPECT_EQ(tool.ask("bracket exposure on 1 2 3"), "ok");
    EXPECT_EQ(Field(tool.ask("sequence"), "kind"), "exposure+focus");
    const auto before = camera.property(camsim::prop::ExposureTime);

    ASSERT_EQ(tool.ask("shoot"), "ok");
    ASSERT_TRUE(WaitForIdle(tool));
    const std::string done = tool.ask("sequence");

    EXPECT_EQ(Field(done, "planned"), "6");
    EXPECT_EQ(Field(done, "taken"), "6");
    EXPECT_EQ(FocusPositions().size(), 6u);
    EXPECT_EQ(camera.property(camsim::prop::ExposureTime), before);

    // A stop is seen between shots: the run ends after the shot in progress and puts the camera back.
    EXPECT_EQ(tool.ask("bracket exposure off"), "ok");
    ASSERT_EQ(PickRange(tool).size(), 5u);
    EXPECT_EQ(tool.ask("focus-count 40"), "40");
    ASSERT_EQ(tool.ask("shoot"), "ok");
    ASSERT_TRUE(waitUntil([&] { return std::atoi(Field(tool.ask("sequence"), "taken").c_str()) >= 1; }));
    EXPECT_EQ(tool.ask("stop"), "ok");
    ASSERT_TRUE(WaitForIdle(tool));
    const int taken = std::atoi(Field(tool.ask("sequence"), "taken").c_str());
    EXPECT_GE(taken, 1);
    EXPECT_LT(taken, 40);
    EXPECT_EQ(FocusPositions().size(), 6u + static_cast<std::size_t>(taken));
    EXPECT_TRUE(waitUntil([&] { return camera.property(camsim::prop::FocusMode) == 1; }));
    EXPECT_EQ(camera.property(camsim::prop::ExposureTime), before);
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

}  // namespace

namespace {

using ExposureBracketingCommands = SequenceFixture;

// camsim's own code for P, which no exposure-bracketing position rule knows: a run there plans no picture.
TEST_F(ExposureBracketingCommands, ARunInPTakesNoPictureAndTwoRunsInManualThenLandThreeEach)
{
    camsim::Simulator& camera = CameraOn({"Usb", "Q-M4", false});
    ASSERT_TRUE(camera.setProperty(camsim::prop::ExposureProgram, 2));
    ASSERT_TRUE(camera.setProperty(camsim::prop::FocusMode, 0x8001));
    ToolProcess tool(OMBRIX_TEST_APP_DIR);
    Ready(tool, camera);
    ASSERT_TRUE(waitUntil([&] { return tool.ask("liveview on") == "ok"; }));
    EXPECT_EQ(tool.ask("reports on"), "ok");
    EXPECT_EQ(tool.ask("bracket exposure on 1 2 3"), "ok");
    EXPECT_EQ(tool.ask("shoot"), "ok");
    ASSERT_TRUE(WaitForIdle(tool));
    EXPECT_EQ(Field(tool.ask("sequence"), "planned"), "0");
    EXPECT_EQ(camera.property(camsim::prop::ReleaseStatus).value_or(0) & 0x8000, 0) << "no AF lock left behind";
    for (const std::string& line : tool.reports)
        EXPECT_NE(line.substr(line.rfind(' ')), " 3") << "no live-view frame reported: " << line;

    EXPECT_EQ(tool.ask("prop AEMode 1"), "ok");
    EXPECT_EQ(tool.ask("prop FocusMode 1"), "ok");
    ASSERT_TRUE(waitUntil(
        [&] { return tool.ask("prop AEMode").rfind("1 ", 0) == 0 && tool.ask("prop FocusMode").rfind("1 ", 0) == 0; }));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(tool.ask("shoot"), "ok");
        ASSERT_TRUE(WaitForIdle(tool));
        const std::string done = tool.ask("sequence");
        EXPECT_EQ(Field(done, "planned"), "3") << done;
        EXPECT_EQ(Field(done, "taken"), "3") << done;
        EXPECT_EQ(tethertest::landedFiles(shots()).size(), 3u * static_cast<std::size_t>(run));
    }
    EXPECT_EQ(WaitForFiles(6, destination()).size(), 6u);

    // The frames each panel passes on are printed only when asked for.
    tool.reports.clear();
    EXPECT_EQ(tool.ask("reports all"), "ok");
    EXPECT_TRUE(waitUntil([&] {
        tool.ask("sequence");
        return std::any_of(tool.reports.begin(), tool.reports.end(),
                           [](const std::string& line) { return line.substr(line.rfind(' ')) == " 3"; });
    }));
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

TEST_F(ExposureBracketingCommands, SwitchesAndShootsTheHostCannotRunAnswerWhy)
{
    camsim::Simulator& camera = CameraOn({"Usb", "Q-M3", false});
    ToolProcess tool(OMBRIX_TEST_APP_DIR);
    Ready(tool, camera);
    // Camera priority on a body that takes no temporary PC priority.
    EXPECT_EQ(tool.ask("bracket exposure on 1 2 3"),
              "error: exposure bracketing needs PC priority on this camera: priority 2");
    EXPECT_EQ(tool.ask("bracket focus on"), "error: focus bracketing needs PC priority on this camera: priority 2");
    EXPECT_EQ(Field(tool.ask("sequence"), "kind"), "none");
    EXPECT_EQ(tool.ask("priority 2"), "ok");
    ASSERT_TRUE(waitUntil([&] { return camera.property(camsim::prop::PriorityMode) == 2; }));
    EXPECT_EQ(tool.ask("timelapse 0 0 2 3"), "0 0 2 3");
    EXPECT_EQ(tool.ask("timelapse on"), "ok");
    EXPECT_EQ(tool.ask("lock af"), "on");
    EXPECT_EQ(tool.ask("shoot"), "error: the time-lapse does not start while the AF or AE lock is on");
    EXPECT_EQ(tool.ask("lock af"), "off");
    EXPECT_EQ(tool.ask("shoot"), "ok");
    EXPECT_EQ(tool.ask("shoot"), "error: a sequence is running: stop it first");
    EXPECT_EQ(tool.ask("timelapse off"), "error: a sequence is running: stop it first");
    EXPECT_EQ(tool.ask("stop"), "ok");
    EXPECT_EQ(WaitForEnd(tool), "205");
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

}  // namespace

namespace {

class TimeLapseOnEveryBody : public SequenceFixture, public testing::WithParamInterface<std::string> {};

// A series of two shots lands two pictures, or the switch answers why it cannot run before anything starts. A body
// that needs PC priority for it gets it and runs.
TEST_P(TimeLapseOnEveryBody, TwoShotsLandTwoPicturesOrTheSwitchSaysWhy)
{
    const std::string model = GetParam();
    camsim::Simulator& camera = CameraOn({"Usb", model.c_str(), false});
    ToolProcess tool(OMBRIX_TEST_APP_DIR);
    Ready(tool, camera);
    EXPECT_EQ(tool.ask("timelapse 0 0 1 2"), "0 0 1 2");
    std::string on = tool.ask("timelapse on");
    if (on == "error: the time-lapse needs PC priority on this camera: priority 2") {
        EXPECT_EQ(tool.ask("priority 2"), "ok");
        ASSERT_TRUE(waitUntil([&] { return camera.property(camsim::prop::PriorityMode) == 2; }));
        on = tool.ask("timelapse on");
    }
    if (on != "ok") {
        EXPECT_EQ(on,
                  "error: the time-lapse needs the camera's model profile, and this camera (" + model + ") has none");
        EXPECT_EQ(Field(tool.ask("sequence"), "kind"), "none") << "nothing switched on";
    } else {
        ASSERT_EQ(tool.ask("shoot"), "ok");
        ASSERT_TRUE(WaitForIdle(tool));
        const std::string done = tool.ask("sequence");
        EXPECT_EQ(Field(done, "end"), "203") << done;
        EXPECT_EQ(Field(done, "taken"), "2") << done;
        EXPECT_EQ(WaitForFiles(2, destination()).size(), 2u);
    }
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Bodies, TimeLapseOnEveryBody, testing::ValuesIn(camsim::testing::bodiesExcept({})),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return camsim::testing::bodyTestName(info.param);
                         });

}  // namespace
