#include "platform/CCapsShutterSpeed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

constexpr std::size_t kFastApexEnd = 122;  // rows 0-121: sixth stops, fastest to slowest
constexpr std::size_t kBulbRow = 122;
constexpr std::size_t kDSeriesBegin = 123;  // rows 123-722
constexpr std::size_t kDSeriesCount = 600;
constexpr std::size_t kSlowApexBegin = 723;  // rows 723-985: thirtieth stops, slowest to fastest
constexpr std::size_t kNegativeDBegin = 986;

const std::vector<ShutterSpeedEntry>& rows() { return CCapsShutterSpeed::Shared().Rows(); }

// "123" or "12.3" in tenths; nullopt for anything else.
std::optional<std::int64_t> parseTenths(const std::string& text)
{
    std::int64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    if (i == 0)
        return std::nullopt;
    if (i == text.size())
        return value * 10;
    if (text.size() == i + 2 && text[i] == '.' && text[i + 1] >= '0' && text[i + 1] <= '9')
        return value * 10 + (text[i + 1] - '0');
    return std::nullopt;
}

// floor(10^6 x t + 1/2) for the duration t that a display name shows, in exact integer arithmetic.
std::optional<std::int64_t> exposureFromName(const std::string& name)
{
    if (name.rfind("1/", 0) == 0) {
        auto tenths = parseTenths(name.substr(2));
        if (!tenths || *tenths == 0)
            return std::nullopt;
        // 10^6 x 10 / T + 1/2 = (2 x 10^7 + T) / 2T
        return (20'000'000 + *tenths) / (2 * *tenths);
    }
    if (name.size() < 2 || name.back() != '"')
        return std::nullopt;
    const std::string body = name.substr(0, name.size() - 1);
    const auto quote = body.find('\'');
    if (quote != std::string::npos) {
        auto minutes = parseTenths(body.substr(0, quote));
        const std::string seconds = body.substr(quote + 1);
        auto secondTenths = parseTenths(seconds);
        if (!minutes || seconds.size() != 2 || !secondTenths || *minutes % 10 || *secondTenths >= 600)
            return std::nullopt;
        return (*minutes / 10 * 60 + *secondTenths / 10) * 1'000'000;
    }
    auto tenths = parseTenths(body);
    if (!tenths)
        return std::nullopt;
    return *tenths * 100'000;
}

TEST(ShutterSpeedTable, HoldsEveryRowWithShortNames)
{
    ASSERT_EQ(rows().size(), 1586u);
    for (const ShutterSpeedEntry& row : rows()) {
        EXPECT_FALSE(row.name.empty());
        EXPECT_LE(row.name.size(), CCapsShutterSpeed::kMaxNameLength) << row.name;
    }
    // A table of one's own holds the same rows as the shared one.
    CCapsShutterSpeed own;
    ASSERT_EQ(own.Rows().size(), rows().size());
    for (std::size_t i = 0; i < rows().size(); ++i) {
        EXPECT_EQ(own.Rows()[i].code, rows()[i].code);
        EXPECT_EQ(own.Rows()[i].name, rows()[i].name);
    }
}

TEST(ShutterSpeedTable, LooksCodesUp)
{
    struct Case {
        long code;
        const char* name;
        std::int64_t exposureTime;
    };
    const Case cases[] = {
        {-1, "BULB", -1},
        {122, "1/8000", 125},
        {1000000, "1\"", 1000000},
        {1000819200, "1/8192.0", 122},
        {-1000819200, "1/8192.0", 122},
        {64000030, "2'00\"", 120000000},
        {64000180, "60'00\"", 3600000000},
        {35000000, "35\"", 35000000},
        {76, "1/12800", 77},  // the one row whose time does not follow its name
        // exact powers of two keep their value
        {500000, "1/2", 500000},
        {2000000, "2\"", 2000000},
        {-2048000000, "2000\"", 2000000000},
        {1000006400, "1/64.0", 15625},
        {-1000000, "1\"", 1000000},
        // codes lying closest to an integer step: 10^6 x 2^4.5 = 22627416.998, 10^6 x 2^6.5 = 90509667.992,
        // 10^6 x 2^(-335/30) = 435.009; D values 53.0 (from 52.95014) and 59.6 (from 59.6495)
        {22627416, "20\"", 20000000},
        {-22627416, "20\"", 20000000},
        {-90509667, "90\"", 90000000},
        {-435, "1/2400", 417},
        {1000005300, "1/53.0", 18868},
        {1000005960, "1/59.6", 16779},
        // the D series' listed values
        {1000688860, "1/6888.6", 145},
        {1000579260, "1/5792.6", 173},
        {1000487100, "1/4871.0", 205},
        {1000409600, "1/4096.0", 244},
        {1000375600, "1/3756.0", 266},
        {1000006380, "1/63.8", 15674},
        {1000005020, "1/50.2", 19920},
        {1000005000, "1/50.0", 20000},
    };
    for (const Case& c : cases) {
        const ShutterSpeedEntry* entry = CCapsShutterSpeed::Shared()[c.code];
        ASSERT_NE(entry, nullptr) << c.code;
        EXPECT_EQ(entry->code, c.code);
        EXPECT_EQ(entry->name, c.name) << c.code;
        EXPECT_EQ(entry->exposureTime, c.exposureTime) << c.code;
    }
    // No row: 0, one past each near-integer boundary above, and a D value rounded the wrong way.
    for (long code : {0L, 22627417L, -90509668L, -434L, 1000005290L, 1000005970L, 1000819201L, -2L})
        EXPECT_EQ(CCapsShutterSpeed::Shared()[code], nullptr) << code;
}

TEST(ShutterSpeedTable, DuplicateCodesFindTheEarlierRow)
{
    const struct {
        long code;
        std::size_t row;
        std::size_t later;
        const char* name;
    } cases[] = {{15, 5, 6, "1/64000"}, {19, 7, 8, "1/51200"}, {1587401, 73, 74, "1.5\""}};
    for (const auto& c : cases) {
        EXPECT_EQ(CCapsShutterSpeed::Shared()[c.code], &rows()[c.row]) << c.code;
        EXPECT_EQ(rows()[c.row].name, c.name);
        EXPECT_EQ(rows()[c.later].code, c.code);
    }
    // Those three are the only codes that appear twice.
    std::size_t repeated = 0;
    for (std::size_t i = 0; i < rows().size(); ++i)
        if (CCapsShutterSpeed::Shared()[rows()[i].code] != &rows()[i])
            ++repeated;
    EXPECT_EQ(repeated, 3u);
}

TEST(ShutterSpeedTable, EveryExposureTimeFollowsItsName)
{
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const ShutterSpeedEntry& row = rows()[i];
        if (i == kBulbRow) {
            EXPECT_EQ(row.code, -1);
            EXPECT_EQ(row.name, "BULB");
            EXPECT_EQ(row.exposureTime, -1);
            continue;
        }
        auto expected = exposureFromName(row.name);
        ASSERT_TRUE(expected.has_value()) << "row " << i << " name " << row.name;
        if (row.name == "1/12800") {
            EXPECT_EQ(row.exposureTime, 77);
        } else {
            EXPECT_EQ(row.exposureTime, *expected) << "row " << i << " " << row.name;
        }
    }
}

TEST(ShutterSpeedTable, DSeriesRunsFrom8192To50InHalvingSteps)
{
    std::vector<std::int64_t> tenths;
    for (std::size_t i = 0; i < kDSeriesCount; ++i) {
        const ShutterSpeedEntry& row = rows()[kDSeriesBegin + i];
        ASSERT_EQ(row.name.rfind("1/", 0), 0u) << row.name;
        const std::string d = row.name.substr(2);
        ASSERT_EQ(d.size() >= 3 ? d[d.size() - 2] : 0, '.') << "D with one decimal: " << row.name;
        auto t = parseTenths(d);
        ASSERT_TRUE(t.has_value()) << row.name;
        EXPECT_EQ(row.code, 1'000'000'000 + 10 * *t) << row.name;
        if (!tenths.empty()) {
            EXPECT_LT(*t, tenths.back()) << "strictly decreasing at " << row.name;
        }
        tenths.push_back(*t);

        // The negative series repeats it with negated codes.
        const ShutterSpeedEntry& mirror = rows()[kNegativeDBegin + i];
        EXPECT_EQ(mirror.code, -row.code);
        EXPECT_EQ(mirror.name, row.name);
        EXPECT_EQ(mirror.exposureTime, row.exposureTime);
    }
    EXPECT_EQ(kNegativeDBegin + kDSeriesCount, rows().size());
    EXPECT_EQ(tenths.front(), 81920);
    EXPECT_EQ(tenths.back(), 500);
    // Each doubling of the exposure time lands on a power of two after 4, 8, ... 256 steps.
    const std::pair<std::size_t, std::int64_t> doublings[] = {{4, 40960},  {12, 20480}, {28, 10240}, {60, 5120},
                                                              {124, 2560}, {252, 1280}, {508, 640}};
    for (auto [index, value] : doublings)
        EXPECT_EQ(tenths[index], value) << index;
}

TEST(ShutterSpeedTable, ApexRowsRunInTheirOrder)
{
    // Sixth stops, fastest to slowest. The list places 1/51200 before the faster 1/53000 (both code 19),
    // the single step back.
    for (std::size_t i = 1; i < kFastApexEnd; ++i) {
        if (rows()[i].name == "1/53000") {
            EXPECT_EQ(rows()[i - 1].name, "1/51200");
            EXPECT_LT(rows()[i].exposureTime, rows()[i - 1].exposureTime);
            continue;
        }
        EXPECT_GE(rows()[i].exposureTime, rows()[i - 1].exposureTime) << "row " << i << " " << rows()[i].name;
    }
    EXPECT_EQ(rows().front().name, "1/180000");
    EXPECT_EQ(rows()[kFastApexEnd - 1].name, "60'00\"");

    // Thirtieth stops, slowest to fastest, with negative codes. The code is the exact step's time, so it
    // shrinks at every row; the rounded time may repeat (1/160000 and 1/180000 both round to 6).
    for (std::size_t i = kSlowApexBegin; i < kNegativeDBegin; ++i) {
        EXPECT_LT(rows()[i].code, 0) << "row " << i;
        if (i > kSlowApexBegin) {
            EXPECT_GT(rows()[i].code, rows()[i - 1].code) << "row " << i << " " << rows()[i].name;
            EXPECT_LE(rows()[i].exposureTime, rows()[i - 1].exposureTime) << "row " << i << " " << rows()[i].name;
        }
    }
    EXPECT_EQ(rows()[kSlowApexBegin].name, "2000\"");
    EXPECT_EQ(rows()[kNegativeDBegin - 1].name, "1/180000");
}

}  // namespace
