/*
 * Checks the formatters that turn shutter-speed, aperture and white-balance codes into display
 * text in a caller's buffer. The tests format into a marked Buffer, compare the text and look for
 * bytes changed beyond the permitted size. Text must be cut and terminated within that size, and a
 * shutter code or white-balance mode without a label gives an empty text.
 */
#include "platform/ValueNames.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// A buffer pre-filled with a marker, so a formatter that leaves old bytes or writes past its size shows up.
struct Buffer {
    char bytes[64];
    Buffer() { std::memset(bytes, 'x', sizeof(bytes)); }
    // Index 0 covers the whole buffer, which is how a size of zero is checked.
    bool untouchedFrom(std::size_t index) const
    {
        for (std::size_t i = index; i < sizeof(bytes); ++i)
            if (bytes[i] != 'x')
                return false;
        return true;
    }
};

TEST(ShutterSpeedName, NamesAndKinds)
{
    // In these rows the kind is 0 for fractions of a second, 1 for whole seconds or minutes and 2
    // for BULB. 1000819200 and its negative share one name and kind.
    const struct {
        long code;
        const char* name;
        int kind;
    } cases[] = {
        {-1, "BULB", 2},         {122, "1/8000", 0},          {1000000, "1\"", 1},
        {64000030, "2'00\"", 1}, {1000819200, "1/8192.0", 0}, {-1000819200, "1/8192.0", 0},
        {19, "1/51200", 0},      {-2048000000, "2000\"", 1},
    };
    for (const auto& c : cases) {
        Buffer out;
        // No row expects -7, so a kind that was not written fails the comparison.
        int kind = -7;
        GetShutterSpeedName(c.code, out.bytes, &kind);
        EXPECT_STREQ(out.bytes, c.name) << c.code;
        EXPECT_EQ(kind, c.kind) << c.code;
        EXPECT_TRUE(out.untouchedFrom(kShutterSpeedNameSize)) << c.code;
    }
}

TEST(ShutterSpeedName, UnknownCodeEmptiesTheNameAndKeepsTheKind)
{
    for (long code : {0L, 2L, LONG_MIN, LONG_MAX}) {
        Buffer out;
        int kind = 42;
        GetShutterSpeedName(code, out.bytes, &kind);
        EXPECT_STREQ(out.bytes, "") << code;
        EXPECT_EQ(kind, 42) << code;
    }
    Buffer out;
    GetShutterSpeedName(-1, out.bytes, nullptr);  // the kind is optional
    EXPECT_STREQ(out.bytes, "BULB");
}

TEST(ValueNames, CutToTheCallersSizeAndTerminated)
{
    Buffer shutter;
    int kind = -1;
    GetShutterSpeedName(1000819200, shutter.bytes, &kind, 4);
    EXPECT_STREQ(shutter.bytes, "1/8");
    EXPECT_EQ(kind, 0);  // the kind follows the row, not the cut text
    EXPECT_TRUE(shutter.untouchedFrom(4));

    Buffer aperture;
    GetApertureName(1250, aperture.bytes, 3);
    EXPECT_STREQ(aperture.bytes, "12");
    EXPECT_TRUE(aperture.untouchedFrom(3));

    Buffer wb;
    GetWBName(4, 0, false, wb.bytes, 1);
    EXPECT_STREQ(wb.bytes, "");
    EXPECT_TRUE(wb.untouchedFrom(1));

    // Size 0 leaves no room even for a terminator, so not one byte may change.
    Buffer none;
    GetWBName(4, 0, false, none.bytes, 0);
    GetApertureName(280, none.bytes, 0);
    GetShutterSpeedName(122, none.bytes, nullptr, 0);
    EXPECT_TRUE(none.untouchedFrom(0));
}

TEST(ApertureName, Formats)
{
    // The code counts hundredths, and a last zero is dropped: 280 is "2.8". Whole values from ten
    // up show no fraction (1100 is "11"), smaller ones keep one digit (400 is "4.0"), and zero is
    // plain "0". The magnitude of LONG_MIN does not fit a long, so negating the code in that type
    // would overflow.
    const struct {
        long code;
        const char* text;
    } cases[] = {
        {0, "0"},
        {3200, "32"},
        {1100, "11"},
        {1000, "10"},
        {950, "9.5"},
        {280, "2.8"},
        {1050, "10.5"},
        {100, "1.0"},
        {400, "4.0"},
        {125, "1.25"},
        {1011, "10.11"},
        {199, "1.99"},
        // hundredths below ten keep their leading zero
        {105, "1.05"},
        {9, "0.09"},
        {50, "0.5"},
        // a negative code reads as its magnitude with a sign
        {-280, "-2.8"},
        {-125, "-1.25"},
        {-1100, "-11"},
        {LONG_MAX, "92233720368547758.07"},
        {LONG_MIN, "-92233720368547758.08"},
    };
    for (const auto& c : cases) {
        Buffer out;
        GetApertureName(c.code, out.bytes);
        EXPECT_STREQ(out.bytes, c.text) << c.code;
        EXPECT_TRUE(out.untouchedFrom(kValueNameSize)) << c.code;
    }
}

TEST(WBName, EveryMode)
{
    // Mode 0x8007 is absent because its text depends on the temperature and the show flag; for the
    // modes here both flag values must give the same text.
    const struct {
        long mode;
        const char* text;
    } cases[] = {
        {2, "AUTO"},
        {4, "Daylight"},
        {6, "INC."},
        {8, "UW"},
        {0x8001, "FL1"},
        {0x8002, "FL2"},
        {0x8003, "FL3"},
        {0x8006, "SHADE"},
        {0x8008, "CUS.1"},
        {0x8009, "CUS.2"},
        {0x800A, "CUS.3"},
        {0x800B, "CUS.4"},
        {0x800C, "CUS.5"},
        {0x8020, "AUTO W"},
        {0x8021, "AUTO A"},
        // modes without a label
        {3, ""},
        {0, ""},
        {1, ""},
        {0x8004, ""},
        {0x8005, ""},
        {0x800D, ""},
        {0x8022, ""},
        {-1, ""},
    };
    for (const auto& c : cases) {
        for (bool show : {false, true}) {
            Buffer out;
            GetWBName(c.mode, 5500, show, out.bytes);
            EXPECT_STREQ(out.bytes, c.text) << std::hex << c.mode;
        }
    }
}

TEST(WBName, ColourTemperature)
{
    // The LONG_MIN row needs 22 bytes: 20 for the number, one for the K and one for the
    // terminator. The default size must hold that.
    const struct {
        long temperature;
        bool show;
        const char* text;
    } cases[] = {
        {5500, true, "5500K"},
        {5500, false, "-"},
        {0, true, "0K"},
        {LONG_MIN, true, "-9223372036854775808K"},
    };
    for (const auto& c : cases) {
        Buffer out;
        GetWBName(0x8007, c.temperature, c.show, out.bytes);
        EXPECT_STREQ(out.bytes, c.text) << c.temperature;
        EXPECT_TRUE(out.untouchedFrom(kValueNameSize));
    }
}

}  // namespace
