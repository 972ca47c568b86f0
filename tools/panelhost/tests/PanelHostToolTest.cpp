// The panel host program against camsim: it tethers as the application does, answers its commands one line each
// and ends in order, with the panels' settings saved, on "quit", on SIGTERM and at the end of its input.
#include "ToolProcess.h"

namespace {

using toolprocess::ToolProcess;
using tethertest::waitUntil;
using PanelHostTool = toolprocess::PanelHostToolFixture;

TEST_F(PanelHostTool, TethersAsTheApplicationDoesAnswersEachCommandAndQuitsWithTheSettingsSaved)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    ToolProcess tool(AppBundle());
    ASSERT_EQ(tool.line(), "ready");
    ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));

    EXPECT_EQ(tool.ask("panels"), "514:data-source:off 515:camera-operation:off 267:liveview:off 257:liveview-nav:off "
                                 "266:liveview-switch:off 269:histogram:off 513:assist-tool:off "
                                 "280:guideline-view:off");
    EXPECT_EQ(tool.ask("show 515 on"), "ok");
    EXPECT_EQ(tool.ask("show 515"), "on");
    EXPECT_EQ(tool.ask("panels"), "514:data-source:off 515:camera-operation:on 267:liveview:off 257:liveview-nav:off "
                                 "266:liveview-switch:off 269:histogram:off 513:assist-tool:off "
                                 "280:guideline-view:off");
    const std::pair<const char*, const char*> refused[] = {
        {"show 999 on", "error: no panel 999"}, {"show 515 maybe", "error: show ID on or off"},
        {"show x", "error: bad panel id: x"},   {"show", "error: wrong number of arguments for show"},
        {"reports", "error: wrong number of arguments for reports"}, {"jump", "error: unknown command: jump"},
    };
    for (const auto& [command, reply] : refused)
        EXPECT_EQ(tool.ask(command), reply) << command;
    EXPECT_EQ(tool.ask("reports on"), "ok");
    EXPECT_EQ(tool.ask("save"), "ok");
    EXPECT_TRUE(SavedShown("515"));
    EXPECT_EQ(tool.ask("show 515 off"), "ok");
    EXPECT_EQ(tool.ask("load"), "ok");
    EXPECT_EQ(tool.ask("show 515"), "on") << "loaded back from the saved settings";

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    camera.shoot(camsim::ImageKind::Jpeg);
    EXPECT_EQ(WaitForFiles(1, destination()).size(), 1u) << "the shot lands as the application saves it";

    EXPECT_EQ(tool.ask("show 514 on"), "ok");
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
    EXPECT_TRUE(SavedShown("514")) << "saved on the way out";
}

TEST_F(PanelHostTool, SigtermAndTheEndOfInputTakeTheSameOrderlyWayOut)
{
    WriteSettings();
    UsbCamera();
    {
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
    EXPECT_EQ(tool.ask("show 514 off"), "ok");
    tool.closeInput();
    EXPECT_EQ(tool.exitStatus(), 0);
    EXPECT_FALSE(SavedShown("514"));
}

} // namespace
