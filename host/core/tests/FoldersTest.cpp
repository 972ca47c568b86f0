/*
 * Checks where the folder functions look for the data, documents and pictures folders: below the
 * home folder, in XDG environment variables and in the user-dirs.dirs file. Each test first sets
 * up a temporary home, then the variables or the file, and then compares the paths returned. The
 * functions have to follow such changes within one process, so an answer kept from an earlier call
 * would fail here.
 */
#include "host/Folders.h"

#include <gtest/gtest.h>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

using namespace host::folders;
using testsupport::ScopedEnv;

// With no user-dirs.dirs file in the new home, the fixed subfolders apply.
TEST(Folders, DefaultsUnderHome)
{
    testsupport::TempHome home;
    EXPECT_EQ(host::folders::home(), home.path());
    EXPECT_EQ(applicationSupport(), home.path() + "/.local/share");
    EXPECT_EQ(documents(), home.path() + "/Documents");
    EXPECT_EQ(pictures(), home.path() + "/Pictures");
}

TEST(Folders, DataHomeFromEnvironmentWhenAbsolute)
{
    testsupport::TempHome home;
    {
        ScopedEnv data("XDG_DATA_HOME", "/elsewhere/data");
        EXPECT_EQ(applicationSupport(), "/elsewhere/data");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "relative/data");  // ignored, as the XDG rules say
        EXPECT_EQ(applicationSupport(), home.path() + "/.local/share");
    }
    // With no value for the variable, the default below the home folder applies again.
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(applicationSupport(), home.path() + "/.local/share");
}

TEST(Folders, UserDirsFileNamesDocumentsAndPictures)
{
    testsupport::TempHome home;
    const std::string h = home.path();
    struct Case {
        // Whole text of the file. In the first case $HOME/Dokumente has to come back as the
        // temporary home followed by /Dokumente.
        const char* file;
        std::string documents;
        // Paths are compared as text, so the trailing slash of /srv/photos/ has to survive.
        std::string pictures;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", h + "/Dokumente", h + "/Bilder"},
        {"# comment\n  XDG_PICTURES_DIR = \"/srv/photos/\"\n", h + "/Documents", "/srv/photos/"},
        {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", h + "/Documents", h + "/B"},  // last wins
        {"XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\"\"\n", h + "/Documents", h + "/My \"Shots\""},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", h + "/Documents", h},
        // Not understood: unquoted, relative, $HOMEX, unterminated, commented out.
        {"XDG_PICTURES_DIR=$HOME/P\nXDG_DOCUMENTS_DIR=\"docs\"\n", h + "/Documents", h + "/Pictures"},
        {"XDG_PICTURES_DIR=\"$HOMEX/P\"\nXDG_DOCUMENTS_DIR=\"$HOME/D\n", h + "/Documents", h + "/Pictures"},
        {"#XDG_PICTURES_DIR=\"$HOME/P\"\nXDG_PICTURES_DIRS=\"$HOME/Q\"\n", h + "/Documents", h + "/Pictures"},
    };
    for (const Case& c : cases) {
        testsupport::writeFile(h + "/.config/user-dirs.dirs", c.file);
        // Each folder falls back on its own: the second case names only the pictures folder, so
        // documents keeps its default.
        EXPECT_EQ(documents(), c.documents) << c.file;
        EXPECT_EQ(pictures(), c.pictures) << c.file;
    }
}

TEST(Folders, UserDirsFileFollowsConfigHome)
{
    testsupport::TempHome home;
    testsupport::TempDir config;
    testsupport::writeFile(config.file("user-dirs.dirs"), "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n");
    // The variable moves only the place where the file is looked up; $HOME inside the file still
    // means the home folder, not this one.
    ScopedEnv env("XDG_CONFIG_HOME", config.path());
    EXPECT_EQ(pictures(), home.path() + "/Fotos");
}

}  // namespace
