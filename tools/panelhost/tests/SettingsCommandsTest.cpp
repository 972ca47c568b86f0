// The panel host's commands of the settings and status panels against camsim: the families by panel, the card
// format, the clock, a backup into a folder restored after a change on camsim, the title and the priority switch,
// the copyright texts and the comment, the battery and media lines, what each refuses; and every panel's settings
// in "AppSettings.plist" round-tripping through a second run of the tool.
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>

#include "ToolProcess.h"
#include "camsim/VendorCodes.h"

namespace {

using tethertest::waitUntil;
using toolprocess::ToolProcess;

class SettingsCommands : public toolprocess::PanelHostToolFixture {
protected:
    const host::plist::Value* Saved(const host::plist::Value& root, const std::string& id, const std::string& name)
    {
        const host::plist::Value* entry = root.find(id);
        return entry ? entry->find(name) : nullptr;
    }
};

TEST_F(SettingsCommands, ReachTheCameraThroughTheSettingsPanelsAndRefuseWhatTheyCannotDo)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera(0, "Q-M4");
    ToolProcess tool(AppBundle());
    ASSERT_EQ(tool.line(), "ready");
    ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));
    for (const char* id : {"262", "272", "274", "277", "265", "268"})
        EXPECT_EQ(tool.ask(std::string("show ") + id + " on"), "ok");
    ASSERT_TRUE(waitUntil([&] { return tool.ask("prop image-quality ImageQuality").rfind("-1", 0) != 0; }));

    // The same name in two panels: the panel named first picks the row.
    EXPECT_NE(tool.ask("props image-quality GrainEffect").find("2:KVCamera_GrainEffect_P1"), std::string::npos);
    EXPECT_EQ(tool.ask("prop image-quality GrainEffect 2"), "ok");
    ASSERT_TRUE(waitUntil([&] { return tool.ask("prop image-quality GrainEffect") == "2 KVCamera_GrainEffect_P1"; }));
    EXPECT_EQ(tool.ask("prop image-quality GrainEffectSize"), "1 KVCamera_GrainEffectSize_SMALL");
    EXPECT_EQ(tool.ask("prop image-quality GrainEffectSize 2"), "ok");
    ASSERT_TRUE(waitUntil(
        [&] { return tool.ask("prop image-quality GrainEffectSize") == "2 KVCamera_GrainEffectSize_LARGE"; }));
    EXPECT_EQ(tool.ask("prop 272 GrainEffect"), "2 KVCamera_GrainEffect_P1");
    EXPECT_NE(tool.ask("props shooting-settings MeteringMode"), "none");
    EXPECT_EQ(tool.ask("prop ShutterSpeed").find("error"), std::string::npos)
        << "the controller's rows stay as they were";

    EXPECT_EQ(tool.ask("title"), "KORVALUX Q-M4(USB)");
    EXPECT_EQ(tool.ask("format-card 2"), "ok");
    EXPECT_EQ(camera.propertyText(camsim::prop::MediaStatus, 2), "1");
    ASSERT_TRUE(waitUntil([&] { return tool.ask("media").find("slot2=1,") != std::string::npos; }));
    EXPECT_NE(tool.ask("battery").find("BodyBatteryRatio=100"), std::string::npos);
    const std::string clock = tool.ask("clock");  // "YYYY.MM.DD hh:mm", blank-padded
    EXPECT_TRUE(clock.size() == 16 && clock[4] == '.' && clock[7] == '.' && clock[10] == ' ' && clock[13] == ':')
        << clock;

    // A backup into a folder under the panel's file name, a change on camsim, and the restore of that file. Paths
    // are taken whole, blanks and all: the folder has them, and so has the name when its date is blank-padded.
    const std::string folder = destination() + "/camera  backups";
    std::filesystem::create_directories(folder);
    const std::string path = tool.ask("backup " + folder);
    ASSERT_EQ(path.rfind(folder + "/KORVALUX_Q-M4_", 0), 0u) << path;
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    const std::int64_t white = *camera.property(camsim::prop::WhiteBalance);
    ASSERT_TRUE(camera.setProperty(camsim::prop::WhiteBalance, white == 2 ? 4 : 2));
    EXPECT_EQ(tool.ask("restore " + path), "ok");
    EXPECT_EQ(camera.property(camsim::prop::WhiteBalance), white);

    EXPECT_EQ(tool.ask("priority"), "1");
    EXPECT_EQ(tool.ask("priority 2"), "ok");
    EXPECT_EQ(tool.ask("priority"), "2");
    EXPECT_EQ(tool.ask("priority 1"), "ok");
    EXPECT_EQ(tool.ask("copyright 1 Ombrix tether 2026"), "ok");
    EXPECT_EQ(camera.propertyText(camsim::prop::Copyright, 1), "Ombrix tether 2026");
    EXPECT_EQ(tool.ask("comment a long day"), "ok");
    ASSERT_TRUE(waitUntil([&] { return tool.ask("comment") == "a long day"; }));

    const std::string shortFile = folder + "/short.dat";
    const std::string foreignFile = folder + "/foreign.dat";
    {
        std::ofstream(shortFile) << "0100";
        std::ofstream(foreignFile) << std::string(200, 'A');  // long enough to reach the camera, which refuses it
    }
    const std::pair<std::string, std::string> refused[] = {
        {"format-card 4", "error: format-card 1 to 3"},
        {"format-card 3", "error: the camera answered"},
        {"priority 3", "error: priority 1 or 2"},
        {"copyright 3 x", "error: copyright 1 or 2 [TEXT]"},
        {"restore " + shortFile, "error: not a settings file for this camera"},
        {"restore " + foreignFile, "error: not a settings file for this camera"},
        {"restore " + folder + "/none.dat", "error: cannot read " + folder + "/none.dat"},
        {"backup /nonexistent/folder", "error: cannot write /nonexistent/folder/"},
        {"prop nowhere ImageSize 1", "error: no panel nowhere"},
        {"prop setup Bogus", "error: no property family Bogus"},
    };
    for (const auto& [command, reply] : refused)
        EXPECT_EQ(tool.ask(command).substr(0, reply.size()), reply) << command;
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

TEST_F(SettingsCommands, AFormatOfTheThirdCardReachesABodyThatHasOne)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera(0, "VLM90 II");
    ASSERT_TRUE(camera.setPropertyText(camsim::prop::MediaStatus, "3", 3));
    ToolProcess tool(AppBundle());
    ASSERT_EQ(tool.line(), "ready");
    ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));
    EXPECT_EQ(tool.ask("show 277 on"), "ok");
    // Once the session has read the camera's settings.
    ASSERT_TRUE(waitUntil([&] { return tool.ask("prop setup DispMMode").rfind("-1", 0) != 0; }));
    EXPECT_EQ(tool.ask("format-card 3"), "ok");
    EXPECT_EQ(camera.propertyText(camsim::prop::MediaStatus, 3), "1");
    EXPECT_EQ(camera.propertyText(camsim::prop::MediaStatus, 2), "1") << "the other slots as they were";
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

TEST_F(SettingsCommands, EveryPanelsSettingsRoundTripThroughAppSettings)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera(0, "Q-M3");
    // Every panel the tool makes, as its panel list names them ("ID:NAME:on|off ..."), the framework's and the
    // settings panels among them.
    std::vector<std::string> ids;
    // Stored values a file may hold: an aspect no picture has, and the grid window's direction.
    const auto floatBytes = [](float f) {
        host::plist::Data bytes(sizeof f);
        std::memcpy(bytes.data(), &f, sizeof f);
        return bytes;
    };
    std::filesystem::create_directories(settingsFolder());
    ASSERT_TRUE(host::plist::writeXmlFile(
        PanelSettings(),
        host::plist::Value(host::plist::Dictionary{
            {"267", host::plist::Value(host::plist::Dictionary{
                        {"asspectX", host::plist::Value(floatBytes(std::numeric_limits<float>::quiet_NaN()))},
                        {"asspectY", host::plist::Value(floatBytes(1e30f))}})},
            {"282", host::plist::Value(host::plist::Dictionary{{"m_CurrentDirection", std::int64_t(3)}})}})));
    {
        ToolProcess tool(AppBundle());
        ASSERT_EQ(tool.line(), "ready");
        ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));
        std::istringstream listed(tool.ask("panels"));
        for (std::string entry; listed >> entry;)
            ids.push_back(entry.substr(0, entry.find(':')));
        for (const char* id :
             {"514", "515", "267", "262", "270", "264", "272", "274", "277", "282", "271", "265", "268"})
            EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
        EXPECT_EQ(tool.ask("show 270"), "on") << "the title pane is shown from the start";
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(tool.ask(std::string("show ") + ids[i] + (i % 2 ? " on" : " off")), "ok");
        EXPECT_EQ(tool.ask("quit"), "ok");
        EXPECT_EQ(tool.exitStatus(), 0);
    }
    auto read = host::plist::readFile(PanelSettings());
    const auto* root = std::get_if<host::plist::Value>(&read);
    ASSERT_TRUE(root);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const host::plist::Value* shown = Saved(*root, ids[i], "m_bShowCtrl");
        ASSERT_TRUE(shown) << ids[i];
        EXPECT_EQ(shown->boolean(), std::optional<bool>(i % 2 == 1)) << ids[i];
    }
    const host::plist::Value* direction = Saved(*root, "282", "m_CurrentDirection");
    ASSERT_TRUE(direction);
    EXPECT_EQ(direction->integer(), std::optional<std::int64_t>(3)) << "the stored direction came back";
    const host::plist::Value* aspect = Saved(*root, "267", "asspectX");
    ASSERT_TRUE(aspect && aspect->data());
    EXPECT_EQ(*aspect->data(), floatBytes(4.0f)) << "a stored aspect no picture has comes back as 4:3";

    ToolProcess again(AppBundle());
    ASSERT_EQ(again.line(), "ready");
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(again.ask(std::string("show ") + ids[i]), i % 2 ? "on" : "off") << ids[i];
    EXPECT_EQ(again.ask("quit"), "ok");
    EXPECT_EQ(again.exitStatus(), 0);
}

}  // namespace
