/*
 * Exercises PropertyStore directly, without a simulator or a link, by building the byte strings a
 * host would send and comparing response codes, stored values and the encoded change list. Writes
 * reach the store by two routes: setFromHost, which checks access, type and form, and the setLocal
 * calls, which stand for the camera itself and get past checks that bind a host. Small helpers
 * encode integers, strings and focus areas, and one decodes the drained change list. Several
 * properties hold more than one value, picked by an index; leaving the index out addresses the
 * value in use, while higher indexes address slots or a companion state. The tests share no store,
 * so each starts from the defaults.
 */
#include "PropertyStore.h"

#include <gtest/gtest.h>

#include "camsim/VendorCodes.h"
#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian bytes of the low part of v: le(0x200, 2) gives 00 02. Higher bytes are dropped
// silently, so a negative number comes out in two's complement at the chosen width. Width must not
// exceed 8, since shifting a 64-bit value by 64 is undefined.
Bytes le(std::uint64_t v, int width)
{
    Bytes b;
    for (int i = 0; i < width; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
    return b;
}
Bytes str(const std::string& s)
{
    ptp::ByteWriter w;
    w.str(s);
    return w.take();
}

// One host write and the response code it must get. The rows below fill the members by position,
// so their order matters; the last one is printed only when a check fails.
struct SetCase {
    std::uint16_t code;
    Bytes data;
    std::uint16_t expected;
    const char* why;
};

TEST(PropertyStore, HostWritesAreCheckedAgainstTypeAccessAndForm)
{
    // Two refusals are kept apart. Data whose length does not fit the type gets
    // InvalidDevicePropFormat, even for an otherwise plain 0; data that decodes but falls outside
    // the enumeration or range, or between its steps, gets InvalidDevicePropValue.
    const SetCase cases[] = {
        {prop::ExposureBias, le(std::uint16_t(-33), 2), ptp::rc::OK, "INT16 enumeration member, negative"},
        {prop::ExposureBias, le(std::uint16_t(-34), 2), ptp::rc::InvalidDevicePropValue, "not a member"},
        {prop::ExposureBias, le(0, 4), ptp::rc::InvalidDevicePropFormat, "trailing bytes"},
        {prop::ExposureBias, le(0, 1), ptp::rc::InvalidDevicePropFormat, "short"},
        {prop::TestInt8, le(std::uint8_t(-100), 1), ptp::rc::OK, "INT8 range minimum"},
        {prop::TestInt8, le(std::uint8_t(-99), 1), ptp::rc::InvalidDevicePropValue, "off the step"},
        {prop::TestInt8, le(std::uint8_t(105), 1), ptp::rc::InvalidDevicePropValue, "above the maximum"},
        {prop::TestInt32, le(std::uint32_t(-2000000), 4), ptp::rc::OK, "INT32 range"},
        {prop::TestInt64, le(std::uint64_t(-5), 8), ptp::rc::OK, "INT64 without form"},
        {prop::TestUInt64, le(~0ull, 8), ptp::rc::OK, "UINT64 without form"},
        {prop::Iso, le(12800, 4), ptp::rc::OK, "range maximum"},
        {prop::Iso, le(12801, 4), ptp::rc::InvalidDevicePropValue, "above the range"},
        {prop::MovieShutter, str("1,360"), ptp::rc::OK, "string enumeration"},
        {prop::MovieShutter, str("2,720"), ptp::rc::InvalidDevicePropValue, "string not listed"},
        {prop::TestStringRange, str("Q"), ptp::rc::OK, "string range"},
        {prop::TestStringRange, str("a"), ptp::rc::InvalidDevicePropValue, "string outside the range"},
        {prop::DeviceName, str("Studio camera"), ptp::rc::OK, "free string"},
        {prop::BodyFirmware, le(0x200, 2), ptp::rc::AccessDenied, "read-only"},
        {0xD999, le(0, 2), ptp::rc::DevicePropNotSupported, "unknown"},
    };
    for (const auto& c : cases) {
        // A new store for each row, so that no accepted write can influence a later row.
        PropertyStore s;
        EXPECT_EQ(s.setFromHost(c.code, c.data), c.expected) << c.why;
        if (c.expected == ptp::rc::OK) {
            // An accepted value must encode back to exactly the bytes written, which also covers
            // sign and width: -33 goes in as DF FF and must come out the same.
            EXPECT_EQ(*s.encodedValue(c.code), c.data) << c.why;
        }
    }
}

TEST(PropertyStore, LocalChangesCheckOnlyTheType)
{
    PropertyStore s;
    std::string why;
    EXPECT_TRUE(s.setLocalText(prop::Status, "3", &why));  // read by the host, driven by the camera
    EXPECT_TRUE(s.setLocalText(prop::BodyFirmware, "0x0311", &why));
    EXPECT_EQ(std::get<std::uint64_t>(*s.value(prop::BodyFirmware)), 0x311u);
    EXPECT_TRUE(s.setLocalText(prop::ExposureBias, "-1000", &why));  // outside the enumeration: the camera may
    // The type still binds the camera: 70000 is over 65535, the most that 16 unsigned bits hold,
    // and the next line's -1 has no unsigned form.
    EXPECT_FALSE(s.setLocalText(prop::Status, "70000", &why));
    EXPECT_FALSE(s.setLocalText(prop::Status, "-1", &why));
    // One below -128, the least an INT8 holds. The property's own range, which starts at -100 for
    // a host, is not what refuses it.
    EXPECT_FALSE(s.setLocalText(prop::TestInt8, "-129", &why));
    // The whole text has to be a number; a valid start followed by other characters is refused.
    EXPECT_FALSE(s.setLocalText(prop::Status, "3x", &why));
    EXPECT_FALSE(s.setLocalText(0xD999, "1", &why));
    EXPECT_TRUE(s.setLocalText(prop::DeviceName, "any text", &why));
}

// Decodes a drained change list: a 16-bit count, then for each entry a 16-bit code and a 32-bit
// value. Short data or bytes left over fail the calling test.
std::vector<std::pair<std::uint16_t, std::uint32_t>> entries(const Bytes& list)
{
    ptp::ByteReader r(list);
    std::uint16_t n = r.u16();
    std::vector<std::pair<std::uint16_t, std::uint32_t>> out;
    for (int i = 0; i < n; ++i) {
        // Read into a variable first, because the order in which function arguments are evaluated
        // is unspecified; with both reads inside the call, the value could be taken before the
        // code.
        auto code = r.u16();
        out.emplace_back(code, r.u32());
    }
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
    return out;
}

TEST(PropertyStore, EachWhiteBalanceModeKeepsItsOwnTune)
{
    using ptp::PropValue;
    PropertyStore s;
    // Daylight (2, the first mode listed) is in effect with a red shift of 3; shade (6, the third) keeps -5.
    ASSERT_TRUE(s.setLocal(prop::WhiteBalanceShiftRed, std::int64_t{3}));
    // The last argument is the mode's position in the list, counted from 1, not its code: shade
    // has code 6 but index 3. Daylight is still in effect here, so this write must not touch the 3
    // set above.
    ASSERT_TRUE(s.setLocal(prop::WhiteBalanceShiftRed, std::int64_t{-5}, nullptr, 3));
    ASSERT_TRUE(s.setLocal(prop::WhiteBalance, std::uint64_t{6}));
    // Without an index the value follows the mode in effect, so the same call gives -5 under shade
    // and 3 again once daylight is back.
    EXPECT_EQ(s.value(prop::WhiteBalanceShiftRed), PropValue{std::int64_t{-5}});
    EXPECT_EQ(s.value(prop::WhiteBalanceShiftRed, 1), PropValue{std::int64_t{3}}) << "daylight keeps its tune";
    EXPECT_EQ(s.value(prop::WhiteBalanceShiftBlue), PropValue{std::int64_t{0}});
    ASSERT_TRUE(s.setLocal(prop::WhiteBalance, std::uint64_t{2}));
    EXPECT_EQ(s.value(prop::WhiteBalanceShiftRed), PropValue{std::int64_t{3}});
    EXPECT_EQ(s.value(prop::WhiteBalanceShiftRed, 3), PropValue{std::int64_t{-5}});
}

TEST(PropertyStore, TheCropStateFollowsTheCropMode)
{
    using ptp::PropValue;
    PropertyStore s;
    ASSERT_TRUE(s.setLocal(prop::CropMode, std::uint64_t{0x10}, nullptr, 1));  // a state bit of the camera's own
    for (std::uint64_t mode : {1u, 2u, 0x8001u})
        EXPECT_EQ(s.setFromHost(prop::CropMode, le(mode, 2)), ptp::rc::OK);
    // Index 1 holds the state. A nonzero mode sets its bit 0 and leaves the camera's own bit
    // alone, 0x10 | 1 = 0x11; mode 0 below clears only bit 0, back to 0x10.
    EXPECT_EQ(s.value(prop::CropMode, 1), PropValue{std::uint64_t{0x11}});
    EXPECT_EQ(s.setFromHost(prop::CropMode, le(0, 2)), ptp::rc::OK);
    EXPECT_EQ(s.value(prop::CropMode, 1), PropValue{std::uint64_t{0x10}});
}

TEST(PropertyStore, ChangedListDrainsCoalescesAndCarriesAtMost200)
{
    PropertyStore s;
    // An empty list is still a list: two zero bytes of count and no entries.
    EXPECT_EQ(s.drainChanged(), (Bytes{0, 0}));
    s.setFromHost(prop::ExposureBias, le(std::uint16_t(-67), 2));
    s.setFromHost(prop::ExposureBias, le(std::uint16_t(-33), 2));
    s.setFromHost(prop::Iso, le(400, 4));
    s.setFromHost(prop::Iso, le(400, 4));  // no change: no second entry
    auto e = entries(s.drainChanged());
    ASSERT_EQ(e.size(), 2u);
    // Two writes to one property leave one entry with the latest value. It is -33 sign-extended
    // from 16 to 32 bits, so 0xFFDF becomes 0xFFFFFFDF.
    EXPECT_EQ(e[0], (std::pair<std::uint16_t, std::uint32_t>{prop::ExposureBias, 0xFFFFFFDFu}));
    EXPECT_EQ(e[1].first, prop::Iso);
    EXPECT_EQ(s.drainChanged(), (Bytes{0, 0}));

    // 250 different codes, since repeats of one code would merge. The first drain takes 200, and
    // the second must give the other 50, beginning with the 201st code noted: nothing is lost and
    // the order is kept.
    for (std::uint16_t code = 0xC000; code < 0xC000 + 250; ++code)
        s.noteChanged(code, code);
    EXPECT_EQ(entries(s.drainChanged()).size(), kMaxChangedEntries);
    auto rest = entries(s.drainChanged());
    ASSERT_EQ(rest.size(), 50u);
    EXPECT_EQ(rest.front().first, 0xC000 + 200);
}

TEST(PropertyStore, SettingsBlobRestoresWritableValuesAndRefusesBadBlobs)
{
    PropertyStore saved;
    saved.setFromHost(prop::ExposureBias, le(std::uint16_t(-100), 2));
    saved.setFromHost(prop::DeviceName, str("Backup"));
    const Bytes blob = saved.settingsBlob();

    PropertyStore target;
    // The whole state before any attempt. Comparing with it after each bad blob shows that a
    // restore is all or nothing, even when the fault is only in the last byte.
    const Bytes before = target.settingsBlob();
    Bytes truncated(blob.begin(), blob.end() - 1);
    Bytes trailing = blob;
    trailing.push_back(0);
    Bytes badMagic = blob;
    badMagic[0] = 'X';
    for (const Bytes* bad : {&truncated, &trailing, &badMagic}) {
        EXPECT_FALSE(target.restoreSettings(*bad));
        EXPECT_EQ(target.settingsBlob(), before);  // nothing applied
    }
    // Empties the change list, so that the count checked at the end comes from the good restore
    // alone.
    target.drainChanged();
    ASSERT_TRUE(target.restoreSettings(blob));
    EXPECT_EQ(target.settingsBlob(), blob);
    EXPECT_EQ(std::get<std::string>(*target.value(prop::DeviceName)), "Backup");
    // Only the exposure bias and the name differ from the target's defaults. Restored values equal
    // to the present ones add no entry.
    EXPECT_EQ(entries(target.drainChanged()).size(), 2u);  // the restored changes are reported
}

// A focus area as the host sends it: a 32-bit element count of 3, then x, y and size as 32-bit
// integers, 16 bytes in all. A negative coordinate goes as two's complement, -4 as FC FF FF FF.
Bytes area(std::int32_t x, std::int32_t y, std::int32_t size)
{
    Bytes b = le(3, 4);
    for (std::int32_t v : {x, y, size}) {
        const Bytes w = le(static_cast<std::uint32_t>(v), 4);
        b.insert(b.end(), w.begin(), w.end());
    }
    return b;
}

// A focus area must lie on the grid in use (13 x 9: grid 3, 25 x 17: grid 4) with a size the AF mode has; a
// slot's area may also carry a size of that slot's own AF mode.
TEST(PropertyStore, FocusAreasAreCheckedAgainstTheGridAndTheAFModesSizes)
{
    // Which sizes pass depends on the mode: in the rows below single point takes 3 and 6, zone
    // takes 19, and wide takes 9.
    constexpr std::uint64_t single = 0x8001, zone = 0x8002, wide = 0x8003;
    const struct {
        std::uint64_t grid, afMode;
        // 0 is the area in use, checked against the AF mode set for the row; higher numbers are
        // slots, which bring an AF mode of their own.
        std::uint32_t index;
        Bytes value;
        std::uint16_t expected;
        const char* why;
    } cases[] = {
        {3, single, 0, area(6, -4, 3), ptp::rc::OK, "the small grid's corner"},
        {3, single, 0, area(7, 0, 3), ptp::rc::InvalidDevicePropValue, "beyond the small grid"},
        {3, single, 0, area(0, 5, 3), ptp::rc::InvalidDevicePropValue, "above the small grid"},
        {4, single, 0, area(-12, 8, 6), ptp::rc::OK, "the large grid's corner"},
        {4, single, 0, area(0, 0, 0), ptp::rc::InvalidDevicePropValue, "size 0 is no focus size"},
        {4, single, 0, area(0, 0, 17), ptp::rc::InvalidDevicePropValue, "a zone size in single point"},
        {3, zone, 0, area(0, 0, 19), ptp::rc::OK, "a zone size"},
        {3, zone, 0, area(0, 0, 3), ptp::rc::InvalidDevicePropValue, "a single-point size in zone"},
        {3, zone, 1, area(0, 0, 3), ptp::rc::OK, "slot 1 holds single point"},
        {3, single, 2, area(0, 0, 17), ptp::rc::InvalidDevicePropValue, "slot 2 holds single point too"},
        {3, single, 4, area(7, 0, 3), ptp::rc::InvalidDevicePropValue, "a slot is on the grid in use"},
        {3, wide, 0, area(0, 0, 9), ptp::rc::OK, "wide keeps any size"},
    };
    for (const auto& c : cases) {
        PropertyStore store;
        store.setFocusGeometry(focusGeometry("Q-M4"));
        // Grid and AF mode have to be in place before the write, as the area is judged against
        // them at that moment. Grid 3 reaches 6 to each side and 4 up and down, grid 4 reaches 12
        // and 8.
        ASSERT_TRUE(store.setLocal(prop::NumberFocusPoint, c.grid));
        ASSERT_TRUE(store.setLocal(prop::AFMode, c.afMode));
        // Taken before the write so that a refused area can be shown to have left the old one in
        // place.
        const std::string before = PropertyStore::formatValue(*store.value(prop::FocusArea, c.index));
        EXPECT_EQ(store.setFromHost(prop::FocusArea, c.value, c.index), c.expected) << c.why;
        if (c.expected != ptp::rc::OK) {
            EXPECT_EQ(PropertyStore::formatValue(*store.value(prop::FocusArea, c.index)), before) << c.why;
        }
    }
}

TEST(PropertyStore, EachFocusModeKeepsTheAFSettingsItWasGiven)
{
    PropertyStore store;
    store.setFocusGeometry(focusGeometry("Q-M4"));
    ASSERT_TRUE(store.setLocal(prop::FocusMode, std::uint64_t{0x8001}));
    // Zone has to come before the area, because size 19 is a zone size and would be refused in
    // single point.
    ASSERT_EQ(store.setFromHost(prop::AFMode, le(0x8002, 2)), ptp::rc::OK);
    ASSERT_EQ(store.setFromHost(prop::FocusArea, area(2, -1, 19)), ptp::rc::OK);
    // Index 4 is manual focus's slot. It is read while AF-S is still in effect, so the comparison
    // after the switch shows that the write above went to AF-S alone.
    const std::string manualArea = PropertyStore::formatValue(*store.value(prop::FocusArea, 4));

    ASSERT_EQ(store.setFromHost(prop::FocusMode, le(1, 2)), ptp::rc::OK);
    EXPECT_EQ(PropertyStore::formatValue(*store.value(prop::FocusArea)), manualArea) << "manual focus's own area";
    EXPECT_EQ(PropertyStore::formatValue(*store.value(prop::FocusArea, 1)), "2,-1,19") << "AF-S keeps its own";
    EXPECT_EQ(std::get<std::uint64_t>(*store.value(prop::AFMode, 1)), 0x8002u);

    // Going back must bring both the area and the AF mode out of the slot, with no new write.
    ASSERT_EQ(store.setFromHost(prop::FocusMode, le(0x8001, 2)), ptp::rc::OK);
    EXPECT_EQ(PropertyStore::formatValue(*store.value(prop::FocusArea)), "2,-1,19");
    EXPECT_EQ(std::get<std::uint64_t>(*store.value(prop::AFMode)), 0x8002u);

    // A body without per-focus-mode settings keeps one pair whatever the focus mode.
    PropertyStore one;
    one.setFocusGeometry(focusGeometry("Q-M2"));
    ASSERT_EQ(one.setFromHost(prop::FocusArea, area(1, 1, 2)), ptp::rc::OK);
    ASSERT_EQ(one.setFromHost(prop::FocusMode, le(1, 2)), ptp::rc::OK);
    EXPECT_EQ(PropertyStore::formatValue(*one.value(prop::FocusArea)), "1,1,2");

    // The first body names its one focus area index 1: that is the area in use.
    PropertyStore first;
    first.setFocusGeometry(focusGeometry("Q-M1"));
    ASSERT_TRUE(first.setLocal(prop::NumberFocusPoint, std::uint64_t{1}));
    ASSERT_EQ(first.setFromHost(prop::FocusArea, area(2, 0, 3), 1), ptp::rc::OK);
    EXPECT_EQ(PropertyStore::formatValue(*first.value(prop::FocusArea)), "2,0,3");
    EXPECT_EQ(PropertyStore::formatValue(*first.value(prop::FocusArea, 1)), "2,0,3");
    // x = 7 is past the grid's edge, so naming the area by index 1 does not get round the grid
    // check.
    EXPECT_EQ(first.setFromHost(prop::FocusArea, area(7, 0, 3), 1), ptp::rc::InvalidDevicePropValue)
        << "off its grid, as at index 0";
    // The write is accepted, yet the area in use has to stay at 2,0,3: on this body only index 1
    // stands for it.
    ASSERT_EQ(first.setFromHost(prop::FocusArea, area(-1, 1, 2), 2), ptp::rc::OK);
    EXPECT_EQ(PropertyStore::formatValue(*first.value(prop::FocusArea)), "2,0,3") << "another index is not in use";
}

}  // namespace
}  // namespace camsim
