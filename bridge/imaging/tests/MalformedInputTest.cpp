// Malformed camera data through the bridge's whole call sequence: every case must end in the library's error
// results, never in a read outside the data, an unbounded allocation or a crash (the suite also runs under
// AddressSanitizer and UndefinedBehaviorSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ImageFixtures.h"
#include "imaging/CExifMetaInfo.h"
#include "imaging/CHeifBoxInfo.h"
#include "imaging/RawEmbeddedJpeg.h"

using fixtures::Bytes;
using fixtures::Entry;
using fixtures::Ifd;

namespace {

// What one pass over a file returned. In the case table the values stand in this order: isExif,
// init, shotsResult, dateResult.
struct Outcome {
    bool isExif;
    int init;
    int shotsResult;
    int dateResult;
};

// Runs Open, IsExif, Init, the tag queries, Exit and Close in that order. A failed Init does not
// stop the sequence, so the queries are exercised on rejected files too. The bytes are taken by
// value and stay alive until Close has returned.
Outcome run(Bytes bytes)
{
    CExifMetaInfo info;
    Outcome o{};
    info.Open(bytes.data(), std::uint32_t(bytes.size()));
    int w = 0, h = 0;
    o.isExif = info.IsExif(&w, &h);
    o.init = info.Init();
    int shots = 0;
    o.shotsResult = info.GetMakerNoteTagInfo(0x1438, &shots);
    // The query is told 20 bytes, which is 19 characters of date and the NUL; the zeroed 21st byte
    // keeps the text terminated.
    char date[21] = {};
    o.dateResult = info.GetExifTagInfo(0x9003, 20, date);
    char text[261] = {};
    // The result is not compared. The call is made for its memory accesses, which the sanitizers
    // watch.
    info.GetMakerNoteTagInfo(0x1439, 260, text);
    info.Exit();
    info.Close();
    return o;
}

Bytes jpegWithTiff(const Bytes& tiff) { return fixtures::buildJpeg({.app1 = {fixtures::app1Exif(tiff)}}); }

// IFD0 -> Exif IFD (date + maker note) with the given changes.
Bytes exifWith(std::vector<Entry> exifEntries, std::vector<Entry> ifd0Entries = {}, bool big = false)
{
    auto exif = std::make_shared<Ifd>();
    exif->entries = std::move(exifEntries);
    Ifd ifd0;
    ifd0.entries = std::move(ifd0Entries);
    ifd0.children = {{0x8769, exif}};
    return jpegWithTiff(fixtures::buildTiff(ifd0, big));
}

Entry date() { return fixtures::asciiEntry(0x9003, "2024:05:17 10:20:30"); }

// Wraps the entries in a complete maker note and stores it as the value of tag 0x927C, the place
// where a camera puts it.
Entry noteWith(std::vector<Entry> entries)
{
    Ifd note;
    note.entries = std::move(entries);
    return fixtures::undefinedEntry(0x927C, fixtures::buildMakerNote(note));
}

// Holds the tag that run() queries as shot counter, so a case with this note expects shotsResult 0
// as long as the Exif directory can be reached.
Entry goodNote() { return noteWith({fixtures::longEntry(0x1438, 42)}); }

}  // namespace

TEST(MalformedInput, ExifStructures)
{
    Bytes noteIfdPastEnd = fixtures::buildMakerNote({});
    // Changes the first and the last of the four offset bytes at position 8. Whichever byte order
    // is used, the directory offset becomes far larger than the note.
    noteIfdPastEnd[8] = 0xF0;
    noteIfdPastEnd[11] = 0x7F;
    // Ten bytes end in the middle of the four-byte offset that starts at position 8.
    Bytes shortNote = {'K', 'V', 'X', 0, 0, 0, 0, 0, 12, 0};
    Ifd loopingIfd0;
    loopingIfd0.entries = {fixtures::shortEntry(0x112, 1)};
    loopingIfd0.children = {{0x8769, std::make_shared<Ifd>(Ifd{{date(), goodNote()}, {}, {}, {}})}};
    loopingIfd0.rawNext = 8;  // IFD1 is IFD0 again
    // The Exif pointer holds 8, the position of IFD0 itself. The date entry stands in that same
    // directory, so it is still found, while no maker note is.
    Bytes selfExif = fixtures::buildTiff(Ifd{{fixtures::longEntry(0x8769, 8), date()}, {}, {}, {}});

    // Two kinds of damage are told apart. An IFD0, Exif or IFD1 offset that cannot be followed
    // rejects the file with -4 and fails both queries, whereas a bad value or maker note fails
    // just its own query. Some counts are picked for 32-bit arithmetic: 0x40000000 LONG values
    // take 2^32 bytes, which would wrap to 0.
    const struct {
        const char* name;
        Bytes bytes;
        Outcome expected;
    } cases[] = {
        {"well formed", exifWith({date(), goodNote()}), {true, 0, 0, 0}},
        {"first IFD offset past the end",
         jpegWithTiff(Bytes{'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0x7F, 0, 0}),
         {false, -4, -1, -1}},
        {"Exif IFD pointer past the end",
         jpegWithTiff(fixtures::buildTiff(Ifd{{fixtures::longEntry(0x8769, 0x7FFFFFF0)}, {}, {}, {}})),
         {false, -4, -1, -1}},
        {"Exif IFD pointer as SHORT",
         jpegWithTiff(fixtures::buildTiff(Ifd{{fixtures::shortEntry(0x8769, 8)}, {}, {}, {}})),
         {false, -4, -1, -1}},
        {"IFD1 pointing back at IFD0", jpegWithTiff(fixtures::buildTiff(loopingIfd0)), {true, 0, 0, 0}},
        {"Exif IFD pointing at IFD0", jpegWithTiff(selfExif), {true, 0, -1, 0}},
        {"IFD1 past the end",
         [] {
             // The Exif directory is intact here; the unreachable next-directory offset alone is
             // enough to have the file rejected.
             Ifd ifd0;
             ifd0.children = {{0x8769, std::make_shared<Ifd>(Ifd{{date()}, {}, {}, {}})}};
             ifd0.rawNext = 0x7FFFFFF0;
             return jpegWithTiff(fixtures::buildTiff(ifd0));
         }(),
         {false, -4, -1, -1}},
        {"date offset past the end",
         exifWith({fixtures::rawEntry(0x9003, 2, 20, 0x7FFFFF00), goodNote()}),
         {true, 0, 0, -1}},
        {"date with a count of 2^32 - 1",
         exifWith({fixtures::rawEntry(0x9003, 2, 0xFFFFFFFF, 8), goodNote()}),
         {true, 0, 0, -1}},
        {"maker note of 10 bytes", exifWith({date(), fixtures::undefinedEntry(0x927C, shortNote)}), {true, 0, -1, 0}},
        {"maker note of 3 bytes in the field",
         exifWith({date(), fixtures::undefinedEntry(0x927C, {1, 2, 3})}),
         {true, 0, -1, 0}},
        {"maker note typed LONG", exifWith({date(), fixtures::rawEntry(0x927C, 4, 0x40000000, 8)}), {true, 0, -1, 0}},
        {"maker note count past the data",
         exifWith({date(), fixtures::rawEntry(0x927C, 7, 0xFFFFFF00u, 8)}),
         {true, 0, -1, 0}},
        {"maker note IFD past its end",
         exifWith({date(), fixtures::undefinedEntry(0x927C, noteIfdPastEnd)}),
         {true, 0, -1, 0}},
        {"shot counter with two values (the first answers)",
         exifWith({date(), noteWith({Entry{0x1438, 4, 2, {1, 2}, {}, {}}})}),
         {true, 0, 0, 0}},
        {"shot counter offset past the maker note",
         exifWith({date(), noteWith({fixtures::rawEntry(0x1438, 4, 1000, 0x100)})}),
         {true, 0, -1, 0}},
        {"APP1 of length 1",
         [] {
             // The segment goes right behind SOI. Its length of 1 is smaller than the two bytes of
             // the length field itself, so the walk cannot step over it.
             Bytes b = fixtures::buildJpeg({});
             const Bytes bad = {0xFF, 0xE1, 0x00, 0x01};
             b.insert(b.begin() + 2, bad.begin(), bad.end());
             return b;
         }(),
         {false, -4, -1, -1}},
        {"only SOI", Bytes{0xFF, 0xD8}, {false, -4, -1, -1}},
        {"empty", Bytes{}, {false, -3, -1, -1}},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.bytes);
        EXPECT_EQ(o.isExif, c.expected.isExif) << c.name;
        EXPECT_EQ(o.init, c.expected.init) << c.name;
        EXPECT_EQ(o.shotsResult, c.expected.shotsResult) << c.name;
        EXPECT_EQ(o.dateResult, c.expected.dateResult) << c.name;
    }
}

TEST(MalformedInput, EveryTruncationOfValidImagesIsHandled)
{
    // The thumbnail is a JPEG of its own, so some cuts fall inside a nested image.
    const fixtures::ExifSpec spec{.withThumbnail = true, .thumbnail = fixtures::buildJpeg({})};
    for (bool big : {false, true}) {
        fixtures::ExifSpec s = spec;
        s.bigEndian = big;
        const Bytes jpeg = fixtures::buildExifJpeg(s);
        for (std::size_t n = 0; n < jpeg.size(); ++n) {
            // The prefix is copied into its own vector. A read past n then leaves the allocation,
            // where AddressSanitizer notices it, instead of landing in the rest of the image.
            const Outcome o = run(Bytes(jpeg.begin(), jpeg.begin() + long(n)));
            // Cut before the first scan there is no baseline file; after it everything still reads.
            EXPECT_TRUE(o.init == -4 || o.init == -3 || o.init == 0) << n;
        }
    }
    const Bytes tiff = fixtures::buildExifTiff({});
    const Bytes heif = fixtures::buildHeif({.jpeg = fixtures::buildExifJpeg({}), .exifTiff = tiff});
    for (std::size_t n = 0; n < heif.size(); ++n) {
        Bytes cut(heif.begin(), heif.begin() + long(n));
        Pelagon::Heif::CHeifBoxInfo boxes;
        const int rc = boxes.Analyze(reinterpret_cast<char*>(cut.data()), cut.size());
        ASSERT_TRUE(rc == 0 || rc == -4 || rc == -5) << n;
        // A cut file may still describe its Exif item. The place reported must then lie inside the
        // bytes that are left, because it is passed on to OpenForHeifData unchanged.
        if (boxes.m_bHasExif) {
            EXPECT_LE(boxes.m_nExifOffset + boxes.m_nExifLength, cut.size());
            CExifMetaInfo info;
            info.OpenForHeifData(cut.data(), std::uint32_t(cut.size()), boxes.m_nExifOffset, boxes.m_nExifLength);
            // The two results are free to vary with the cut; the calls have to return without
            // touching memory outside it.
            info.IsExifForHeif();
            info.InitForHeif();
        }
    }
}

TEST(MalformedInput, ExifItemAndRawPlacesOutsideTheData)
{
    Bytes heif = fixtures::buildHeif({.jpeg = fixtures::buildExifJpeg({}), .exifTiff = fixtures::buildExifTiff({})});
    // The places are a 3-byte item, one starting at the end, one crossing the end, and three for
    // the arithmetic: 0xFFFFFFFFFFFFFFF0 + 0x20 wraps to 0x10, a length of 2^64 - 1 wraps the sum
    // as well, and 0x100000010 would become 0x10 if cut to 32 bits.
    const struct {
        std::uint64_t offset, length;
    } places[] = {{0, 3},
                  {heif.size(), 10},
                  {heif.size() - 5, 10},
                  {0xFFFFFFFFFFFFFFF0ull, 0x20},
                  {10, 0xFFFFFFFFFFFFFFFFull},
                  {0x100000010ull, 20}};
    for (const auto& p : places) {
        CExifMetaInfo info;
        // Opening accepts a bad place; the refusal comes from IsExifForHeif and InitForHeif.
        ASSERT_EQ(info.OpenForHeifData(heif.data(), std::uint32_t(heif.size()), p.offset, p.length), 0);
        EXPECT_FALSE(info.IsExifForHeif()) << p.offset;
        EXPECT_EQ(info.InitForHeif(), -4) << p.offset;
    }

    const Bytes jpeg = fixtures::buildExifJpeg({});
    Bytes raw = fixtures::buildRaw(jpeg);
    // Overwrites the eight bytes at 84, which hold the offset and the length of the embedded JPEG,
    // both big-endian. It edits a copy, so raw stays valid for the last check.
    auto withPlace = [&](std::uint32_t offset, std::uint32_t length) {
        Bytes r = raw;
        Bytes f;
        fixtures::putBE(f, offset, 4);
        fixtures::putBE(f, length, 4);
        std::memcpy(r.data() + 84, f.data(), 8);
        return r;
    };
    std::uint32_t offset = 0, length = 0;
    // In turn: a length one byte too large, a sum that wraps to 0x10 in 32 bits, a length of 0,
    // and a file cut at 90, inside the field that occupies 84 to 91.
    for (const Bytes& r : {withPlace(256, std::uint32_t(jpeg.size()) + 1), withPlace(0xFFFFFFF0u, 0x20),
                           withPlace(256, 0), Bytes(raw.begin(), raw.begin() + 90)})
        EXPECT_FALSE(imaging::findRawEmbeddedJpeg(r.data(), r.size(), offset, length));
    EXPECT_TRUE(imaging::findRawEmbeddedJpeg(raw.data(), raw.size(), offset, length));
    EXPECT_EQ(offset, 256u);
    EXPECT_EQ(length, jpeg.size());
}
