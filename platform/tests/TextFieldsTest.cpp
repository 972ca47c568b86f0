// Fixed-size text fields: a copy is cut to the field and terminated, never in the middle of a character, and a
// field is read up to its terminator or its end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/TextFields.h"

namespace {

TEST(TextFields, ACopyIsCutOnACharacterBoundaryAndAlwaysTerminated)
{
    struct Case {
        const char* text;
        std::size_t size;
        const char* held;
    } cases[] = {
        {"abc", 8, "abc"},
        {"abcdef", 4, "abc"},
        {"ab\xC3\xA9", 4, "ab"},     // é would need the last byte the terminator takes
        {"a\xE2\x9C\x93z", 4, "a"},  // a three-byte character is not split either
        {"\xE2\x9C\x93\xE2\x9C\x93", 5, "\xE2\x9C\x93"},
        {"", 1, ""},
        {"abc", 1, ""},
    };
    for (const Case& c : cases) {
        char field[16];
        std::memset(field, '#', sizeof field);
        EXPECT_EQ(platform::copyTextField(field, c.size, c.text), std::strlen(c.held)) << c.text << "/" << c.size;
        EXPECT_STREQ(field, c.held) << c.text << "/" << c.size;
    }
    char untouched = '#';
    EXPECT_EQ(platform::copyTextField(&untouched, 0, "abc"), 0u);
    EXPECT_EQ(untouched, '#');
    EXPECT_EQ(platform::copyTextField(nullptr, 4, "abc"), 0u);
}

TEST(TextFields, AFieldIsReadToItsTerminatorOrToItsEnd)
{
    const char terminated[6] = {'a', 'b', '\0', 'x', 'y', 'z'};
    const char full[3] = {'a', 'b', 'c'};
    EXPECT_EQ(platform::fieldText(terminated), "ab");
    EXPECT_EQ(platform::fieldText(full), "abc");
    EXPECT_EQ(platform::fieldText(nullptr, 4), "");
}

}  // namespace
