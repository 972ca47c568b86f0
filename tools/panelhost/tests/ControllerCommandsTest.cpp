// The panel host's commands of the camera-operation controller against camsim: the property families, the shot,
// the locks, focus steps and presets, and what each refuses.
#include "ToolProcess.h"
#include "camsim/VendorCodes.h"

namespace {

using tethertest::waitUntil;
using toolprocess::ToolProcess;

// Adds nothing to the fixture; it gives the suite its own name.
class ControllerCommands : public tethertest::ServiceFixture {};

TEST_F(ControllerCommands, ReachTheCameraThroughTheControllerAndRefuseWhatItCannotDo)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera(0, "Q-M4");
    ToolProcess tool(OMBRIX_TEST_APP_DIR);
    ASSERT_EQ(tool.line(), "ready");
    ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));
    EXPECT_EQ(tool.ask("show 262 on"), "ok");
    // Asking goes on until the reply starts with "2 ", so the write of 6 below is a real change
    // and not a value already there.
    ASSERT_TRUE(waitUntil([&] { return tool.ask("prop WBMode").rfind("2 ", 0) == 0; }));

    EXPECT_NE(tool.ask("props WBMode").find(" 6:"), std::string::npos);
    EXPECT_EQ(tool.ask("prop WBMode 6"), "ok");
    EXPECT_EQ(camera.property(camsim::prop::WhiteBalance), 6);
    // The same command toggles the lock: the first call answers on, the second off.
    EXPECT_EQ(tool.ask("lock ae"), "on");
    EXPECT_EQ(tool.ask("lock ae"), "off");
    // A known start makes the step exact: from 500, a step of 3 must leave the camera at 666, a
    // rise of 166.
    ASSERT_TRUE(camera.setProperty(0xD171, 500));
    EXPECT_EQ(tool.ask("focus-step 3"), "ok");
    EXPECT_EQ(camera.property(0xD171), 666);
    EXPECT_EQ(tool.ask("preset save 1"), "ok");
    EXPECT_EQ(tool.ask("preset recall 1"), "ok");
    EXPECT_EQ(tool.ask("shoot"), "ok");
    EXPECT_EQ(WaitForFiles(1, destination()).size(), 1u);

    // Replies are compared whole, so a message reworded in the host must be changed here too. The
    // quit that follows shows that no refusal ended the host or spoiled its exit status.
    const std::pair<const char*, const char*> refused[] = {
        {"prop Bogus", "error: no property family Bogus"},
        {"prop WBMode x", "error: bad value: x"},
        {"prop MeteringMode 3", "error: MeteringMode is not written"},
        {"lock iso", "error: lock af, ae or third"},
        {"focus-step 0", "error: focus-step -3 to 3, not 0"},
        {"preset save 4", "error: preset save or recall, slot 1 to 3"},
        {"lens-zoom up", "error: lens-zoom in, out or stop"},
        {"lens-speed 2", "error: lens-speed 0 to 1"},
        {"props", "error: wrong number of arguments for props"},
    };
    for (const auto& [command, reply] : refused)
        EXPECT_EQ(tool.ask(command), reply) << command;
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

}  // namespace
