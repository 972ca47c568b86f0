/*
 * Builds small HEIF files box by box in memory, runs CHeifBoxInfo::Analyze on them and checks the
 * return code, the JPEG bytes found, the Exif fields and the logged messages. The helpers nest:
 * infe entries go into iinf, items into iloc, both into meta, and ftyp comes first in the file.
 * Log texts reach the tests through one global list, which the fixture connects to the log sink
 * before each test and disconnects afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "imaging/CHeifBoxInfo.h"
#include "imaging/ImagingLog.h"

using fixtures::box;
using fixtures::Bytes;
using fixtures::fullBox;
using fixtures::putBE;
using Pelagon::Heif::CHeifBoxInfo;

namespace {

std::vector<std::string> g_messages;
// The sink receives nothing but the text, so the list has to be global. Each text is copied and
// does not depend on the caller's buffer after the call.
void capture(const char* text) { g_messages.emplace_back(text); }

struct Logged : ::testing::Test {
    void SetUp() override
    {
        g_messages.clear();
        imaging::setLogSink(capture);
    }
    void TearDown() override { imaging::setLogSink(nullptr); }
};

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The payload is the major brand, a 32-bit minor version of 0 and the compatible brands. Exactly
// four characters are read from each brand, so shorter strings are not allowed.
Bytes ftyp(const char* major, std::initializer_list<const char*> compatible)
{
    Bytes p(major, major + 4);
    putBE(p, 0, 4);
    for (const char* c : compatible)
        p.insert(p.end(), c, c + 4);
    return box("ftyp", p);
}

// Version 2 entry: 16-bit item id, 16-bit protection index 0, four-character type, then the zero
// that ends an empty name.
Bytes infe(std::uint16_t id, const char* type)
{
    Bytes p;
    putBE(p, id, 2);
    putBE(p, 0, 2);
    p.insert(p.end(), type, type + 4);
    p.push_back(0);
    return fullBox("infe", 2, 0, p);
}

Bytes iinf(std::initializer_list<Bytes> entries)
{
    Bytes p;
    putBE(p, entries.size(), 2);
    for (const Bytes& e : entries)
        p.insert(p.end(), e.begin(), e.end());
    return fullBox("iinf", 0, 0, p);
}

struct Item {
    std::uint16_t id;
    std::uint64_t base;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;
};

// iloc version 1 with 4-byte offsets and lengths and the given base offset size.
Bytes iloc(std::initializer_list<Item> items, int baseSize = 0, int offsetSize = 4, int lengthSize = 4)
{
    // Each byte packs two field widths: the defaults give 0x44, and baseSize 4 gives 0x40. The
    // reader must use these widths to step through the items.
    Bytes p = {std::uint8_t(offsetSize << 4 | lengthSize), std::uint8_t(baseSize << 4)};
    putBE(p, items.size(), 2);
    for (const Item& item : items) {
        putBE(p, item.id, 2);
        // Construction method 0, which makes the offsets count from the start of the file,
        // followed by data reference index 0.
        putBE(p, 0, 2);
        putBE(p, 0, 2);
        putBE(p, item.base, baseSize);
        putBE(p, item.extents.size(), 2);
        for (auto [offset, length] : item.extents) {
            putBE(p, offset, offsetSize);
            putBE(p, length, lengthSize);
        }
    }
    return fullBox("iloc", 1, 0, p);
}

Bytes meta(std::initializer_list<Bytes> children) { return fullBox("meta", 0, 0, cat(children)); }

int analyze(CHeifBoxInfo& info, Bytes& file) { return info.Analyze(reinterpret_cast<char*>(file.data()), file.size()); }

// Read as a box header, these bytes announce a size of 0xFFD86A70, far more than any file built
// here holds.
const Bytes kPayload = {0xFF, 0xD8, 'j', 'p', 'e', 'g', 0xFF, 0xD9};

}  // namespace

using CHeifBoxInfoTest = Logged;

TEST_F(CHeifBoxInfoTest, FindsTheJpegAndExifItemsOfAWellFormedFile)
{
    const Bytes jpeg = fixtures::buildExifJpeg({});
    const Bytes tiff = fixtures::buildExifTiff({});
    Bytes file = fixtures::buildHeif(
        {.jpeg = jpeg, .exifTiff = tiff, .majorBrand = "mif1", .compatible = {"mif1", "heic"}});
    CHeifBoxInfo info;
    ASSERT_EQ(analyze(info, file), 0);
    ASSERT_EQ(info.m_nJpegSize, jpeg.size());
    EXPECT_EQ(Bytes(info.m_pJpegData, info.m_pJpegData + info.m_nJpegSize), jpeg);
    ASSERT_TRUE(info.m_bHasExif);
    // Must hold before the two lookups below, which index the file at the Exif offset.
    ASSERT_LE(info.m_nExifOffset + info.m_nExifLength, file.size());
    EXPECT_EQ(file[info.m_nExifOffset + 3], 6);
    EXPECT_EQ(file[info.m_nExifOffset + 4], 'E');
    // The item is a 4-byte big-endian prefix holding 6, the six bytes of "Exif" with two zeros,
    // then the TIFF data: 4 + 6 = 10 extra bytes. The offset points at the prefix, so its low byte
    // is at +3 and the 'E' at +4.
    EXPECT_EQ(info.m_nExifLength, tiff.size() + 10);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(CHeifBoxInfoTest, ItemSelection)
{
    // Data at byte 200 onwards: the layouts below point into it.
    auto file = [](Bytes head) {
        // resize would also cut a longer head, so the boxes of a case must fit in 200 bytes. Byte
        // 200 + i then holds i, and the file is 264 bytes long.
        head.resize(200, 0);
        for (int i = 0; i < 64; ++i)
            head.push_back(std::uint8_t(i));
        return head;
    };
    struct Case {
        const char* name;
        Bytes file;
        int result;
        Bytes jpeg;
        bool exif;
        std::vector<std::string> messages;
    };
    // This message goes with -4, where no JPEG item id was obtained. The next one goes with -5,
    // where the id is known but has no location. Missing Exif is only logged and the result stays
    // 0.
    const std::string noId = "[HEIF] Cannot be found Information(item_ID) of inner JPG (jpeg).";
    const std::string noJpegPlace = "[HEIF] Cannot be found Information(offset, length) of inner JPG(jpeg).";
    const std::string noExif = "[HEIF] Cannot be found Information(offset, length) of Exif.";
    // Expected bytes follow from the offsets: base 100 plus extent 120 is byte 220, which holds
    // 20. The Exif extent 250 + 1000 passes the end at 264. The JPEG extent 200 + 0xFFFFFFF0 would
    // wrap to 184 in 32 bits and look valid, yet it must give -5, here without a message. The mif1
    // case fails although its iinf lists a JPEG item, because neither the major nor a compatible
    // brand is heic or heix.
    const Case cases[] = {
        {"first jpeg item wins",
         file(cat({ftyp("heic", {}),
                   meta({iinf({infe(3, "jpeg"), infe(5, "jpeg")}), iloc({{3, 0, {{200, 2}}}, {5, 0, {{210, 2}}}})})})),
         0,
         {0, 1},
         false,
         {noExif}},
        {"only the first extent is copied",
         file(cat({ftyp("heic", {}), meta({iinf({infe(1, "jpeg")}), iloc({{1, 0, {{204, 3}, {220, 8}}}})})})),
         0,
         {4, 5, 6},
         false,
         {noExif}},
        {"base offset plus extent offset",
         file(cat({ftyp("heic", {}), meta({iinf({infe(1, "jpeg")}), iloc({{1, 100, {{120, 2}}}}, 4)})})),
         0,
         {20, 21},
         false,
         {noExif}},
        {"a 64-bit box size is skipped",
         file(cat({ftyp("heic", {}),
                   Bytes{0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 24, 9, 9, 9, 9, 9, 9, 9, 9},
                   meta({iinf({infe(1, "jpeg")}), iloc({{1, 0, {{200, 1}}}})})})),
         0,
         {0},
         false,
         {noExif}},
        {"Exif item without a location",
         file(cat({ftyp("heic", {}), meta({iinf({infe(1, "jpeg"), infe(2, "Exif")}), iloc({{1, 0, {{200, 1}}}})})})),
         0,
         {0},
         false,
         {noExif}},
        {"Exif extent past the end",
         file(cat({ftyp("heic", {}), meta({iinf({infe(1, "jpeg"), infe(2, "Exif")}),
                                           iloc({{1, 0, {{200, 1}}}, {2, 0, {{250, 1000}}}})})})),
         0,
         {0},
         false,
         {noExif}},
        {"neither heic nor heix",
         file(cat({ftyp("mif1", {"mif1"}), meta({iinf({infe(1, "jpeg")})})})),
         -4,
         {},
         false,
         {noId}},
        {"jpeg item without a location",
         file(cat({ftyp("heic", {}), meta({iinf({infe(1, "jpeg")})})})),
         -5,
         {},
         false,
         {noJpegPlace}},
        {"jpeg extent past the end",
         file(cat({ftyp("heic", {}), meta({iinf({infe(1, "jpeg")}), iloc({{1, 0, {{200, 0xFFFFFFF0u}}}})})})),
         -5,
         {},
         false,
         {}},
        {"jpeg item with no extents",
         file(cat({ftyp("heic", {}), meta({iinf({infe(1, "jpeg")}), iloc({{1, 0, {}}})})})),
         -5,
         {},
         false,
         {noJpegPlace}},
    };
    for (const Case& c : cases) {
        // SetUp runs once per test, not per case, so messages of the previous case have to be
        // dropped here.
        g_messages.clear();
        Bytes bytes = c.file;
        CHeifBoxInfo info;
        EXPECT_EQ(analyze(info, bytes), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(Bytes(info.m_pJpegData, info.m_pJpegData + info.m_nJpegSize), c.jpeg) << c.name;
        }
        EXPECT_EQ(info.m_bHasExif, c.exif) << c.name;
        EXPECT_EQ(g_messages, c.messages) << c.name;
    }
}

TEST_F(CHeifBoxInfoTest, MalformedBoxesEndTheWalkWithoutHarm)
{
    Bytes nested = kPayload;
    // Each level adds 12 bytes around the 8-byte payload, giving 60,008 bytes nested 5,000 deep.
    // The walk must cope with that depth without exhausting the stack.
    for (int i = 0; i < 5000; ++i)
        nested = fullBox("meta", 0, 0, nested);
    // Many items whose extents take no bytes at all, each announcing 65,535 of them.
    Bytes zeroExtents = {0x00, 0x00};
    // With all field widths 0 an item takes 8 bytes, so about 160 KB announce 20,000 x 65,535, or
    // some 1.3 billion, extents. Running out of data never stops a loop over them, because each
    // one consumes nothing.
    putBE(zeroExtents, 20000, 2);
    for (int i = 0; i < 20000; ++i) {
        putBE(zeroExtents, i + 2, 2);  // items other than the JPEG item
        putBE(zeroExtents, 0, 4);
        putBE(zeroExtents, 0xFFFF, 2);
    }
    // The sizes contradict the data: 5 is less than an 8-byte header, 9 less than a 16-byte one,
    // the child claims 4,096 bytes inside an 8-byte payload, and the ftyp claims 20 bytes where 10
    // exist.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"box size below its header", cat({ftyp("heic", {}), Bytes{0, 0, 0, 5, 'm', 'e', 't', 'a', 0, 0, 0, 0}})},
        {"64-bit size below 16",
         cat({ftyp("heic", {}), Bytes{0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 9}})},
        {"deeply nested meta", cat({ftyp("heic", {}), nested})},
        {"iloc field size 3",
         cat({ftyp("heic", {}), meta({iinf({infe(1, "jpeg")}), iloc({{1, 0, {{0, 1}}}}, 0, 3, 4)})})},
        {"iloc of zero-byte extents",
         cat({ftyp("heic", {}), meta({iinf({infe(1, "jpeg")}), fullBox("iloc", 1, 0, zeroExtents)})})},
        {"meta payload below 4", cat({ftyp("heic", {}), box("meta", {0, 0})})},
        {"child larger than its parent",
         cat({ftyp("heic", {}), fullBox("meta", 0, 0, Bytes{0, 0, 0x10, 0, 'i', 'i', 'n', 'f'})})},
        {"truncated ftyp", Bytes{0, 0, 0, 20, 'f', 't', 'y', 'p', 'h', 'e'}},
        {"empty", Bytes{}},
    };
    for (const auto& c : cases) {
        Bytes bytes = c.file;
        CHeifBoxInfo info;
        const int rc = analyze(info, bytes);
        // Both codes are accepted because some cases break before a JPEG item is known and others
        // only at its location. In either case no pointer or Exif flag may be left set.
        EXPECT_TRUE(rc == -4 || rc == -5) << c.name << ": " << rc;
        EXPECT_FALSE(info.m_bHasExif) << c.name;
        EXPECT_EQ(info.m_pJpegData, nullptr) << c.name;
    }
}
