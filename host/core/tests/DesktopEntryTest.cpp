// Desktop entries: the file's rules, the Exec line's quoting and escapes, and what the field codes expand to.
#include "host/DesktopEntry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

using host::DesktopEntry;
using Args = std::vector<std::string>;

std::string entryWith(const std::string& exec, const std::string& more = "")
{
    return "# a comment\n[Desktop Entry]\nType=Application\nName=Viewer\nIcon=viewer\nExec=" + exec + "\n" + more;
}

TEST(DesktopEntry, ExecLinesGiveTheirArgumentsWithTheFileInPlaceOfTheFieldCode)
{
    const Args files = {"-tethered", "jpeg", "/p/KRVL0001.JPG"};
    struct Case {
        const char* exec;
        Args command;
    };
    const Case cases[] = {
        {"viewer %f", {"viewer", "-tethered", "jpeg", "/p/KRVL0001.JPG"}},
        {"/opt/v/bin/viewer --new %U --last",
         {"/opt/v/bin/viewer", "--new", "-tethered", "jpeg", "/p/KRVL0001.JPG", "--last"}},
        // No file code: the file comes after the Exec line's own arguments.
        {"viewer --single", {"viewer", "--single", "-tethered", "jpeg", "/p/KRVL0001.JPG"}},
        // Inside a longer argument the file takes the code's place, the options stand before it.
        {"viewer --open=%u", {"viewer", "-tethered", "jpeg", "--open=/p/KRVL0001.JPG"}},
        // Quoting and escapes: the string escapes first, then the quotes; nothing in quotes is expanded.
        {R"("/opt/My Viewer/viewer" "a \"b\" \`c\` \$d" "x\\\\y" %F)",
         {"/opt/My Viewer/viewer", "a \"b\" `c` $d", "x\\y", "-tethered", "jpeg", "/p/KRVL0001.JPG"}},
        {R"(viewer "%f" 100%%)", {"viewer", "%f", "100%", "-tethered", "jpeg", "/p/KRVL0001.JPG"}},
        {"viewer\\sone  two", {"viewer", "one", "two", "-tethered", "jpeg", "/p/KRVL0001.JPG"}},
        // Deprecated codes go; the icon, the name and the entry's own place are given.
        {"viewer %d %D%n -x%m %i %c %k %f",
         {"viewer", "-x", "--icon", "viewer", "Viewer", "/apps/viewer.desktop", "-tethered", "jpeg",
          "/p/KRVL0001.JPG"}},
        {"env FOO=bar viewer %f", {"env", "FOO=bar", "viewer", "-tethered", "jpeg", "/p/KRVL0001.JPG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        std::string error;
        const auto entry = DesktopEntry::parse(entryWith(c.exec), "/apps/viewer.desktop", &error);
        ASSERT_TRUE(entry) << error;
        EXPECT_EQ(entry->command(files), c.command);
    }
    // An empty Icon gives %i no arguments.
    const auto plain = DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=V\nExec=v %i %f\n", "");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->command({"/p/a.jpg"}), (Args{"v", "/p/a.jpg"}));
}

TEST(DesktopEntry, WhatTakesTheCodesPlaceIsNeverReadAgain)
{
    const auto entry = DesktopEntry::parse(entryWith("viewer %f"), "/apps/viewer.desktop");
    ASSERT_TRUE(entry);
    const std::string hostile = "/p/a b \"$(touch x)\" %f %i;`id`.JPG";
    EXPECT_EQ(entry->command({hostile}), (Args{"viewer", hostile}));
}

TEST(DesktopEntry, ExecLinesThatBreakTheRulesAreRefused)
{
    const char* refused[] = {
        "",                     // no program
        "   ",                  // no program
        "viewer %x",            // unknown code
        "viewer %",             // lone %
        "viewer %f %u",         // two file codes
        "viewer --all=%F",      // %F inside an argument
        "viewer -%i",           // %i inside an argument
        "viewer \"open",        // quote not closed
        "viewer --x=\"a b\"",   // quote inside an argument
        "viewer \"a\"b",        // quote followed by more
        "viewer \"a \\q b\"",   // an escape the quotes do not know
        "viewer \"$HOME\"",     // unescaped $ in quotes
        "viewer \"`id`\"",      // unescaped backtick in quotes
        "sh -c 'rm -rf ~' %f",  // reserved characters outside quotes
        "viewer ; rm x",        // reserved character
        "viewer $(id)",         // reserved characters
        "viewer a|b",           // reserved character
        "viewer\\tx",           // a tab outside quotes
        "bin/viewer %f",        // relative program path
        "%f viewer",            // the program is a field code
        "A=b viewer",           // "=" in the program
    };
    for (const char* exec : refused) {
        SCOPED_TRACE(exec);
        std::string error;
        EXPECT_FALSE(DesktopEntry::parse(entryWith(exec), "", &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(DesktopEntry, FilesThatBreakTheRulesOrAreNoVisibleApplicationAreRefused)
{
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"no group", "Type=Application\nName=V\nExec=v\n"},
        {"another group first", "[Other]\nA=b\n[Desktop Entry]\nType=Application\nName=V\nExec=v\n"},
        {"the group twice", entryWith("v") + "[Desktop Entry]\nX=y\n"},
        {"a key twice", entryWith("v", "Exec=w\n")},
        {"a line that is nothing", entryWith("v", "just words\n")},
        {"a malformed key", entryWith("v", "Bad Key=1\n")},
        {"a malformed header", entryWith("v", "[Broken\n")},
        {"a link", "[Desktop Entry]\nType=Link\nName=V\nURL=https://example.org\n"},
        {"no type", "[Desktop Entry]\nName=V\nExec=v\n"},
        {"no name", "[Desktop Entry]\nType=Application\nExec=v\n"},
        {"no Exec", "[Desktop Entry]\nType=Application\nName=V\n"},
        {"hidden", entryWith("v", "Hidden=true\n")},
        {"a boolean of another kind", entryWith("v", "Hidden=yes\n")},
        {"not UTF-8", entryWith("v", "Comment=\xC0\xAF\n")},
        {"a NUL byte", entryWith("v", std::string("Comment=a\0b\n", 12))},
        {"too large", entryWith("v", "Comment=" + std::string(DesktopEntry::kMaximumBytes, 'x') + "\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(DesktopEntry::parse(c.text, "", &error));
        EXPECT_FALSE(error.empty());
    }

    // Localised keys, other groups after the main one, spaces around "=", CRLF lines and keys of other
    // programs are all fine; the main group's unlocalised Name is the one used.
    const auto entry = DesktopEntry::parse("[Desktop Entry]\r\nType = Application\r\nName[de]=Betrachter\r\n"
                                           "Name=Viewer\\sOne\r\nExec= v %c\r\nX-Other-Key=1\r\nHidden=false\r\n"
                                           "[Desktop Action New]\r\nName=New\r\nExec=v --new\r\n",
                                           "");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name(), "Viewer One");
    EXPECT_EQ(entry->command({"/p/a.jpg"}), (Args{"v", "Viewer One", "/p/a.jpg"}));
}

TEST(DesktopEntry, ReadsARegularFileAndKnowsTheApplicationFolders)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("viewer.desktop");
    testsupport::writeFile(file, entryWith("viewer %k"));
    const auto entry = DesktopEntry::read(file);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->command({"/p/a.jpg"}), (Args{"viewer", file, "/p/a.jpg"}));
    std::string error;
    EXPECT_FALSE(DesktopEntry::read(dir.path(), &error)) << "a folder";
    EXPECT_FALSE(DesktopEntry::read(dir.file("missing.desktop"), &error));
    mkfifo(dir.file("fifo.desktop").c_str(), 0600);
    EXPECT_FALSE(DesktopEntry::read(dir.file("fifo.desktop"), &error)) << "a pipe is not read (nor waited on)";

    EXPECT_TRUE(host::isDesktopEntryPath("/usr/share/applications/org.example.Viewer.desktop"));
    EXPECT_FALSE(host::isDesktopEntryPath("/usr/share/applications/.desktop"));
    EXPECT_FALSE(host::isDesktopEntryPath("/opt/viewer.desktop/viewer"));
    EXPECT_FALSE(host::isDesktopEntryPath("/opt/viewer"));

    testsupport::ScopedEnv home("HOME", std::string("/home/u"));
    {
        testsupport::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
        testsupport::ScopedEnv dirs("XDG_DATA_DIRS", std::nullopt);
        EXPECT_EQ(
            host::desktopApplicationFolders(),
            (Args{"/home/u/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}));
    }
    testsupport::ScopedEnv data("XDG_DATA_HOME", std::string("relative/data"));
    testsupport::ScopedEnv dirs("XDG_DATA_DIRS", std::string("/opt/ombrix/share/:relative:/usr/share"));
    EXPECT_EQ(host::desktopApplicationFolders(),
              (Args{"/home/u/.local/share/applications", "/opt/ombrix/share/applications", "/usr/share/applications"}));
}

}  // namespace
