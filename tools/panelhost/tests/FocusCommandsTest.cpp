// The panel host's focus commands against camsim: a pick in the host's view writes the camera's focus area at
// that point, and what lies off the picture is refused.
#include <memory>

#include "ToolProcess.h"
#include "camsim/VendorCodes.h"

namespace {

using tethertest::waitUntil;
using toolprocess::ToolProcess;

class FocusCommands : public tethertest::ServiceFixture {
protected:
    // The host tethered to a Q-M4, with the focus-setting panel shown.
    ToolProcess& Start()
    {
        WriteSettings();
        m_camera = &UsbCamera(0, "Q-M4");
        m_tool = std::make_unique<ToolProcess>(OMBRIX_TEST_APP_DIR);
        EXPECT_EQ(m_tool->line(), "ready");
        EXPECT_TRUE(waitUntil([&] { return m_camera->sessionOpen(); }));
        EXPECT_EQ(m_tool->ask("show 273 on"), "ok");
        return *m_tool;
    }
    void TearDown() override
    {
        m_tool.reset();
        tethertest::ServiceFixture::TearDown();
    }
    camsim::Simulator* m_camera = nullptr;
    std::unique_ptr<ToolProcess> m_tool;
};

TEST_F(FocusCommands, APickInTheViewWritesTheCamerasFocusAreaThere)
{
    ToolProcess& tool = Start();
    camsim::Simulator& camera = *m_camera;
    EXPECT_EQ(tool.ask("view-size 800 600"), "ok");
    ASSERT_TRUE(waitUntil([&] { return tool.ask("geometry").rfind("error", 0) != 0; }));

    // The view's middle is the picture's centre; the 25 x 17 grid's cells are 32 x 31.25 view points, rows counted
    // upward. The point goes to the camera with the camera's own focus size.
    const struct {
        const char* pick;
        const char* reply;
        const char* atCamera;
    } picks[] = {
        {"pick 400 300", "0 0 3", "0,0,3"},
        {"pick 370 270", "-1 1 3", "-1,1,3"},
        {"pick 790 40", "12 8 3", "12,8,3"},
        {"pick 10 560", "-12 -8 3", "-12,-8,3"},
        // The view's corner lies in a black belt: no focus point, nothing written.
        {"pick 0 0", "error: no focus point there", "-12,-8,3"},
    };
    for (const auto& p : picks) {
        EXPECT_EQ(tool.ask(p.pick), p.reply) << p.pick;
        EXPECT_EQ(camera.propertyText(camsim::prop::FocusArea, 0).value_or("?"), p.atCamera) << p.pick;
    }
    EXPECT_EQ(tool.ask("focus-area"), "-12 -8 3");

    const std::pair<const char*, const char*> refused[] = {
        {"pick 400", "error: wrong number of arguments for pick"},
        {"pick 400 300 twice", "error: pick X Y [focus|shoot]"},
        {"pick -1 300", "error: pick X Y [focus|shoot], view coordinates from the top left"},
        {"move-focus sideways", "error: move-focus left|right|up|down"},
        {"focus-area-mode maybe", "error: focus-area-mode on|off"},
        {"focus-mode SIDEWAYS", "error: no such value: SIDEWAYS"},
        {"points 1 2", "error: wrong number of arguments for points"},
        {"focus-size 0", "error: focus-size N|+|-"},
    };
    for (const auto& [command, reply] : refused)
        EXPECT_EQ(tool.ask(command), reply) << command;
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

// The focus setters by command: AF mode and grid, the focus size stepped within the AF mode's candidates, and on a
// body that keeps AF settings per focus mode, what each focus mode was given comes back with it.
TEST_F(FocusCommands, FocusSettersWriteTheCameraAndEachFocusModeKeepsItsAFSettings)
{
    ToolProcess& tool = Start();
    camsim::Simulator& camera = *m_camera;
    ASSERT_TRUE(waitUntil([&] { return tool.ask("af-mode") == "32769 KVCamera_AFMode_SINGLE"; }));
    const std::int64_t small = 3, large = 4, zone = 0x8002, afs = 0x8001, manual = 1;
    ASSERT_EQ(camera.property(camsim::prop::NumberFocusPoint), large);

    // Leaving single point takes the camera to the small grid first.
    camera.clearHistory();
    EXPECT_EQ(tool.ask("af-mode ZONE"), "ok");
    EXPECT_EQ(camera.property(camsim::prop::AFMode), zone);
    EXPECT_EQ(camera.property(camsim::prop::NumberFocusPoint), small);
    std::vector<std::uint16_t> written;
    for (const camsim::HistoryEntry& e : camera.history())
        if (e.property == camsim::prop::AFMode || e.property == camsim::prop::NumberFocusPoint)
            written.push_back(e.property);
    EXPECT_EQ(written, (std::vector<std::uint16_t>{camsim::prop::NumberFocusPoint, camsim::prop::AFMode}));

    // The zone sizes 17, 19 and 20: a single-point size is refused at the camera, the size steps within them.
    EXPECT_EQ(tool.ask("focus-size 5"), "error: the camera refused focus size 5");
    EXPECT_EQ(tool.ask("focus-size 17"), "0 0 17");
    EXPECT_EQ(tool.ask("focus-size +"), "0 0 19");
    EXPECT_EQ(tool.ask("focus-size +"), "0 0 20");
    EXPECT_EQ(tool.ask("focus-size +"), "error: no focus size beyond 20");
    EXPECT_EQ(tool.ask("focus-size -"), "0 0 19");
    EXPECT_EQ(camera.propertyText(camsim::prop::FocusArea, 0), "0,0,19");
    EXPECT_EQ(tool.ask("points " + std::to_string(large)), "ok");
    EXPECT_EQ(camera.property(camsim::prop::NumberFocusPoint), large);

    // Manual focus brings its own AF settings into use; AF-S gets its zone back.
    const std::string zoneArea = camera.propertyText(camsim::prop::FocusArea, 0).value_or("?");
    EXPECT_EQ(tool.ask("focus-mode MANUAL"), "ok");
    EXPECT_EQ(camera.property(camsim::prop::FocusMode), manual);
    EXPECT_EQ(camera.property(camsim::prop::AFMode), afs) << "manual focus's slot holds single point";
    EXPECT_EQ(tool.ask("focus-mode " + std::to_string(afs)), "ok");
    EXPECT_EQ(camera.property(camsim::prop::AFMode), zone);
    EXPECT_EQ(camera.propertyText(camsim::prop::FocusArea, 0), zoneArea);
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

}  // namespace
