// What a linked application is started with: its options split at every blank, then the saved file; a bundle
// folder gives its executable and a desktop entry its Exec line, never a shell.
#include "files/LinkedApplication.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "testsupport/TempDir.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

using Args = std::vector<std::string>;

TEST(LinkedApplication, OptionsAreSplitAtEveryBlankWithoutQuoting)
{
    struct Case {
        const char* options;
        Args arguments;
    };
    const Case cases[] = {
        {"", {"/p/a b.JPG"}},
        {"-tethered raw", {"-tethered", "raw", "/p/a b.JPG"}},
        {"--flag  \"two words\"", {"--flag", "", "\"two", "words\"", "/p/a b.JPG"}},
        {" x ", {"", "x", "", "/p/a b.JPG"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkedApplicationArguments(c.options, "/p/a b.JPG"), c.arguments) << c.options;
}

// A program that writes the arguments it got, one a line, into a file that appears whole.
struct Recorder {
    TempDir dir;
    std::string program = dir.file("record args.sh");
    std::string out = dir.file("args");

    Recorder()
    {
        writeFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + out + ".tmp'\nmv '" +
                               out + ".tmp' '" + out + "'\n");
        chmod(program.c_str(), 0755);
    }
    std::string waitForArguments() const
    {
        for (int i = 0; i < 2000 && access(out.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return readFile(out);
    }
    // A desktop entry for the program, with the given Exec arguments after it.
    std::string entry(const std::string& name, const std::string& execArguments) const
    {
        const std::string path = dir.file(name);
        writeFile(path,
                  "[Desktop Entry]\nType=Application\nName=Recorder\nExec=\"" + program + "\" " + execArguments + "\n");
        return path;
    }
};

TEST(LinkedApplication, ADesktopEntryStartsItsExecLineWithTheFileInPlaceOfTheFieldCode)
{
    Recorder recorder;
    const std::string entry = recorder.entry("recorder.desktop", "--one \"x y\" %f --last");
    // A saved name may hold anything a camera gave: it arrives as one argument, never read as a command line.
    const std::string saved = recorder.dir.file("KRVL 0001 \"$(id)\" %u;`x`.JPG");
    const Args arguments = LinkedApplicationArguments("-tethered jpeg", saved);
    EXPECT_EQ(LinkedApplicationCommand(entry, arguments),
              (Args{recorder.program, "--one", "x y", "-tethered", "jpeg", saved, "--last"}));

    ASSERT_GT(LaunchLinkedApplication(entry, arguments), 0);
    EXPECT_EQ(recorder.waitForArguments(), "[--one]\n[x y]\n[-tethered]\n[jpeg]\n[" + saved + "]\n[--last]\n");
}

TEST(LinkedApplication, BundlesExecutablesAndRefusedEntries)
{
    Recorder recorder;
    const Args arguments = {"/p/a.JPG"};
    // A bundle folder gives its executable.
    const std::string bundle = recorder.dir.file("Viewer.app");
    std::filesystem::create_directories(bundle + "/Contents/MacOS");
    writeFile(bundle + "/Contents/MacOS/Viewer", "#!/bin/sh\n");
    writeFile(bundle + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleExecutable</key><string>Viewer</string></dict></plist>\n");
    const auto fromBundle = LinkedApplicationCommand(bundle, arguments);
    ASSERT_TRUE(fromBundle);
    EXPECT_EQ(fromBundle->back(), "/p/a.JPG");
    EXPECT_EQ(std::filesystem::path(fromBundle->front()).filename(), "Viewer");
    EXPECT_EQ(LinkedApplicationCommand(recorder.program, arguments), (Args{recorder.program, "/p/a.JPG"}));

    std::string error;
    EXPECT_FALSE(LinkedApplicationCommand(recorder.dir.path(), arguments, &error)) << "a plain folder";
    EXPECT_FALSE(error.empty());
    // An entry that breaks the rules starts nothing: no shell ever sees its line.
    const std::string marker = recorder.dir.file("ran");
    const std::string hostile = recorder.entry("hostile.desktop", "%f ; touch '" + marker + "'");
    EXPECT_FALSE(LinkedApplicationCommand(hostile, arguments, &error));
    EXPECT_NE(error.find("reserved character"), std::string::npos) << error;
    EXPECT_EQ(LaunchLinkedApplication(hostile, arguments), -1);
    EXPECT_EQ(LaunchLinkedApplication(recorder.dir.file("missing.desktop"), arguments), -1);
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

}  // namespace
