// The generated supported-API rows as a C++ table includes them.
#include <cstdint>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

namespace {

struct Row {
    std::uint16_t api;
    std::uint16_t prop;
};

constexpr Row kRows[] = {
#include "sdk/PropApiCnvRows.inc"
};

TEST(PropApiCnvRows, HoldsTheWholeTableInOrder)
{
    ASSERT_EQ(std::size(kRows), 635u);
    struct Expected {
        std::size_t index;
        std::uint16_t api, prop;
    };
    // Both ends, the runs around the live-view codes in the middle, and the rows that follow out of order.
    const Expected cases[] = {
        {0, 0x1001, 0xFFFF},   {1, 0x1002, 0xFFFF},   {2, 0x1010, 0xFFFF},   {3, 0x1021, 0xD212},
        {301, 0x3301, 0xFFFF}, {302, 0x3302, 0xFFFF}, {303, 0x3323, 0xD173}, {319, 0x3333, 0xD23C},
        {320, 0x3334, 0xD23C}, {620, 0x4280, 0xD235}, {621, 0x4281, 0xD235}, {622, 0x4117, 0xD369},
        {630, 0x2281, 0xD29D}, {634, 0x2289, 0xD1C2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(kRows[c.index].api, c.api);
        EXPECT_EQ(kRows[c.index].prop, c.prop);
    }
}

TEST(PropApiCnvRows, ListsEveryApiCodeOnce)
{
    std::set<std::uint16_t> codes;
    for (const auto& row : kRows)
        EXPECT_TRUE(codes.insert(row.api).second) << std::hex << row.api;
}

}  // namespace
