/*
 * Tests the TIFF directory layer: header checks in TIFF_Storage, entry lookup and writing in
 * TIFF_Subfile, and table-driven reads through TIFF_Entry. Reading tests build a file in memory
 * with the fixtures and pass it to Opened, which opens the storage and then reads IFD0 from the
 * first offset. Writing tests start from an empty MemoStream and createAs, and the round-trip test
 * feeds the written bytes back through Opened. Broken input is expected to give a specific result
 * code, so the tests tell one kind of refusal from another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "imaging/ImagingResult.h"
#include "imaging/TIFF_Entry.h"
#include "imaging/TIFF_Subfile.h"

using namespace imaging;
using fixtures::Bytes;

namespace {

// A stream, storage and IFD0 over a copy of the bytes.
struct Opened {
    // Declaration order matters: size is taken from bytes after the move, and storage and ifd0 are
    // built on the members before them. The stream is opened on bytes and size of this object, so
    // both have to stay in place as long as it is used.
    Bytes bytes;
    std::uint32_t size;
    FileStream stream;
    TIFF_Storage storage{stream};
    TIFF_Subfile ifd0{storage};
    short openResult;
    // Stays -1 when the storage does not open, so a test that asserts kOK here also covers a
    // failed open.
    short readResult = -1;

    explicit Opened(Bytes b) : bytes(std::move(b)), size(std::uint32_t(bytes.size()))
    {
        stream.open(bytes.data(), &size, false);
        openResult = storage.open();
        if (!openResult)
            readResult = ifd0.read(storage.firstIFDOffset());
    }
};

// Builds the 8-byte header. Magic and offset are written low byte first whatever the order letters
// say: "II", 42 and 8 give 49 49 2A 00 08 00 00 00 in hex.
Bytes header(const char* order, std::uint16_t magic, std::uint32_t first)
{
    Bytes b = {std::uint8_t(order[0]), std::uint8_t(order[1]), std::uint8_t(magic), std::uint8_t(magic >> 8)};
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(first >> (8 * i)));
    return b;
}

}  // namespace

TEST(TIFF_Storage, OpenRefusesBrokenHeaders)
{
    // Three entries need 2 + 3 * 12 = 38 bytes from offset 8, but the file ends after 14.
    Bytes dirPastEnd = header("II", 42, 8);
    dirPastEnd.insert(dirPastEnd.end(), {3, 0, 0, 0, 0, 0});  // 3 entries announced, none there
    Bytes sevenBytes = header("II", 42, 8);
    sevenBytes.pop_back();
    Bytes longEnough(64, 0);
    // The cases made by lambdas are padded to 64 bytes, so the header field under test is at fault
    // and not a short file. Offset 4 would put the directory inside the header itself, and
    // 0xFFFFFFF0 is a value where adding 16 or more in 32 bits wraps round to a small number that
    // looks valid.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"seven bytes", sevenBytes},
        {"byte order",
         [&] {
             Bytes b = header("IM", 42, 8);
             b.resize(64);
             return b;
         }()},
        {"magic 43",
         [&] {
             Bytes b = header("II", 43, 8);
             b.resize(64);
             return b;
         }()},
        {"first offset 4",
         [&] {
             Bytes b = header("II", 42, 4);
             b.resize(64);
             return b;
         }()},
        {"directory past the end", dirPastEnd},
        {"offset near 2^32",
         [&] {
             Bytes b = header("II", 42, 0xFFFFFFF0u);
             b.resize(64);
             return b;
         }()},
    };
    for (const auto& c : cases) {
        Opened t(c.bytes);
        EXPECT_EQ(t.openResult, kTiffStructure) << c.name;
        // A refused file must also leave the storage closed, not half open.
        EXPECT_FALSE(t.storage.isOpen()) << c.name;
    }
}

TEST(TIFF_Storage, BigEndianValuesAreSwapped)
{
    fixtures::Ifd ifd;
    // 258 is 0x0102, whose two bytes differ, so a missing swap would show as 513. The SHORT sits
    // in the first two bytes of its 4-byte value field; read as a big-endian LONG it would be
    // 0x01020000.
    ifd.entries = {fixtures::shortEntry(0x100, 258), fixtures::longEntry(0x101, 258)};
    Opened t(fixtures::buildTiff(ifd, true));
    ASSERT_EQ(t.readResult, kOK);
    // The SHORT is stored as the bytes 01 02 and the LONG as 00 00 01 02.
    EXPECT_EQ(t.bytes[8 + 2 + 8], 0x01);
    EXPECT_EQ(t.bytes[8 + 2 + 9], 0x02);
    std::uint32_t value = 0;
    // intValueAt widens the SHORT to 32 bits, while valueAt below delivers the LONG in its own
    // type.
    EXPECT_EQ(t.ifd0.intValueAt(0x100, &value), kOK);
    EXPECT_EQ(value, 258u);
    EXPECT_EQ(t.ifd0.valueAt(0x101, &value), kOK);
    EXPECT_EQ(value, 258u);
}

TEST(TIFF_Subfile, ReadDropsUnknownTypesAndReadsValuesInPlaceOrAtOffsets)
{
    fixtures::Ifd ifd;
    // The terminating NUL counts: "abc" takes 4 bytes and fits the value field, "abcd" takes 5 and
    // does not. The three SHORTs take 6 bytes and are stored at an offset too. Type 13 is the one
    // to be dropped, which leaves three of the four entries.
    ifd.entries = {fixtures::asciiEntry(0x10E, "abc"),
                   fixtures::rawEntry(0x10F, 13, 1, 0xDEADBEEF),
                   fixtures::asciiEntry(0x110, "abcd"),
                   {0x111, 3, 3, {1, 2, 3}, {}, {}}};
    Opened t(fixtures::buildTiff(ifd));
    ASSERT_EQ(t.readResult, kOK);
    EXPECT_EQ(t.ifd0.count(), 3);
    EXPECT_EQ(t.ifd0.search(0x10F), nullptr);
    char text[8] = {};
    ASSERT_EQ(t.ifd0.valueAt(0x10E, text), kOK);
    EXPECT_STREQ(text, "abc");
    ASSERT_EQ(t.ifd0.valueAt(0x110, text), kOK);  // 5 bytes: read from its offset
    EXPECT_STREQ(text, "abcd");
    std::uint32_t values[3] = {};
    ASSERT_EQ(t.ifd0.intValueAt(0x111, values), kOK);
    EXPECT_EQ(values[0], 1u);
    EXPECT_EQ(values[1], 2u);
    EXPECT_EQ(values[2], 3u);
}

TEST(TIFF_Subfile, ValuesAndDirectoriesOutsideTheStreamAreRefused)
{
    fixtures::Ifd ifd;
    // The sizes are chosen to defeat 32-bit arithmetic: 0x80000003 SHORTs wrap to 6 bytes, which
    // would seem to fit at offset 8, and 0x20000000 DOUBLEs wrap to 0.
    ifd.entries = {fixtures::rawEntry(0x100, 2, 16, 0x7FFFFFF0),    // ASCII past the end
                   fixtures::rawEntry(0x101, 3, 0x80000003u, 8),    // SHORT count whose byte size wraps u32
                   fixtures::rawEntry(0x102, 12, 0x20000000u, 8)};  // DOUBLE: 4 GiB of value
    Opened t(fixtures::buildTiff(ifd));
    // The directory itself is still readable; bad values are refused only when they are asked for.
    ASSERT_EQ(t.readResult, kOK);
    std::uint8_t out[64];
    for (std::uint16_t tag : {0x100, 0x101, 0x102})
        EXPECT_EQ(t.ifd0.valueAt(tag, out), kTiffParameter) << tag;
    // A size that does not fit 32 bits is reported as the largest value and not as the wrapped 0.
    EXPECT_EQ(t.ifd0.sizeAt(0x102), UINT32_MAX);

    TIFF_Subfile other(t.storage);
    // One byte is left at this offset, too few for the 2-byte entry count. For 0xFFFFFFFE below,
    // adding those 2 bytes in 32 bits gives 0.
    EXPECT_EQ(other.read(std::uint32_t(t.bytes.size() - 1)), kTiffStructure);
    EXPECT_EQ(other.read(0xFFFFFFFEu), kTiffStructure);
    Bytes huge = t.bytes;
    // The count is little-endian, 0x0801, and forms the last two bytes of the file. A new Opened
    // is needed because t's stream was opened with the shorter size.
    huge.push_back(0x01);
    huge.push_back(0x08);  // 2049 entries
    Opened h(huge);
    TIFF_Subfile big(h.storage);
    EXPECT_EQ(big.read(std::uint32_t(huge.size() - 2)), kTiffStructure);
}

TEST(TIFF_Subfile, AddRefusesDuplicatesAndTheEntryPastTheLimit)
{
    MemoStream stream;
    ASSERT_EQ(stream.initialize(1024), kOK);
    TIFF_Storage storage(stream);
    ASSERT_EQ(storage.createAs(0), kOK);
    TIFF_Subfile dir(storage);
    ASSERT_EQ(dir.add(0x100, 3, 1), kOK);
    // The refused add asks for type 4, so the type still being 3 shows that the first entry was
    // left untouched.
    EXPECT_EQ(dir.add(0x100, 4, 1), kTagPresent);
    EXPECT_EQ(dir.typeAt(0x100), 3);
    EXPECT_EQ(dir.add(0x101, 13, 1), kTagType);
    EXPECT_EQ(dir.add(0x101, 3, 0), kTagCount);
    // The assertion also ends the loop: if an add failed, the count would stop growing and the
    // limit would not be reached.
    for (std::uint16_t tag = 0x200; dir.count() < TIFF_Subfile::kMaxEntries; ++tag)
        ASSERT_EQ(dir.add(tag, 3, 1), kOK);
    EXPECT_EQ(dir.add(0xF000, 3, 1), kNoRoom);
}

TEST(TIFF_Storage, AllocateStartsAtAnEvenOffset)
{
    // The header takes 8 bytes, so the single byte at 9 - 1 = 8 makes the end odd. The next even
    // offset is 10, and 3 bytes from there end at 13.
    MemoStream stream;
    ASSERT_EQ(stream.initialize(64), kOK);
    TIFF_Storage storage(stream);
    ASSERT_EQ(storage.createAs(TIFF_ByteOrderII), kOK);
    const std::uint8_t one = 0xAA;
    ASSERT_EQ(storage.writeByte(1, &one), kOK);  // the stream now ends at 9
    std::uint32_t offset = 0;
    ASSERT_EQ(storage.allocate(3, offset), kOK);
    EXPECT_EQ(offset, 10u);
    EXPECT_EQ(stream.size(), 13u);
    // Covers the padding byte at 9 as well as the three allocated bytes at 10 to 12.
    for (int i = 9; i < 13; ++i)
        EXPECT_EQ(stream.block()[i], 0);
}

TEST(TIFF_Subfile, WrittenDirectoriesReadBackInBothByteOrders)
{
    for (std::uint16_t order : {TIFF_ByteOrderII, TIFF_ByteOrderMM}) {
        MemoStream out;
        ASSERT_EQ(out.initialize(4096), kOK);
        TIFF_Storage storage(out);
        ASSERT_EQ(storage.createAs(order), kOK);
        TIFF_Subfile dir(storage);
        // Tags are added out of order on purpose, for the sorting check at the end. Only the SHORT
        // fits a 4-byte value field; the LONGs take 12 bytes, the text 9 with its NUL and the
        // rational 8.
        ASSERT_EQ(dir.add(0x111, 4, 3), kOK);
        ASSERT_EQ(dir.add(0x100, 3, 1), kOK);
        ASSERT_EQ(dir.add(0x10F, 2, 9), kOK);
        ASSERT_EQ(dir.add(0x11A, 5, 1), kOK);
        ASSERT_EQ(dir.write(), kOK);
        // 70000 needs more than 16 bits and 0xFFFFFFFF needs all 32, so a value cut short on the
        // way would be noticed.
        const std::uint32_t longs[3] = {7, 70000, 0xFFFFFFFF};
        const std::uint16_t width = 640;
        const TIFF_Rational res = {720000, 10000};
        ASSERT_EQ(dir.atPut(0x111, longs), kOK);
        ASSERT_EQ(dir.atPut(0x100, &width), kOK);
        ASSERT_EQ(dir.atPut(0x10F, "KORVALUX"), kOK);
        ASSERT_EQ(dir.atPut(0x11A, &res), kOK);
        // The sequence is add, write, atPut for the values, then write again. Setting the first
        // offset comes last and links the directory to the header, where Opened looks for it.
        ASSERT_EQ(dir.write(), kOK);
        ASSERT_EQ(storage.setFirstIFDOffset(dir.offset()), kOK);

        Opened back(Bytes(out.block(), out.block() + out.size()));
        ASSERT_EQ(back.readResult, kOK) << order;
        EXPECT_EQ(back.storage.fileByteOrder(), order);
        std::uint32_t readLongs[3] = {};
        std::uint32_t readWidth = 0;
        char make[9] = {};
        TIFF_Rational readRes{};
        EXPECT_EQ(back.ifd0.valueAt(0x111, readLongs), kOK);
        EXPECT_EQ(back.ifd0.intValueAt(0x100, &readWidth), kOK);
        EXPECT_EQ(back.ifd0.valueAt(0x10F, make), kOK);
        EXPECT_EQ(back.ifd0.valueAt(0x11A, &readRes), kOK);
        EXPECT_EQ(readLongs[1], 70000u);
        EXPECT_EQ(readLongs[2], 0xFFFFFFFFu);
        EXPECT_EQ(readWidth, 640u);
        EXPECT_STREQ(make, "KORVALUX");
        EXPECT_EQ(readRes.numerator, 720000u);
        EXPECT_EQ(readRes.denominator, 10000u);
        EXPECT_EQ(back.ifd0.indexAt(0)->tag, 0x100);  // sorted by tag
    }
}

TEST(TIFF_Entry, GetChecksCountAndTypeAndFallsBackToTheDefault)
{
    fixtures::Ifd ifd;
    ifd.entries = {fixtures::shortEntry(0x112, 6), {0x102, 3, 3, {8, 8, 8}, {}, {}}};
    Opened t(fixtures::buildTiff(ifd));
    ASSERT_EQ(t.readResult, kOK);
    const std::uint16_t one = 1;
    // Each row gives tag, type, count and an optional default, and a row of zeros closes the
    // table. The rows cover in turn a match, a wrong count, an absent tag with a default, an
    // absent tag without one, and a wrong type.
    const TIFF_Entry rows[] = {{0x112, 3, 1, &one},    {0x102, 3, 2, nullptr}, {0x128, 3, 1, &one},
                               {0x129, 3, 1, nullptr}, {0x112, 4, 1, nullptr}, {0, 0, 0, nullptr}};
    std::uint16_t v[4] = {};
    EXPECT_EQ(rows[0].get(v, t.ifd0), kOK);
    EXPECT_EQ(v[0], 6);
    // Without a maximum the count must match exactly, and the file holds 3 values where the row
    // says 2.
    EXPECT_EQ(rows[1].get(v, t.ifd0), kTagCount);
    EXPECT_EQ(rows[1].get(v, 3, t.ifd0), kOK);  // a maximum count accepts 3 of at most 3
    EXPECT_EQ(rows[2].get(v, t.ifd0), kOK);     // absent: the default
    // v[0] held 6 from the first read, so the 1 proves that the default was really copied in.
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(rows[3].get(v, t.ifd0), kTagAbsent);
    EXPECT_EQ(rows[4].get(v, t.ifd0), kTagType);
    EXPECT_EQ(rows[0].get(0x999, v, t.ifd0), kBadArgument);  // not in the table
}
