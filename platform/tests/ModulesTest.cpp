/*
 * Checks loading a bundle and calling into it, then the two path queries that fill a caller's
 * buffer. The queries share one rule: the size includes the terminator, longer text is cut, and
 * the result counts the characters stored without the terminator.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/ModulePath.h"
#include "platform/Modules.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

TEST(Module, LoadsABundleAndFindsItsFunctions)
{
    // Captures only what LoadLibrary prints, because the resource path it reports is checked
    // below.
    testing::internal::CaptureStderr();
    HMODULE module = LoadLibrary(PLATFORM_TEST_BUNDLE);
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(module, nullptr);
    EXPECT_NE(log.find("resourcePath=[" PLATFORM_TEST_BUNDLE "]"), std::string::npos) << log;

    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "platformTestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(module, "noSuchFunction"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(Module, MissingBundleAndNullModule)
{
    testsupport::TempDir dir;
    EXPECT_EQ(LoadLibrary(dir.file("Missing.bundle").c_str()), nullptr);
    EXPECT_EQ(LoadLibrary(nullptr), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "platformTestModuleAnswer"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(ModulePath, StoredPathIsCopiedCutAndTerminated)
{
    // Stored for the whole process; the queries below pass a null module to get it back.
    SetModulePath("/Apps/Ravel.bundle");  // 18 characters
    EXPECT_STREQ(GetModulePath(), "/Apps/Ravel.bundle");
    EXPECT_EQ(g_modulePath, "/Apps/Ravel.bundle");

    // 19 bytes hold all 18 characters and the terminator, 18 bytes lose the last letter, and 1
    // byte holds the terminator alone.
    struct Case {
        size_t size;
        size_t length;
        const char* text;
    } cases[] = {
        {64, 18, "/Apps/Ravel.bundle"},
        {19, 18, "/Apps/Ravel.bundle"},
        {18, 17, "/Apps/Ravel.bundl"},
        {6, 5, "/Apps"},
        {1, 0, ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // The filler makes a missing terminator show up as extra '#' characters.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetModuleFileName(nullptr, buffer, c.size), c.length) << c.size;
        EXPECT_STREQ(buffer, c.text) << c.size;
    }
    char untouched = '#';
    // With a size of 0 there is no room even for a terminator, so nothing may be written.
    EXPECT_EQ(GetModuleFileName(nullptr, &untouched, 0), 0u);
    EXPECT_EQ(untouched, '#');
}

TEST(TempPath, TmpdirOrSlashTmp)
{
    char buffer[64];
    {
        testsupport::ScopedEnv unset("TMPDIR", std::nullopt);
        EXPECT_EQ(GetTempPath(sizeof buffer, buffer), 4u);
        EXPECT_STREQ(buffer, "/tmp");
    }
    testsupport::ScopedEnv set("TMPDIR", "/var/tmp/ombrix/");
    EXPECT_EQ(GetTempPath(sizeof buffer, buffer), 16u);
    EXPECT_STREQ(buffer, "/var/tmp/ombrix/");
    // Five bytes take "/var" and the terminator out of 16 characters.
    EXPECT_EQ(GetTempPath(5, buffer), 4u);
    EXPECT_STREQ(buffer, "/var");
}

}  // namespace
