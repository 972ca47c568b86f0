// The panel host's focus commands against camsim: a pick in the host's view writes the camera's focus area at
// that point, and what lies off the picture is refused.
#include "ToolProcess.h"
#include "camsim/VendorCodes.h"

namespace {

using tethertest::waitUntil;
using toolprocess::ToolProcess;

class FocusCommands : public tethertest::ServiceFixture {};

TEST_F(FocusCommands, APickInTheViewWritesTheCamerasFocusAreaThere)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera(0, "Q-M4");
    ToolProcess tool(OMBRIX_TEST_APP_DIR);
    ASSERT_EQ(tool.line(), "ready");
    ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));
    EXPECT_EQ(tool.ask("show 273 on"), "ok");
    EXPECT_EQ(tool.ask("view-size 800 600"), "ok");
    ASSERT_TRUE(waitUntil([&] { return tool.ask("geometry").rfind("error", 0) != 0; }));

    // The centre of the view is the centre of the picture: the camera's focus area goes there.
    const std::string centre = tool.ask("pick 400 300");
    ASSERT_EQ(centre.rfind("0 0 ", 0), 0u) << centre;
    const std::optional<std::string> atCamera = camera.propertyText(camsim::prop::FocusArea, 0);
    ASSERT_TRUE(atCamera.has_value());
    EXPECT_EQ(atCamera->rfind("0,0,", 0), 0u) << *atCamera;
    // Outside the picture (the view's corner lies in a black belt) there is no focus point.
    EXPECT_EQ(tool.ask("pick 0 0"), "error: no focus point there");

    const std::pair<const char*, const char*> refused[] = {
        {"pick 400", "error: wrong number of arguments for pick"},
        {"pick 400 300 twice", "error: pick X Y [focus|shoot]"},
        {"pick -1 300", "error: pick X Y [focus|shoot], view coordinates from the top left"},
        {"move-focus sideways", "error: move-focus left|right|up|down"},
        {"focus-area-mode maybe", "error: focus-area-mode on|off"},
    };
    for (const auto& [command, reply] : refused)
        EXPECT_EQ(tool.ask(command), reply) << command;
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

}  // namespace
