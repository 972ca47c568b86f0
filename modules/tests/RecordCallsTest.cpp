// Settings carried as records and texts, through the real SDK and module against the simulated camera: records
// arrive byte for byte, each half, custom white balance and colour space keeps its own value, and what the call
// cannot name or the caller's buffer cannot hold is refused without a byte written. Buffers are heap blocks of
// exactly the caller's size, so that a write past one is an error under the address sanitizer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ModuleSdkFixture.h"
#include "camsim/VendorCodes.h"
#include "testsupport/ByteRecords.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace prop = camsim::prop;

constexpr std::uint8_t kUntouched = 0xEE;

using testsupport::arrayText;
using testsupport::bytePattern;

long word(const void* p) { return static_cast<long>(reinterpret_cast<std::intptr_t>(p)); }

class RecordCalls : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(open.ok()); }

    void give(std::uint16_t code, const Bytes& bytes, std::uint32_t index = 0)
    {
        ASSERT_TRUE(open.camera().setPropertyText(code, arrayText(bytes), index)) << std::hex << code;
    }
    std::string held(std::uint16_t code, std::uint32_t index = 0)
    {
        return open.camera().propertyText(code, index).value_or("(none)");
    }
    long get(long api, long n, long a0, long a1 = 0, long a2 = 0, long a3 = 0)
    {
        return open.sdk.getProp(open.handle, api, n, a0, a1, a2, a3);
    }
    long set(long api, long n, long a0, long a1 = 0, long a2 = 0)
    {
        return open.sdk.setProp(open.handle, api, n, a0, a1, a2);
    }

    moduletest::OpenCamera open{"Q-M2"};
};

// Records at an index of the camera's property, each index its own: {code, get, set (0: none), selectors with
// the camera's index for each, size}.
struct IndexedRecord {
    const char* what;
    std::uint16_t code;
    long getApi, setApi;
    std::vector<std::pair<long, std::uint32_t>> selectors;
    std::size_t size;
    std::vector<long> refused;
};

TEST_F(RecordCalls, IndexedRecordsArriveByteForByteAndEachIndexKeepsItsOwn)
{
    const IndexedRecord cases[] = {
        {"guide grid", prop::FrameGuideGrid, 0x4212, 0x4211, {{1, 1}, {2, 2}}, 112, {0, 3, -1}},
        {"custom white balance",
         prop::CustomWhiteBalance,
         0x2354,
         0x2353,
         {{0x8008, 1}, {0x8009, 2}, {0x800A, 3}, {0x800B, 4}, {0x800C, 5}},
         32,
         {0x8007, 0x800D, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A valid custom white balance names its measuring area's size, 1 to 6, in its third word.
        auto valid = [&](unsigned seed) {
            Bytes b = bytePattern(c.size, seed);
            if (c.code == prop::CustomWhiteBalance) {
                std::memset(b.data() + 16, 0, 8);
                b[16] = static_cast<std::uint8_t>(1 + seed % 6);
            }
            return b;
        };
        for (const auto& [selector, index] : c.selectors)
            give(c.code, valid(index * 40), index);

        for (const auto& [selector, index] : c.selectors) {
            Bytes out(c.size, kUntouched);
            ASSERT_EQ(get(c.getApi, 2, selector, word(out.data())), 0) << selector;
            EXPECT_EQ(out, valid(index * 40)) << selector;
        }

        // Writing one selector changes its index alone.
        const auto [selector, index] = c.selectors.back();
        const Bytes written = valid(201);
        ASSERT_EQ(set(c.setApi, 2, selector, word(written.data())), 0);
        EXPECT_EQ(held(c.code, index), arrayText(written));
        for (const auto& [other, otherIndex] : c.selectors)
            if (other != selector) {
                EXPECT_EQ(held(c.code, otherIndex), arrayText(valid(otherIndex * 40))) << other;
            }

        for (long bad : c.refused) {
            Bytes out(c.size, kUntouched);
            EXPECT_EQ(get(c.getApi, 2, bad, word(out.data())), -1) << bad;
            EXPECT_EQ(out, Bytes(c.size, kUntouched)) << bad;
            EXPECT_EQ(set(c.setApi, 2, bad, word(written.data())), -1) << bad;
        }
        EXPECT_EQ(get(c.getApi, 2, c.selectors[0].first, 0L), -1) << "no buffer";
        EXPECT_EQ(set(c.setApi, 2, c.selectors[0].first, 0L), -1) << "no record";

        // A record of another size on the camera is not one the call can give: nothing is copied.
        give(c.code, bytePattern(c.size + 1, 9), c.selectors[0].second);
        Bytes out(c.size, kUntouched);
        EXPECT_EQ(get(c.getApi, 2, c.selectors[0].first, word(out.data())), -1);
        EXPECT_EQ(out, Bytes(c.size, kUntouched));
    }
    // The SDK holds the call to its argument count.
    Bytes out(112);
    EXPECT_EQ(get(0x4212, 1, word(out.data())), -1);
}

TEST_F(RecordCalls, TheCameraRefusesACustomWhiteBalanceWithoutAValidAreaSize)
{
    const std::string before = held(prop::CustomWhiteBalance, 2);
    for (std::uint8_t size : {0, 7}) {
        Bytes record(32, 0);
        record[16] = size;
        EXPECT_EQ(set(0x2353, 2, 0x8009L, word(record.data())), -1) << int(size);
    }
    EXPECT_EQ(held(prop::CustomWhiteBalance, 2), before);
}

TEST_F(RecordCalls, SingleRecordsAndTheLimiterRangesArriveByteForByte)
{
    const struct {
        const char* what;
        std::uint16_t code;
        long api;
        std::size_t size;
    } cases[] = {
        {"crop frame", prop::CropAreaFrame, 0x2269, 64},
        {"limiter positions", prop::FocusLimiterPositions, 0x226B, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        give(c.code, bytePattern(c.size, 3));
        Bytes out(c.size, kUntouched);
        ASSERT_EQ(get(c.api, 1, word(out.data())), 0);
        EXPECT_EQ(out, bytePattern(c.size, 3));
        EXPECT_EQ(get(c.api, 1, 0L), -1);

        give(c.code, bytePattern(c.size - 1, 3));
        Bytes shortOut(c.size, kUntouched);
        EXPECT_EQ(get(c.api, 1, word(shortOut.data())), -1) << "a short record";
        EXPECT_EQ(shortOut, Bytes(c.size, kUntouched));
    }

    // The ranges property: the lower position, a signed little-endian word, then the 48 bytes of the ranges.
    const std::int64_t lower = -123456789;
    Bytes ranges = bytePattern(8 + 48, 17);
    for (int i = 0; i < 8; ++i)
        ranges[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(lower) >> (8 * i));
    give(prop::FocusLimiterRanges, ranges);
    long position = 0;
    Bytes out(48, kUntouched);
    ASSERT_EQ(get(0x226C, 2, word(&position), word(out.data())), 0);
    EXPECT_EQ(position, lower);
    EXPECT_EQ(out, Bytes(ranges.begin() + 8, ranges.end()));
    EXPECT_EQ(get(0x226C, 2, 0L, word(out.data())), -1);
    EXPECT_EQ(get(0x226C, 2, word(&position), 0L), -1);

    give(prop::FocusLimiterRanges, bytePattern(48, 1));  // the ranges without the position
    position = 77;
    Bytes untouched(48, kUntouched);
    EXPECT_EQ(get(0x226C, 2, word(&position), word(untouched.data())), -1);
    EXPECT_EQ(position, 77);
    EXPECT_EQ(untouched, Bytes(48, kUntouched));
}

TEST_F(RecordCalls, FileNamePrefixesKeepTheirColourSpaceAndFitTheEightByteBuffer)
{
    ASSERT_TRUE(open.camera().setPropertyText(prop::FileNamePrefix, "KRVX", 1));
    ASSERT_TRUE(open.camera().setPropertyText(prop::FileNamePrefix, "_KRV", 2));
    for (const auto& [kind, text] : {std::pair{1L, "KRVX"}, std::pair{2L, "_KRV"}}) {
        std::vector<char> out(8, 'x');
        ASSERT_EQ(get(0x4048, 2, kind, word(out.data())), 0) << kind;
        EXPECT_STREQ(out.data(), text);
    }

    ASSERT_EQ(set(0x4047, 2, 2L, word("_AB9")), 0);
    EXPECT_EQ(held(prop::FileNamePrefix, 2), "_AB9");
    EXPECT_EQ(held(prop::FileNamePrefix, 1), "KRVX");

    // Four characters a file name may hold, for a colour space the call names; the camera keeps what it had.
    const struct {
        long kind;
        const char* text;
    } refused[] = {{0, "ABCD"}, {3, "ABCD"}, {1, "ABC"}, {1, "ABCDE"},
                   {1, "abcd"}, {1, "AB.D"}, {1, ""},    {1, "ABCDEFGH"}};
    for (const auto& r : refused) {
        EXPECT_EQ(set(0x4047, 2, r.kind, word(r.text)), -1) << r.kind << " " << r.text;
    }
    EXPECT_EQ(set(0x4047, 2, 1L, 0L), -1);
    EXPECT_EQ(held(prop::FileNamePrefix, 1), "KRVX");
    EXPECT_EQ(held(prop::FileNamePrefix, 2), "_AB9");

    // What the camera holds is given only when it fits eight bytes with the terminator.
    ASSERT_TRUE(open.camera().setPropertyText(prop::FileNamePrefix, "SEVENCH", 1));
    std::vector<char> out(8, 'x');
    ASSERT_EQ(get(0x4048, 2, 1L, word(out.data())), 0);
    EXPECT_STREQ(out.data(), "SEVENCH");
    ASSERT_TRUE(open.camera().setPropertyText(prop::FileNamePrefix, "EIGHTCHR", 1));
    std::vector<char> full(8, 'x');
    EXPECT_EQ(get(0x4048, 2, 1L, word(full.data())), -1);
    EXPECT_EQ(full, std::vector<char>(8, 'x'));
    EXPECT_EQ(get(0x4048, 2, 3L, word(full.data())), -1);
    EXPECT_EQ(get(0x4048, 2, 1L, 0L), -1);
}

TEST_F(RecordCalls, TheFolderSuffixAndNumberMakeTheFolderName)
{
    std::vector<char> text(6, 'x');
    long number = 0;
    ASSERT_EQ(get(0x4075, 3, 1L, word(text.data()), word(&number)), 0);
    EXPECT_STREQ(text.data(), "KRVLX");
    EXPECT_EQ(number, 100);

    ASSERT_EQ(set(0x4074, 3, 1L, word("AB_12"), 123L), 0);
    EXPECT_EQ(held(prop::FolderName), "123AB_12");
    ASSERT_EQ(set(0x4074, 3, 1L, word("ZZZZZ"), 0L), 0) << "no number: the folder keeps its own";
    EXPECT_EQ(held(prop::FolderName), "123ZZZZZ");
    ASSERT_EQ(get(0x4075, 3, 1L, word(text.data()), word(&number)), 0);
    EXPECT_STREQ(text.data(), "ZZZZZ");
    EXPECT_EQ(number, 123);

    const struct {
        long first;
        const char* suffix;
        long number;
    } refused[] = {
        {2, "ABCDE", 101},   // the call's first argument is 1
        {1, "ABCD", 101},    // five characters
        {1, "ABCDEF", 101},  // more than the six-byte field holds
        {1, "ab_de", 101},   // characters a folder name cannot hold
        {1, "ABCDE", 99},    // folder numbers start at 100
        {1, "ABCDE", 1000},  // and have three digits
        {1, "ABCDE", -5},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(set(0x4074, 3, r.first, word(r.suffix), r.number), -1) << r.suffix << " " << r.number;
    }
    EXPECT_EQ(set(0x4074, 3, 1L, 0L, 101L), -1);
    EXPECT_EQ(held(prop::FolderName), "123ZZZZZ");

    // A name the camera holds that is not a folder number and a suffix of at most five characters is not given.
    for (const char* name : {"100ABCDEF", "1A0ABCDE", "10"}) {
        ASSERT_TRUE(open.camera().setPropertyText(prop::FolderName, name));
        std::vector<char> out(6, 'x');
        long untouched = -7;
        EXPECT_EQ(get(0x4075, 3, 1L, word(out.data()), word(&untouched)), -1) << name;
        EXPECT_EQ(out, std::vector<char>(6, 'x')) << name;
        EXPECT_EQ(untouched, -7) << name;
    }
    EXPECT_EQ(get(0x4075, 3, 2L, word(text.data()), word(&number)), -1);
}

TEST_F(RecordCalls, TheFileNumberingReadGivesItsFourValues)
{
    ASSERT_TRUE(open.camera().setPropertyText(prop::FileNumbering, "2,4321,3,57"));
    long v[4] = {-1, -1, -1, -1};
    ASSERT_EQ(get(0x4076, 4, word(&v[0]), word(&v[1]), word(&v[2]), word(&v[3])), 0);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], 4321);
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(v[3], 57);
    EXPECT_EQ(get(0x4076, 4, word(&v[0]), word(&v[1]), 0L, word(&v[3])), -1);

    ASSERT_TRUE(open.camera().setPropertyText(prop::FileNumbering, "2,4321,3"));
    long w[4] = {-1, -1, -1, -1};
    EXPECT_EQ(get(0x4076, 4, word(&w[0]), word(&w[1]), word(&w[2]), word(&w[3])), -1);
    EXPECT_EQ(w[0], -1);
}

}  // namespace
