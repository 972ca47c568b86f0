/*
 * Tests bundles against a prepared bundle folder, a plain shared object and folders built on the
 * spot. Opening one path twice gives one shared, counted object, so state set in one test would
 * leak into the next if a reference were left over. For that reason nearly every test holds its
 * bundle through Opened, which releases it at the end of the scope, also when an ASSERT leaves the
 * test early.
 */
#include "host/Bundle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "host/Process.h"
#include "testsupport/TempDir.h"

namespace {

using host::Bundle;

// Opens a bundle for the length of a test.
struct Opened {
    explicit Opened(const std::string& path) : bundle(Bundle::open(path)) {}
    ~Opened()
    {
        // open() gives nullptr on failure, and then there is nothing to release.
        if (bundle)
            bundle->release();
    }
    Bundle* operator->() const { return bundle; }
    Bundle* bundle;
};

using AnswerFn = int (*)();

TEST(Bundle, OpensFolderWithInfoAndExecutable)
{
    Opened b(TEST_BUNDLE);
    ASSERT_NE(b.bundle, nullptr);
    // The bundle reports its canonical path, so the expected one is resolved the same way; a
    // symbolic link on the way to the folder would otherwise fail the test.
    EXPECT_EQ(b->path(), std::filesystem::canonical(TEST_BUNDLE).string());
    EXPECT_EQ(b->contentsPath(), b->path() + "/Contents");
    EXPECT_EQ(b->resourcesPath(), b->path() + "/Contents/Resources");
    EXPECT_EQ(b->infoString("CFBundleIdentifier"), "com.korvalux.test.module");
    EXPECT_EQ(b->infoString("CFBundleExecutable"), "TestModule");
    // A missing key gives nullopt, not an empty string.
    EXPECT_EQ(b->infoString("NoSuchKey"), std::nullopt);
    EXPECT_EQ(b->executablePath(), b->path() + "/Contents/MacOS/TestModule");
}

TEST(Bundle, OneSharedObjectPerCanonicalPath)
{
    Opened first(TEST_BUNDLE);
    // Leads back to the same folder by another spelling, so the two can match only if the path is
    // resolved before the object is looked up.
    Opened second(std::string(TEST_BUNDLE) + "/Contents/../");
    ASSERT_NE(first.bundle, nullptr);
    EXPECT_EQ(first.bundle, second.bundle);

    // A state change through one reference is seen through the other; it survives one release of two.
    ASSERT_TRUE(first->load());
    // Takes the count from two to three and back, which leaves one reference for each Opened to
    // release.
    first->retain();
    first->release();
    EXPECT_TRUE(second->isLoaded());
}

TEST(Bundle, LastReleaseUnloadsAndFreesTheObject)
{
    // Held by a bare pointer because the test itself must drop the last reference; Opened would
    // release it a second time.
    Bundle* b = Bundle::open(TEST_BUNDLE);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->load());
    // There is no unload() before this, so the load is still outstanding when the last reference
    // goes.
    b->release();
    // A fresh object for the same path starts unloaded.
    Opened again(TEST_BUNDLE);
    ASSERT_NE(again.bundle, nullptr);
    EXPECT_FALSE(again->isLoaded());
}

TEST(Bundle, FindsResourcesInResourcesThenEnglishFolder)
{
    Opened b(TEST_BUNDLE);
    ASSERT_NE(b.bundle, nullptr);
    const std::string res = b->resourcesPath();
    // The extension may come with or without its dot, or as part of the name. Resources itself is
    // searched before en.lproj, and an empty name finds nothing.
    struct Case {
        const char* name;
        const char* extension;
        std::optional<std::string> expected;
    } cases[] = {
        {"Sample", "txt", res + "/Sample.txt"},  {"Sample", ".txt", res + "/Sample.txt"},
        {"Sample.txt", "", res + "/Sample.txt"}, {"Only", "txt", res + "/en.lproj/Only.txt"},
        {"Both", "txt", res + "/Both.txt"},      {"Missing", "txt", std::nullopt},
        {"Sample", "png", std::nullopt},         {"", "txt", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b->resource(c.name, c.extension), c.expected) << c.name << " / " << c.extension;
}

TEST(Bundle, LoadsExecutableAndLooksUpExportedSymbols)
{
    Opened b(TEST_BUNDLE);
    ASSERT_NE(b.bundle, nullptr);
    EXPECT_FALSE(b->isLoaded());
    // symbol() loads on first use.
    auto answer = reinterpret_cast<AnswerFn>(b->symbol("host_test_answer"));
    // Has to stop the test here, as the next step calls through the pointer.
    ASSERT_NE(answer, nullptr) << b->lastError();
    EXPECT_EQ(answer(), 42);
    EXPECT_TRUE(b->isLoaded());

    EXPECT_EQ(b->symbol("host_test_hidden"), nullptr);  // not exported
    EXPECT_EQ(b->symbol("no_such_symbol"), nullptr);
    EXPECT_NE(b->lastError(), "");
}

TEST(Bundle, CountsLoads)
{
    Opened b(TEST_BUNDLE);
    ASSERT_NE(b.bundle, nullptr);
    // The count goes to two; the first unload() leaves one and the module stays, the second
    // reaches zero.
    ASSERT_TRUE(b->load());
    ASSERT_TRUE(b->load());
    b->unload();
    EXPECT_TRUE(b->isLoaded());
    b->unload();
    EXPECT_FALSE(b->isLoaded());
    b->unload();  // one too many does nothing
    EXPECT_FALSE(b->isLoaded());
    // The surplus unload() must not have upset the count for a later load.
    EXPECT_TRUE(b->load());
}

TEST(Bundle, PlainSharedObjectIsItsOwnExecutable)
{
    Opened b(TEST_PLAIN_MODULE);
    ASSERT_NE(b.bundle, nullptr);
    EXPECT_EQ(b->executablePath(), b->path());
    EXPECT_TRUE(b->info().empty());
    auto answer = reinterpret_cast<AnswerFn>(b->symbol("host_test_answer"));
    ASSERT_NE(answer, nullptr) << b->lastError();
    // The bundle folder's module answers 42, so 7 shows that the symbol came from this one.
    EXPECT_EQ(answer(), 7);
}

TEST(Bundle, FailuresAreReportedNotFatal)
{
    // Declared before the bundles, so it is destroyed after they have been released.
    testsupport::TempDir dir;
    EXPECT_EQ(Bundle::open(dir.file("missing.bundle")), nullptr);
    EXPECT_EQ(Bundle::open(""), nullptr);

    // A folder without Info has no executable.
    std::filesystem::create_directories(dir.file("Empty.bundle/Contents"));
    Opened empty(dir.file("Empty.bundle"));
    // Opening succeeds without Info; only the steps that need an executable fail.
    ASSERT_NE(empty.bundle, nullptr);
    EXPECT_TRUE(empty->info().empty());
    EXPECT_EQ(empty->executablePath(), std::nullopt);
    EXPECT_FALSE(empty->load());
    EXPECT_EQ(empty->symbol("host_test_answer"), nullptr);

    // Info naming an executable that is missing, and one that is no shared object.
    std::filesystem::create_directories(dir.file("Broken.bundle/Contents/MacOS"));
    testsupport::writeFile(dir.file("Broken.bundle/Contents/Info.plist"),
                           "<plist><dict><key>CFBundleExecutable</key><string>Broken</string></dict></plist>");
    Opened broken(dir.file("Broken.bundle"));
    ASSERT_NE(broken.bundle, nullptr);
    EXPECT_FALSE(broken->load());
    EXPECT_NE(broken->lastError(), "");
    // The file now exists, so this second load() on the same object meets bad contents where the
    // first met a missing file.
    testsupport::writeFile(dir.file("Broken.bundle/Contents/MacOS/Broken"), "not an ELF file");
    EXPECT_FALSE(broken->load());
    EXPECT_FALSE(broken->isLoaded());
}

TEST(Bundle, MainBundleIsTheApplicationHoldingTheExecutable)
{
    // This test program lies in no .app folder.
    EXPECT_EQ(Bundle::main(), nullptr);

    // The answer depends on where the running executable lies, so a separate program inside an
    // .app folder has to give it. It prints three lines: the application's path, its identifier
    // and the word same.
    auto result = host::process::run(TEST_PROBE, {}, true);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exitStatus, 0);
    EXPECT_EQ(result->output,
              std::filesystem::canonical(TEST_PROBE_APP).string() + "\ncom.korvalux.test.probe\nsame\n");
}

}  // namespace
