// The panel host program against camsim: it tethers as the application does, answers its commands one line each
// and ends in order, with the panels' settings saved, on "quit", on SIGTERM and at the end of its input.
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>

#include "ToolProcess.h"
#include "camsim/VendorCodes.h"
#include "camsim/testing/Bodies.h"
#include "ptp/Codes.h"

namespace {

using tethertest::waitUntil;
using toolprocess::ToolProcess;
using PanelHostTool = toolprocess::PanelHostToolFixture;

// The steps share one host process and build on each other: panel 515 is followed through show,
// save and load, then panel 514 is left for the save at "quit".
TEST_F(PanelHostTool, TethersAsTheApplicationDoesAnswersEachCommandAndQuitsWithTheSettingsSaved)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    ToolProcess tool(AppBundle());
    // The host prints this line before any reply, so it is taken off first; the answers to the
    // commands follow it.
    ASSERT_EQ(tool.line(), "ready");
    ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));

    // rfind with position 0 can match only at index 0, so this compares the beginning of the
    // reply. The rest is left open, and a different beginning gives npos, not 0.
    EXPECT_EQ(
        tool.ask("panels").rfind("514:data-source:off 515:camera-operation:off 267:liveview:off 257:liveview-nav:off "
                                 "266:liveview-switch:off 262:camera:off 269:histogram:off 513:assist-tool:off "
                                 "280:guideline-view:off 273:focus-setting:off 278:af-area:off ",
                                 0),
        0u)
        << "the settings panels follow";
    EXPECT_EQ(tool.ask("show 515 on"), "ok");
    EXPECT_EQ(tool.ask("show 515"), "on");
    // The same list in the same order, with 515 alone turned from off to on: showing one panel
    // must not move or switch another.
    EXPECT_EQ(
        tool.ask("panels").rfind("514:data-source:off 515:camera-operation:on 267:liveview:off 257:liveview-nav:off "
                                 "266:liveview-switch:off 262:camera:off 269:histogram:off 513:assist-tool:off "
                                 "280:guideline-view:off 273:focus-setting:off 278:af-area:off ",
                                 0),
        0u)
        << "the settings panels follow";
    // An unknown number, a bad state, an ID that is no number, missing arguments and an unknown
    // command each have their own reply, so a caller can tell them apart.
    const std::pair<const char*, const char*> refused[] = {
        {"show 999 on", "error: no panel 999"},
        {"show 515 maybe", "error: show ID on or off"},
        {"show x", "error: bad panel id: x"},
        {"show", "error: wrong number of arguments for show"},
        {"reports", "error: wrong number of arguments for reports"},
        {"jump", "error: unknown command: jump"},
    };
    for (const auto& [command, reply] : refused)
        EXPECT_EQ(tool.ask(command), reply) << command;
    EXPECT_EQ(tool.ask("reports on"), "ok");
    EXPECT_EQ(tool.ask("save"), "ok");
    EXPECT_TRUE(SavedShown("515"));
    // 515 was on when saved and is switched off in the running host only. Without this step the
    // check after "load" would pass even if loading did nothing.
    EXPECT_EQ(tool.ask("show 515 off"), "ok");
    EXPECT_EQ(tool.ask("load"), "ok");
    EXPECT_EQ(tool.ask("show 515"), "on") << "loaded back from the saved settings";

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    camera.shoot(camsim::ImageKind::Jpeg);
    EXPECT_EQ(WaitForFiles(1, destination()).size(), 1u) << "the shot lands as the application saves it";

    // 514 goes on after the last "save" command, so finding it in the settings later proves that
    // quitting saved them.
    EXPECT_EQ(tool.ask("show 514 on"), "ok");
    EXPECT_EQ(tool.ask("quit"), "ok");
    // The exit is waited for before the settings are read, because the host writes them on its way
    // out.
    EXPECT_EQ(tool.exitStatus(), 0);
    EXPECT_TRUE(SavedShown("514")) << "saved on the way out";
}

// Neither run sends "save" or "quit", so what the settings hold afterwards comes from the way out
// alone. The first run ends by signal, the second by the end of its input.
TEST_F(PanelHostTool, SigtermAndTheEndOfInputTakeTheSameOrderlyWayOut)
{
    WriteSettings();
    UsbCamera();
    {
        // The inner block ends the first host's object before a second host starts on the same
        // settings.
        ToolProcess tool(AppBundle());
        ASSERT_EQ(tool.line(), "ready");
        EXPECT_EQ(tool.ask("show 514 on"), "ok");
        tool.signal(SIGTERM);
        EXPECT_EQ(tool.exitStatus(), 0);
    }
    EXPECT_TRUE(SavedShown("514"));
    ToolProcess tool(AppBundle());
    ASSERT_EQ(tool.line(), "ready");
    EXPECT_EQ(tool.ask("show 514"), "on");
    // The settings hold 514 as on from the first run. Switching it off gives the second way out a
    // change to save; leaving it on would pass without any save.
    EXPECT_EQ(tool.ask("show 514 off"), "ok");
    tool.closeInput();
    EXPECT_EQ(tool.exitStatus(), 0);
    EXPECT_FALSE(SavedShown("514"));
}

// Opening a FIFO for reading normally blocks until a writer opens it, and no writer comes here. A
// host that waited for one would never reach "ready" or would leave the signal unanswered.
TEST_F(PanelHostTool, AFifoNamedAsTheOverlayInTheSettingsNeitherHoldsTheStartNorASigterm)
{
    WriteSettings();
    UsbCamera();
    const std::string fifo = m_home.path() + "/overlay.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const host::plist::Dictionary overlay = {{"m_OverlayImagePath", host::plist::Value(fifo)},
                                             {"m_OverlayImageOn", host::plist::Value(true)}};
    std::filesystem::create_directories(settingsFolder());
    // The file is written before the host starts, so the host meets the FIFO while it reads its
    // settings, not through a command.
    ASSERT_TRUE(
        host::plist::writeXmlFile(PanelSettings(), host::plist::Value(host::plist::Dictionary{{"260", overlay}})));
    ToolProcess tool(AppBundle());
    ASSERT_EQ(tool.line(), "ready");
    EXPECT_EQ(tool.ask("overlay", 5).rfind("path " + fifo + " on ", 0), 0u) << "the path stays, without a picture";
    tool.signal(SIGTERM);
    EXPECT_EQ(tool.exitStatus(), 0);
}

TEST_F(PanelHostTool, AFifoGivenAsTheOverlayOrTheRestoreFileIsRefusedAtOnce)
{
    WriteSettings();
    UsbCamera();
    ToolProcess tool(AppBundle());
    ASSERT_EQ(tool.line(), "ready");
    // Two names for the same kind of pipe: the extension decides how the overlay command reads the
    // file, and so which of the two refusals below comes back.
    const std::string fifo = m_home.path() + "/pipe.jpg", heif = m_home.path() + "/pipe.heic";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(heif.c_str(), 0600), 0);
    const std::pair<std::string, std::string> refused[] = {
        {"overlay " + fifo, "error: cannot read the file: " + fifo},
        {"overlay " + heif, "error: no picture in the HEIF file: " + heif},
        {"restore " + fifo, "error: not a regular file: " + fifo},
    };
    for (const auto& [command, reply] : refused)
        EXPECT_EQ(tool.ask(command, 5), reply) << command;
    // An orderly end after three refusals shows that no command is still held by a pipe.
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

TEST_F(PanelHostTool, ASigtermTheMainThreadDoesNotAnswerEndsTheHostWithStatusOneAndSaysSo)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    // The host's error output goes to a file, so that its message can be read after the process
    // has ended.
    const std::string errors = m_home.path() + "/stderr.txt";
    ToolProcess tool(AppBundle(), errors);
    ASSERT_EQ(tool.line(), "ready");
    // The title stays "none" until the host knows its camera. Sent earlier, the clock command
    // might have no camera to wait for.
    ASSERT_TRUE(waitUntil([&] { return tool.ask("title") != "none"; }));
    // The camera holds its answer to the first write of the clock command (the main thread's) far longer than
    // the grace the host gives its main thread.
    camera.clearHistory();
    camera.stallNext(ptp::op::SetDevicePropValue, 20000);
    // The command is sent without waiting for its reply, which cannot come while the camera holds
    // its answer.
    tool.send("clock");
    // The history was emptied before the command, so an entry in it shows that a request has
    // reached the camera. A signal sent earlier could find the main thread still free to answer.
    ASSERT_TRUE(waitUntil([&] { return !camera.history().empty(); }));
    tool.signal(SIGTERM);
    // The time is taken after the signal is sent, when the host's 10 s may already be running. The
    // measured span can fall a little short of them, hence the bound of 9 s below.
    const auto signalled = std::chrono::steady_clock::now();
    // Status 1 sets this forced end apart from the orderly ones, which give 0.
    EXPECT_EQ(tool.exitStatus(60), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(9)) << "the main thread had its 10 s";
    EXPECT_NE(testsupport::readFile(errors).find("the main thread did not answer SIGTERM within 10 s"),
              std::string::npos)
        << testsupport::readFile(errors);
}

TEST_F(PanelHostTool, ASigtermWhileACommandWaitsForTheCameraEndsTheHostInOrderOnceTheCommandIsDone)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    ToolProcess tool(AppBundle());
    ASSERT_EQ(tool.line(), "ready");
    ASSERT_TRUE(waitUntil([&] { return tool.ask("title") != "none"; }));
    EXPECT_EQ(tool.ask("show 514 on"), "ok");
    // The session's next property read holds the camera for a while: the clock command waits for it, with the
    // main loop turning, and the signal is taken inside that wait.
    camera.stallNext(ptp::op::GetDevicePropValue, 4000);
    // The session's own read must have taken the stall before the command goes out; otherwise the
    // clock command's read could take it and the wait under test would not arise.
    ASSERT_TRUE(waitUntil([&] { return !camera.stallWaiting(ptp::op::GetDevicePropValue); }));
    tool.send("clock");
    // The host must have read the command before the signal arrives, or it could end without ever
    // starting it.
    ASSERT_TRUE(waitUntil([&] { return tool.inputTaken(); }));
    tool.signal(SIGTERM);
    // The stall of 4 s is shorter than the 10 s the main thread is given, so the command finishes
    // and the end is orderly, with status 0.
    EXPECT_EQ(tool.exitStatus(), 0);
    EXPECT_TRUE(SavedShown("514"));
}

}  // namespace

namespace {

// The counts of a frame-stats reply.
std::map<std::string, long> FrameStats(const std::string& reply)
{
    std::map<std::string, long> stats;
    std::istringstream in(reply);
    std::string name;
    long value = 0;
    // Reads pairs of a name and a number until one does not parse. "fetched 9 passed 7" gives two
    // entries; a reply starting with "error:" gives none, and a count looked up in the empty map
    // then reads as 0.
    while (in >> name >> value)
        stats[name] = value;
    return stats;
}

// Commands given at once, one after the other, each on the state the last one left: a zoom right after live view
// started, and a zoomed-area position right after the zoom, on every body. Where the camera zooms, its
// through-image zoom follows the hub's; where the picture has no zoomed area at that zoom (the Q-M1 magnifies only
// on the host's side, the bodies without a model profile of their own have no zoom table, the Q-V2R no zoom range
// at its image size), a position is refused with the reason.
struct ZoomBody {
    const char* model;
    bool cameraZooms;
    bool zoomedArea;
};

// GoogleTest finds this function by its name and prints the model in messages in place of the
// struct's raw bytes.
void PrintTo(const ZoomBody& b, std::ostream* os) { *os << b.model; }

class ZoomRightAfter : public toolprocess::PanelHostToolFixture, public testing::WithParamInterface<ZoomBody> {};

TEST_P(ZoomRightAfter, TheStartAndTheZoomHaveTakenEffect)
{
    const ZoomBody& body = GetParam();
    WriteSettings();
    camsim::Simulator& camera = UsbCamera(0, body.model);
    ToolProcess tool(AppBundle());
    ASSERT_EQ(tool.line(), "ready");
    ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));
    const std::string unzoomed = "error: no zoomed area to move at zoom 100";
    EXPECT_EQ(tool.ask("zoom-pos 10 5"), unzoomed);
    // Only the start is repeated until it succeeds. The zoom and the position after it are asked
    // once, with no wait between, since their immediate effect is what is tested.
    ASSERT_TRUE(waitUntil([&] { return tool.ask("liveview on") == "ok"; }));
    EXPECT_EQ(tool.ask("zoom 400"), "400");
    // A body without the property counts as unzoomed through value_or(1): it fails the first
    // check, as 1 is not above 1, and passes the second.
    if (body.cameraZooms)
        EXPECT_GT(camera.property(0xD01B).value_or(1), 1) << "the camera zooms";
    else
        EXPECT_EQ(camera.property(0xD01B).value_or(1), 1) << "the camera stays unzoomed";
    // The refusal names zoom 400, not 100, so it also shows that the hub's zoom had changed before
    // the position was judged.
    EXPECT_EQ(tool.ask("zoom-pos 10 5"), body.zoomedArea ? "10 5" : "error: no zoomed area to move at zoom 400");
    EXPECT_EQ(tool.ask("zoom 100"), "100");
    EXPECT_EQ(camera.property(0xD01B).value_or(1), 1) << "the camera is unzoomed again";
    EXPECT_EQ(tool.ask("zoom-pos 10 5"), unzoomed);
    EXPECT_EQ(camera.property(camsim::prop::LiveViewState).value_or(0), 1) << "live view runs on";
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

// Test names may hold only letters, digits and underscores, while models such as "VLM 40A" and
// "Q-M1" have spaces and hyphens, so the names go through bodyTestName.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ZoomRightAfter,
    testing::Values(ZoomBody{"Q-M1", false, false}, ZoomBody{"Q-M2", true, true}, ZoomBody{"Q-M3", true, true},
                    ZoomBody{"Q-M4", true, true}, ZoomBody{"Q-M5", true, true}, ZoomBody{"Q-N10", true, true},
                    ZoomBody{"Q-N20", true, true}, ZoomBody{"Q-V1", true, true}, ZoomBody{"Q-V2", true, true},
                    ZoomBody{"Q-V2R", true, false}, ZoomBody{"Q-Ar2", true, true}, ZoomBody{"Q-Ar3", true, true},
                    ZoomBody{"Q70C", false, false}, ZoomBody{"VLM 40A", true, true}, ZoomBody{"VLM 40B", true, true},
                    ZoomBody{"VLM 90", true, true}, ZoomBody{"VLM90A", true, true}, ZoomBody{"VLM40A II", true, true},
                    ZoomBody{"VLM90 II", false, false}),
    [](const testing::TestParamInfo<ZoomBody>& info) { return camsim::testing::bodyTestName(info.param.model); });

}  // namespace

TEST_F(PanelHostTool, LiveViewCommandsStartZoomMeasureAndStopTheLiveView)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    ToolProcess tool(AppBundle());
    ASSERT_EQ(tool.line(), "ready");
    ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));

    // The camera's session opens before the application's session has read the camera; until then a start fails.
    ASSERT_TRUE(waitUntil([&] { return tool.ask("liveview on") == "ok"; }));
    EXPECT_EQ(camera.property(camsim::prop::LiveViewState), 1) << camera.command("history");
    // The view size fixes the geometry checked below: 640 / 1024 is 0.625, so the belts of 44
    // lines become 27.5 each and the 680 lines between them 425, together the full 480.
    EXPECT_EQ(tool.ask("view-size 640 480"), "ok");
    std::map<std::string, long> stats;
    ASSERT_TRUE(waitUntil([&] {
        stats = FrameStats(tool.ask("frame-stats"));
        return stats["distinct"] >= 3;
    }));
    // Each stage can only drop frames, so the counts never grow from fetched to passed to
    // distinct.
    EXPECT_GE(stats["fetched"], stats["passed"]);
    EXPECT_GE(stats["passed"], stats["distinct"]);
    EXPECT_GT(stats["last"], 0);
    // The Q-M3's picture of image size 7 in its 1024 x 768 frame, shown in 640 x 480.
    EXPECT_EQ(tool.ask("geometry").rfind("image 0 27.5 640 425 frame 1024 768 belts 0 0 44 44 grid ", 0), 0u);

    EXPECT_EQ(tool.ask("zoom 400"), "400");
    EXPECT_EQ(camera.property(0xD01B), 2);
    EXPECT_EQ(tool.ask("rotate"), "1");
    const std::string file = m_home.file("frame.jpg");
    const std::string saved = tool.ask("frame save " + file);
    // On success the reply is the number of bytes written. atol gives 0 for an error text, so a
    // failed save is caught here too.
    EXPECT_GT(std::atol(saved.c_str()), 1000) << saved;
    EXPECT_EQ(std::filesystem::file_size(file), static_cast<std::uintmax_t>(std::atol(saved.c_str())));
    EXPECT_EQ(tool.ask("frame save " + file).rfind("error: cannot create ", 0), 0u) << "an existing file stays";

    // Values just outside a limit, such as a width of 0, and wrong words are refused with the form
    // the command expects.
    const std::pair<const char*, const char*> refused[] = {
        {"liveview maybe", "error: liveview on or off"},
        {"zoom 50", "error: zoom PERCENT from 100"},
        {"zoom x", "error: zoom PERCENT from 100"},
        {"view-size 0 480", "error: view-size W H, each from 1"},
        {"zoom-pos 1", "error: wrong number of arguments for zoom-pos"},
        {"frame load x", "error: frame save FILE"},
    };
    for (const auto& [command, reply] : refused)
        EXPECT_EQ(tool.ask(command), reply) << command;

    // The zoom is still at 400 here: stopping live view must also put the camera's own zoom back
    // to 1.
    EXPECT_EQ(tool.ask("liveview off"), "ok");
    EXPECT_EQ(camera.property(camsim::prop::LiveViewState), 0);
    EXPECT_EQ(camera.property(0xD01B), 1);
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}
