// The panel host's focus commands against camsim: a pick in the host's view writes the camera's focus area at
// that point, and what lies off the picture is refused.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ToolProcess.h"
#include "camsim/VendorCodes.h"
#include "camsim/testing/Bodies.h"
#include "ptp/Codes.h"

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
    // A move the camera refuses says so, and the camera keeps its area.
    camera.failPropertyWrite(camsim::prop::FocusArea, ptp::rc::InvalidDevicePropValue, 5);
    EXPECT_EQ(tool.ask("move-focus right"), "error: the camera refused the move");
    EXPECT_EQ(camera.propertyText(camsim::prop::FocusArea, 0).value_or("?"), "-12,-8,3");
    camera.failPropertyWrite(camsim::prop::FocusArea, 0, 0);
    EXPECT_EQ(tool.ask("move-focus right"), "ok");
    EXPECT_EQ(camera.propertyText(camsim::prop::FocusArea, 0).value_or("?"), "-11,-8,3");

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

// On each body camsim offers, through the host as a person uses it (the focus-setting panel not shown): an
// off-centre point in running live view goes to the camera as its focus area at the point answered, or the answer
// says who refused it; a pick's shot lands its picture and leaves live view running. Two bodies are known to the
// model tables only as the common profile, which gives no focus-point grid.
struct PickBody {
    const char* model;
    bool hasGrid;
};

void PrintTo(const PickBody& b, std::ostream* os) { *os << b.model; }

class PickOnEachBody : public tethertest::ServiceFixture, public testing::WithParamInterface<PickBody> {
protected:
    void TearDown() override
    {
        m_tool.reset();
        tethertest::ServiceFixture::TearDown();
    }
    std::unique_ptr<ToolProcess> m_tool;
};

// The frames the host has passed on that carry a frame number.
long DistinctFrames(ToolProcess& tool)
{
    const std::string stats = tool.ask("frame-stats");
    const std::size_t at = stats.find("distinct ");
    return at == std::string::npos ? -1 : std::atol(stats.c_str() + at + 9);
}

TEST_P(PickOnEachBody, AnOffCentrePointIsWrittenWhereAnsweredAndAPickShotLeavesLiveViewRunning)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera(0, GetParam().model);
    m_tool = std::make_unique<ToolProcess>(OMBRIX_TEST_APP_DIR);
    ToolProcess& tool = *m_tool;
    ASSERT_EQ(tool.line(), "ready");
    ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));
    ASSERT_TRUE(waitUntil([&] { return tool.ask("liveview on") == "ok"; }));
    EXPECT_EQ(tool.ask("view-size 800 600"), "ok");
    const std::string geometry = tool.ask("geometry");
    EXPECT_EQ(geometry.find("frame 0 0 "), std::string::npos) << "the frame the model gives: " << geometry;

    camera.clearHistory();
    const std::string before = camera.propertyText(camsim::prop::FocusArea, 0).value_or("?");
    const std::string reply = tool.ask("pick 600 300");
    long x = 0, y = 0, size = 0;
    if (GetParam().hasGrid) {
        ASSERT_EQ(std::sscanf(reply.c_str(), "%ld %ld %ld", &x, &y, &size), 3) << reply;
        EXPECT_GT(x, 0) << "right of the centre";
        EXPECT_EQ(camera.propertyText(camsim::prop::FocusArea, 0),
                  std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(size))
            << camera.command("history");
    } else {
        EXPECT_EQ(reply.rfind("error: the point ", 0), 0u) << reply;
        EXPECT_NE(reply.find("outside the focus-point grid the camera's model gives"), std::string::npos) << reply;
        EXPECT_EQ(camera.propertyText(camsim::prop::FocusArea, 0), before);
        for (const camsim::HistoryEntry& e : camera.history())
            EXPECT_NE(e.property, camsim::prop::FocusArea) << "nothing written";
    }

    // The centre, on every body: the picture lands and live view runs on, frames coming again.
    ASSERT_EQ(tool.ask("pick 400 300 shoot").rfind("0 0 ", 0), 0u);
    EXPECT_EQ(WaitForFiles(1, destination()).size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return camera.property(camsim::prop::LiveViewState).value_or(0) != 0; }))
        << camera.command("history");
    const long frames = DistinctFrames(tool);
    EXPECT_TRUE(waitUntil([&] { return DistinctFrames(tool) >= frames + 3; })) << "live view runs";
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Bodies, PickOnEachBody,
                         testing::Values(PickBody{"Q-M1", true}, PickBody{"Q-M2", true}, PickBody{"Q-M3", true},
                                         PickBody{"Q-M4", true}, PickBody{"Q-M5", true}, PickBody{"Q-N10", true},
                                         PickBody{"Q-N20", true}, PickBody{"Q-V1", true}, PickBody{"Q-V2", true},
                                         PickBody{"Q-V2R", true}, PickBody{"Q-Ar2", true}, PickBody{"Q-Ar3", true},
                                         PickBody{"Q70C", false}, PickBody{"VLM 40A", true}, PickBody{"VLM 40B", true},
                                         PickBody{"VLM 90", true}, PickBody{"VLM90A", true},
                                         PickBody{"VLM40A II", true}, PickBody{"VLM90 II", false}),
                         [](const testing::TestParamInfo<PickBody>& info) {
                             return camsim::testing::bodyTestName(info.param.model);
                         });

}  // namespace
