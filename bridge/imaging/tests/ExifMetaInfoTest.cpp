/*
 * Runs the metadata reader over generated JPEG, RAW and HEIF images, using the same order of calls
 * as the bridge, and checks the debug dump writer beside it. An image is opened from memory or
 * from a file, initialised, queried by tag, and then ended with Exit and Close; queries answer
 * only between Init and Exit. For RAW and HEIF, a separate finder first locates the JPEG or the
 * Exif item inside the container. The remaining tests cover missing data, text buffer sizes, maker
 * note layout, value names and fraction reduction.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ImageFixtures.h"
#include "imaging/CExifMetaInfo.h"
#include "imaging/CHeifBoxInfo.h"
#include "imaging/DebugDump.h"
#include "imaging/RawEmbeddedJpeg.h"
#include "testsupport/TempDir.h"

using fixtures::Bytes;

namespace {

// The defaults are values the tests do not expect from a successful read, so a query that never
// filled its field shows up in the comparison.
struct Read {
    int init = -99;
    std::string mediaPath;
    int flag = -1;
    std::string date;
    int shots = -1;
    int shotsResult = -99;
};

// The bridge's calls for one image, in its order.
Read bridgeSequence(CExifMetaInfo& info, bool heif)
{
    // The answer of IsExif is dropped on purpose of the sequence, since Init reports failure
    // itself. The text queries fill their fields only on success, leaving an empty string
    // otherwise. Exit and Close come last, so the caller must open an image again before using the
    // same object for more queries.
    Read r;
    int w = 0, h = 0;
    if (heif)
        info.IsExifForHeif();
    else
        info.IsExif(&w, &h);
    r.init = heif ? info.InitForHeif() : info.Init();
    // One byte more than the 260 passed to the query, and zeroed, so the text is terminated even
    // if all 260 are used.
    char text[261] = {};
    if (info.GetMakerNoteTagInfo(0x1439, 260, text) == 0)
        r.mediaPath = text;
    info.GetMakerNoteTagInfo(0x1100, &r.flag);
    char date[261] = {};
    if (info.GetExifTagInfo(0x9003, 20, date) == 0)
        r.date = date;
    r.shotsResult = info.GetMakerNoteTagInfo(0x1438, &r.shots);
    info.Exit();
    info.Close();
    return r;
}

void expectSpec(const Read& r, const fixtures::ExifSpec& spec)
{
    EXPECT_EQ(r.init, 0);
    EXPECT_EQ(r.mediaPath, spec.mediaPath);
    EXPECT_EQ(r.flag, spec.flag1100);
    EXPECT_EQ(r.date, spec.dateTimeOriginal);
    EXPECT_EQ(r.shotsResult, 0);
    EXPECT_EQ(r.shots, int(spec.shotCounter));
}

}  // namespace

TEST(CExifMetaInfo, ReadsJpegRawAndHeifAsTheBridgeDoes)
{
    // Both byte orders run through all three containers, so a value read with the wrong order
    // fails in whichever path misreads it.
    for (bool big : {false, true}) {
        const fixtures::ExifSpec spec{.bigEndian = big, .shotCounter = 7001};
        Bytes jpeg = fixtures::buildExifJpeg(spec, 640, 480);
        CExifMetaInfo info;
        ASSERT_EQ(info.Open(jpeg.data(), std::uint32_t(jpeg.size())), 0);
        int w = 0, h = 0;
        ASSERT_TRUE(info.IsExif(&w, &h));
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        expectSpec(bridgeSequence(info, false), spec);

        // RAW: the bridge hands over the embedded JPEG.
        Bytes raw = fixtures::buildRaw(jpeg);
        std::uint32_t offset = 0, length = 0;
        ASSERT_TRUE(imaging::findRawEmbeddedJpeg(raw.data(), raw.size(), offset, length));
        CExifMetaInfo fromRaw;
        ASSERT_EQ(fromRaw.Open(raw.data() + offset, length), 0);
        ASSERT_EQ(fromRaw.Init(), 0);
        // Comparing the whole range proves that the finder's offset and length cut out exactly the
        // embedded JPEG, with no bytes missing or added.
        EXPECT_EQ(Bytes(fromRaw.m_pData, fromRaw.m_pData + fromRaw.m_dwDataSize), jpeg);
        // This object has already been initialised above, so the sequence also checks that a
        // second Init still returns 0.
        expectSpec(bridgeSequence(fromRaw, false), spec);

        // HEIF: the box reader finds the Exif item, the metadata reader opens it.
        const fixtures::ExifSpec heifSpec{.bigEndian = big, .mediaPath = "\\DCIM\\100KVLUX\\KV_00043.HEIC"};
        // The Exif item is built from heifSpec and the picture from the earlier JPEG, so the
        // expected path comes from the item rather than from the Exif data inside that JPEG.
        Bytes heif = fixtures::buildHeif({.jpeg = jpeg, .exifTiff = fixtures::buildExifTiff(heifSpec)});
        Pelagon::Heif::CHeifBoxInfo boxes;
        ASSERT_EQ(boxes.Analyze(reinterpret_cast<char*>(heif.data()), heif.size()), 0);
        ASSERT_TRUE(boxes.m_bHasExif);
        CExifMetaInfo fromHeif;
        ASSERT_EQ(
            fromHeif.OpenForHeifData(heif.data(), std::uint32_t(heif.size()), boxes.m_nExifOffset, boxes.m_nExifLength),
            0);
        EXPECT_TRUE(fromHeif.IsExifForHeif());
        expectSpec(bridgeSequence(fromHeif, true), heifSpec);
    }
}

TEST(CExifMetaInfo, IntegerAndRationalQueriesAnswerTheFirstOfSeveralValues)
{
    // A camera that writes the shot counter with two values and the flag with three (values beyond the entry
    // field), in both byte orders: every image must still read, with the first value.
    for (bool bigEndian : {false, true}) {
        fixtures::ExifSpec spec;
        spec.bigEndian = bigEndian;
        // A directory entry has four bytes for its value. Three SHORTs take 6 bytes and two LONGs
        // take 8, so those are stored elsewhere and reached by offset, while the two SHORTs of
        // 0x1500 just fit in the field. Tag 0x1501 holds 3/4 and 5/6, of which 3/4 must be
        // returned.
        spec.makerNoteEntries = {
            fixtures::shortEntry(0x1002, 0),
            {.tag = 0x1100, .type = 3, .count = 3, .values = {6, 9, 9}},
            {.tag = 0x1438, .type = 4, .count = 2, .values = {42, 7}},
            {.tag = 0x1500, .type = 3, .count = 2, .values = {11, 12}},
            {.tag = 0x1501, .type = 5, .count = 2, .values = {3, 4, 5, 6}},
            fixtures::asciiEntry(0x1439, spec.mediaPath),
        };
        Bytes jpeg = fixtures::buildExifJpeg(spec);
        CExifMetaInfo info;
        ASSERT_EQ(info.Open(jpeg.data(), std::uint32_t(jpeg.size())), 0);
        const Read r = bridgeSequence(info, false);
        EXPECT_EQ(r.init, 0) << bigEndian;
        EXPECT_EQ(r.shotsResult, 0) << bigEndian;
        EXPECT_EQ(r.shots, 42) << bigEndian;
        EXPECT_EQ(r.flag, 6) << bigEndian;
        EXPECT_EQ(r.mediaPath, spec.mediaPath) << bigEndian;

        // The sequence above ended with Exit and Close, so the further queries need a freshly
        // opened reader.
        CExifMetaInfo again;
        ASSERT_EQ(again.Open(jpeg.data(), std::uint32_t(jpeg.size())), 0);
        int w = 0, h = 0;
        again.IsExif(&w, &h);
        ASSERT_EQ(again.Init(), 0);
        std::uint16_t inField = 0;
        EXPECT_EQ(again.GetMakerNoteTagInfo(0x1500, &inField), 0);
        EXPECT_EQ(inField, 11);
        int numerator = 0, denominator = 0;
        EXPECT_EQ(again.GetMakerNoteTagInfo(0x1501, &numerator, &denominator), 0);
        EXPECT_EQ(numerator, 3);
        EXPECT_EQ(denominator, 4);
        again.Exit();
        again.Close();
    }
}

TEST(CExifMetaInfo, StatesAndMissingData)
{
    CExifMetaInfo empty;
    EXPECT_FALSE(empty.IsExif());
    // Init tells the two failures apart: -3 when nothing has been opened, and -4 below when the
    // image is open but carries no Exif data.
    EXPECT_EQ(empty.Init(), -3);
    int n = 5;
    EXPECT_EQ(empty.GetExifTagInfo(0x9003, &n), -1);
    // A failed integer query sets its output to 0 instead of leaving the caller's 5 in place.
    EXPECT_EQ(n, 0);

    Bytes noExif = fixtures::buildJpeg({});
    CExifMetaInfo plain;
    ASSERT_EQ(plain.Open(noExif.data(), std::uint32_t(noExif.size())), 0);
    EXPECT_FALSE(plain.IsExif());
    EXPECT_EQ(plain.Init(), -4);
    EXPECT_EQ(plain.Init(), -4);  // may be repeated

    Bytes noNote = fixtures::buildExifJpeg({.withMakerNote = false});
    CExifMetaInfo bare;
    ASSERT_EQ(bare.Open(noNote.data(), std::uint32_t(noNote.size())), 0);
    // A missing maker note does not stop Init. Only the maker note queries fail, while the TIFF
    // and Exif tags still answer.
    ASSERT_EQ(bare.Init(), 0);
    n = 9;
    EXPECT_EQ(bare.GetMakerNoteTagInfo(0x1438, &n), -1);
    EXPECT_EQ(n, 0);
    char make[32] = {};
    EXPECT_EQ(bare.GetTIFFTagInfo(0x010F, sizeof make, make), 0);
    EXPECT_STREQ(make, "KORVALUX");
    int num = 0, den = 0;
    EXPECT_EQ(bare.GetExifTagInfo(0x829A, &num, &den), 0);
    EXPECT_EQ(num, 1);
    EXPECT_EQ(den, 250);
    std::uint16_t iso = 0;
    EXPECT_EQ(bare.GetExifTagInfo(0x8827, &iso), 0);
    EXPECT_EQ(iso, 200);
    bare.Exit();
    EXPECT_EQ(bare.GetTIFFTagInfo(0x010F, sizeof make, make), -1);  // queries answer only while open
}

TEST(CExifMetaInfo, TextQueryNeedsRoomForTheTextAndItsTerminator)
{
    Bytes jpeg = fixtures::buildExifJpeg({});
    CExifMetaInfo info;
    ASSERT_EQ(info.Open(jpeg.data(), std::uint32_t(jpeg.size())), 0);
    ASSERT_EQ(info.Init(), 0);
    char text[21];
    // Filling the buffer with 'x' makes the string comparison fail unless the query writes the
    // terminator itself. The date has 19 characters, so 20 is the smallest size that works.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(info.GetExifTagInfo(0x9003, 20, text), 0);
    EXPECT_STREQ(text, "2024:05:17 10:20:30");
    EXPECT_EQ(info.GetExifTagInfo(0x9003, 19, text), -1);
    EXPECT_EQ(info.GetExifTagInfo(0x9003, 20, nullptr), -1);
    EXPECT_EQ(info.GetExifTagInfo(0x9003, 0, text), -1);
}

TEST(CExifMetaInfo, MakerNoteOffsetsCountFromItsFirstByte)
{
    // A maker note whose IFD starts at byte 12 and whose text value sits at byte 0x100.
    Bytes note(0x120, 0);
    std::memcpy(note.data(), "KVXMKNT\0", 8);
    // Byte 8 gives the start of the directory, counted from the note's first byte.
    note[8] = 12;
    // In little-endian order this is one entry with tag 0x1439, type 2 for text, count 16 and
    // offset 0x100, followed by a next-directory offset of 0. The count covers the 15 characters
    // of the path and its terminator. An offset counted from the TIFF header would miss the text,
    // because the note lies further into the TIFF data.
    const Bytes ifd = {1, 0, 0x39, 0x14, 2, 0, 16, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0, 0, 0};
    std::memcpy(note.data() + 12, ifd.data(), ifd.size());
    std::memcpy(note.data() + 0x100, "\\DCIM\\100\\A.JPG", 16);
    fixtures::Ifd exif;
    exif.entries = {fixtures::undefinedEntry(0x927C, note)};
    fixtures::Ifd ifd0;
    ifd0.children = {{0x8769, std::make_shared<fixtures::Ifd>(exif)}};
    Bytes jpeg = fixtures::buildJpeg({.app1 = {fixtures::app1Exif(fixtures::buildTiff(ifd0, true))}});
    CExifMetaInfo info;
    ASSERT_EQ(info.Open(jpeg.data(), std::uint32_t(jpeg.size())), 0);
    ASSERT_EQ(info.Init(), 0);
    char text[261] = {};
    ASSERT_EQ(info.GetMakerNoteTagInfo(0x1439, 260, text), 0);
    EXPECT_STREQ(text, "\\DCIM\\100\\A.JPG");
}

TEST(CExifMetaInfo, MakerNoteNames)
{
    // Nests the note as the reader expects to find it: inside tag 0x927C of the Exif directory,
    // which IFD0 points to through 0x8769.
    auto withNote = [](std::vector<fixtures::Entry> entries) {
        fixtures::Ifd note;
        note.entries = std::move(entries);
        fixtures::Ifd exif;
        exif.entries = {fixtures::undefinedEntry(0x927C, fixtures::buildMakerNote(note))};
        fixtures::Ifd ifd0;
        ifd0.children = {{0x8769, std::make_shared<fixtures::Ifd>(exif)}};
        return fixtures::buildJpeg({.app1 = {fixtures::app1Exif(fixtures::buildTiff(ifd0))}});
    };
    // White balance 0xFF0 gives the temperature from 0x1005 when present and a general name
    // otherwise; an unknown code gives an empty name but still returns 0. An unnamed look returns
    // -256. Compression is the text before the first blank, so "RAW+JPEG FINE" becomes "RAW+JPEG";
    // text without a blank returns -3, while an absent tag returns 0 with an empty string.
    const struct {
        std::vector<fixtures::Entry> entries;
        const char* wb;
        int lookResult;
        const char* look;
        int compressionResult;
        const char* compression;
    } cases[] = {
        {{fixtures::shortEntry(0x1002, 0xFF0), fixtures::shortEntry(0x1005, 5500)}, "5500K", -256, "", 0, ""},
        {{fixtures::shortEntry(0x1002, 0xFF0)}, "COLOR TEMPERATURE", -256, "", 0, ""},
        {{fixtures::shortEntry(0x1002, 0x301), fixtures::shortEntry(0x1401, 0x200)}, "FL2", 0, "Birch/VIVD", 0, ""},
        {{fixtures::shortEntry(0x1002, 0x777), fixtures::shortEntry(0x1003, 0x302)},
         "",
         0,
         "MONOCHROME+Ye FILTER",
         0,
         ""},
        {{fixtures::shortEntry(0x1401, 0x999), fixtures::shortEntry(0x1003, 0x300)}, "", -256, "", 0, ""},
        {{fixtures::asciiEntry(0x1000, "RAW+JPEG FINE")}, "", -256, "", 0, "RAW+JPEG"},
        {{fixtures::asciiEntry(0x1000, "NOBLANK")}, "", -256, "", -3, ""},
    };
    for (const auto& c : cases) {
        Bytes jpeg = withNote(c.entries);
        CExifMetaInfo info;
        ASSERT_EQ(info.Open(jpeg.data(), std::uint32_t(jpeg.size())), 0);
        ASSERT_EQ(info.Init(), 0);
        // The old contents show that the outputs are overwritten even when a query fails or finds
        // no name.
        char wb[32] = "junk", look[32] = "junk", compression[256] = "junk";
        EXPECT_EQ(info.GetWBMode(wb), 0);
        EXPECT_STREQ(wb, c.wb);
        EXPECT_EQ(info.GetLookModeName(look), c.lookResult) << c.look;
        EXPECT_STREQ(look, c.look);
        EXPECT_EQ(info.GetCompressionMode(compression), c.compressionResult);
        EXPECT_STREQ(compression, c.compression);
    }
}

TEST(CExifMetaInfo, Yakubun)
{
    CExifMetaInfo info;
    // The fraction is divided by its greatest common divisor: 6/8 shares 2 and becomes 3/4, and
    // -6/8 keeps its sign in the numerator. A zero numerator becomes 0/1. A zero denominator
    // returns -1 but still sets 0/1, so the outputs do not keep their starting 99.
    const struct {
        int num, den, result, outNum, outDen;
    } cases[] = {{6, 8, 0, 3, 4},   {5, 0, -1, 0, 1},    {0, 7, 0, 0, 1},
                 {-6, 8, 0, -3, 4}, {1, 250, 0, 1, 250}, {1000000007, 1000000007, 0, 1, 1}};
    for (const auto& c : cases) {
        int n = 99, d = 99;
        EXPECT_EQ(info.Yakubun(c.num, c.den, &n, &d), c.result) << c.num << "/" << c.den;
        EXPECT_EQ(n, c.outNum) << c.num << "/" << c.den;
        EXPECT_EQ(d, c.outDen) << c.num << "/" << c.den;
    }
}

TEST(DebugDump, WritesOnlyIntoAnOwnFolderWithoutFollowingLinks)
{
    testsupport::TempDir dir;
    const std::uint8_t data[5] = {1, 2, 3, 4, 5};
    const std::string folder = dir.file("kvdbg");
    EXPECT_FALSE(imaging::writeDebugDump(folder.c_str(), "raw.jpg", data, 5));  // no folder: nothing created
    EXPECT_NE(::access(folder.c_str(), F_OK), 0);

    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(imaging::writeDebugDump(folder.c_str(), "raw.jpg", data, 5));
    // The second dump is shorter, so a size of 3 below proves that the old file was cut and not
    // merely overwritten at its start.
    ASSERT_TRUE(imaging::writeDebugDump(folder.c_str(), "raw.jpg", data, 3));  // replaced by the last image
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/raw.jpg").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 3);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A planted link is neither followed nor replaced.
    const std::string victim = dir.file("victim");
    testsupport::writeFile(victim, "keep");
    // The real file has to go first, because symlink fails when the name already exists.
    ASSERT_EQ(::unlink((folder + "/raw.jpg").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), (folder + "/raw.jpg").c_str()), 0);
    EXPECT_FALSE(imaging::writeDebugDump(folder.c_str(), "raw.jpg", data, 5));
    EXPECT_EQ(testsupport::readFile(victim), "keep");

    // A folder that is a link is refused.
    const std::string linkFolder = dir.file("linked");
    ASSERT_EQ(::symlink(folder.c_str(), linkFolder.c_str()), 0);
    // A new file name is used because raw.jpg is itself a link by now and would be refused for
    // that reason, hiding whether the folder check works. The next line looks through the real
    // folder to confirm that nothing was created.
    EXPECT_FALSE(imaging::writeDebugDump(linkFolder.c_str(), "other.jpg", data, 5));
    EXPECT_NE(::access((folder + "/other.jpg").c_str(), F_OK), 0);
}

TEST(CExifMetaInfo, OpensAFile)
{
    testsupport::TempDir dir;
    Bytes jpeg = fixtures::buildExifJpeg({});
    // Building the string from iterators keeps the zero bytes in the JPEG, which a C string
    // conversion would cut at.
    testsupport::writeFile(dir.file("a.jpg"), std::string(jpeg.begin(), jpeg.end()));
    CExifMetaInfo info;
    ASSERT_EQ(info.Open(dir.file("a.jpg").c_str()), 0);
    EXPECT_EQ(info.m_dwDataSize, jpeg.size());
    // Init works here without a preceding IsExif call, so that call is not a precondition.
    EXPECT_EQ(info.Init(), 0);
    CExifMetaInfo missing;
    EXPECT_EQ(missing.Open(dir.file("none.jpg").c_str()), -1);
    EXPECT_EQ(missing.Open(dir.path().c_str()), -1);  // a folder is no image file
}
