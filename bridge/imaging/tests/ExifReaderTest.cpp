/*
 * Opens Exif data embedded in a JPEG, in a HEIF item and in a bare TIFF, and checks the result
 * codes, tags, sizes and thumbnails the readers report. The files are built in memory by the
 * fixtures, so a test chooses the values it later expects. A stream is opened on the bytes first,
 * then a reader on the stream is opened, and only then are directories and sizes asked for. Comp
 * bundles these steps for the JPEG and HEIF cases, while the TIFF cases set up their stream by
 * hand.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ImageFixtures.h"
#include "imaging/ExifEntries.h"
#include "imaging/Exif_CompReader.h"
#include "imaging/Exif_UncompReader.h"
#include "imaging/ImagingResult.h"

using namespace imaging;
using fixtures::Bytes;

namespace {

// The order of the members matters, since they are initialised as declared: bytes takes the data
// before size measures it, and stream exists before reader refers to it.
struct Comp {
    Bytes bytes;
    std::uint32_t size;
    FileStream stream;
    Exif_CompReader reader{stream};
    explicit Comp(Bytes b) : bytes(std::move(b)), size(std::uint32_t(bytes.size()))
    {
        stream.open(bytes.data(), &size, false);
    }
};

Bytes exifJpeg(fixtures::ExifSpec spec = {}, std::uint16_t w = 64, std::uint16_t h = 48)
{
    return fixtures::buildExifJpeg(spec, w, h);
}

}  // namespace

TEST(Exif_CompReader, OpensTheExifSegmentInEitherByteOrder)
{
    // The two orders need the same answers. An orientation of 6 read in the wrong order would come
    // out as 0x0600, which is 1536.
    for (bool big : {false, true}) {
        Comp c(exifJpeg({.bigEndian = big, .orientation = 6}));
        ASSERT_EQ(c.reader.open(), kOK) << big;
        ASSERT_NE(c.reader.exifIFD(), nullptr);
        EXPECT_EQ(c.reader.imageOrientation(), 6);
        EXPECT_EQ(c.reader.GetPixelXDimension(), 64u);
        // 19 characters and the closing NUL.
        char date[20] = {};
        EXPECT_EQ(c.reader.exifIFD()->valueAt(ExifTag::DateTimeOriginal, date), kOK);
        EXPECT_STREQ(date, "2024:05:17 10:20:30");
    }
}

TEST(Exif_CompReader, SegmentWalk)
{
    const Bytes tiff = fixtures::buildExifTiff({});
    // An APP1 payload that does not start with the Exif identifier, so the walk has to go past it.
    const Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 'd', 'o', 'b', 'e', 0};
    Bytes fillBefore = fixtures::buildJpeg({.app1 = {fixtures::app1Exif(tiff)}, .fillBytesBeforeFrame = true});
    Bytes brokenFirstExif = fixtures::app1Exif(tiff);
    // The payload starts with the six bytes "Exif", 0, 0, so index 6 is the first byte of the TIFF
    // byte order mark.
    brokenFirstExif[6] = 'X';  // not "II"/"MM": passed over
    const struct {
        const char* name;
        Bytes bytes;
        short expected;
    } cases[] = {
        {"XMP then Exif", fixtures::buildJpeg({.app1 = {xmp, fixtures::app1Exif(tiff)}}), kOK},
        {"broken Exif then Exif", fixtures::buildJpeg({.app1 = {brokenFirstExif, fixtures::app1Exif(tiff)}}), kOK},
        {"fill bytes before a marker", fillBefore, kOK},
        {"no Exif segment", fixtures::buildJpeg({.app1 = {xmp}}), kNoExif},
        {"513 APP2 segments",
         fixtures::buildJpeg({.app1 = {fixtures::app1Exif(tiff)}, .app2 = std::vector<Bytes>(513, Bytes{1})}),
         kBadArgument},
    };
    for (const auto& c : cases) {
        Comp r(c.bytes);
        EXPECT_EQ(r.reader.open(), c.expected) << c.name;
        // The window exists only after a successful open. In the 513 segment case it stays unset
        // although the file holds a good Exif segment.
        EXPECT_EQ(r.reader.hasExifWindow(), c.expected == kOK) << c.name;
    }
}

TEST(Exif_CompReader, App2SegmentsAreRecordedAndCopied)
{
    Comp c(fixtures::buildJpeg({.app1 = {fixtures::app1Exif(fixtures::buildExifTiff({}))},
                                .app2 = {Bytes{'I', 'C', 'C', 0}, Bytes{1, 2, 3}}}));
    ASSERT_EQ(c.reader.open(), kOK);
    ASSERT_EQ(c.reader.app2Count(), 2);
    std::uint8_t buffer[4] = {};
    // readAPP2 has to put the stream back where it found it, so the position is noted before the
    // call and compared after it.
    const std::uint32_t at = c.stream.position();
    ASSERT_EQ(c.reader.readAPP2(1, buffer, 4), kOK);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(c.stream.position(), at);
    // Segment 0 has 4 bytes, so a buffer of 3 is refused. In the next line index 2 is one past the
    // last of the two segments.
    EXPECT_EQ(c.reader.readAPP2(0, buffer, 3), kBadArgument);
    EXPECT_EQ(c.reader.readAPP2(2, buffer, 4), kBadArgument);
}

TEST(Exif_CompReader, ImageSizeTakesThePixelDimensionsOnlyWithinTheFrame)
{
    // In mode 0 the pixel dimensions count only if both fit into the frame. In the last row 1600
    // fits into 1920 but 2000 does not fit into 1440, so width and height both fall back to the
    // frame. Mode 1 takes the frame even where the pixel dimensions would fit.
    const struct {
        std::uint32_t pixelX, pixelY;
        std::uint16_t frameW, frameH;
        short mode, width, height;
    } cases[] = {
        {1600, 1200, 1920, 1440, 0, 1600, 1200},
        {4000, 3000, 1920, 1440, 0, 1920, 1440},
        {1600, 1200, 1920, 1440, 1, 1920, 1440},
        {1600, 2000, 1920, 1440, 0, 1920, 1440},
    };
    for (const auto& c : cases) {
        Comp r(exifJpeg({.pixelX = c.pixelX, .pixelY = c.pixelY}, c.frameW, c.frameH));
        ASSERT_EQ(r.reader.open(), kOK);
        r.reader.SetImageSizeMode(c.mode);
        EXPECT_EQ(r.reader.imageWidth(), c.width) << c.pixelX;
        EXPECT_EQ(r.reader.imageHeight(), c.height) << c.pixelX;
    }
    // Without PixelXDimension the frame width stands.
    fixtures::Ifd exif;
    exif.entries = {fixtures::asciiEntry(0x9003, "2024:05:17 10:20:30")};
    fixtures::Ifd ifd0;
    ifd0.children = {{0x8769, std::make_shared<fixtures::Ifd>(exif)}};
    Comp bare(
        fixtures::buildJpeg({.width = 320, .height = 200, .app1 = {fixtures::app1Exif(fixtures::buildTiff(ifd0))}}));
    ASSERT_EQ(bare.reader.open(), kOK);
    EXPECT_EQ(bare.reader.imageWidth(), 320);
    // An absent tag is reported as all bits set, not as 0.
    EXPECT_EQ(bare.reader.GetPixelXDimension(), 0xFFFFFFFFu);
}

TEST(Exif_CompReader, OpenForHeifNeedsTheHeaderOffsetSix)
{
    const Bytes tiff = fixtures::buildExifTiff({});
    for (std::uint8_t head : {6, 8}) {
        // The item starts with a four-byte big-endian offset to the TIFF header, counted from the
        // end of that field. 6 steps exactly over "Exif", 0, 0; an offset of 8 is refused.
        Bytes item = {0, 0, 0, head};
        const Bytes payload = fixtures::app1Exif(tiff);
        item.insert(item.end(), payload.begin(), payload.end());
        // The item is put at byte 100 so that a reader that ignored the given position would fail.
        Bytes file(100, 0);
        file.insert(file.end(), item.begin(), item.end());
        Comp c(file);
        EXPECT_EQ(c.reader.openForHeif(100, item.size()), head == 6 ? kOK : kNoExif) << int(head);
        Comp outside(file);
        // One byte more than the item has would run past the end of the file.
        EXPECT_EQ(outside.reader.openForHeif(100, item.size() + 1), kNoExif);
        Comp tiny(file);
        // Three bytes cannot even hold the offset field.
        EXPECT_EQ(tiny.reader.openForHeif(100, 3), kNoExif);
    }
}

TEST(Exif_Reader, CompressedThumbnail)
{
    const Bytes thumb = fixtures::buildJpeg({.width = 160, .height = 120});
    Comp c(exifJpeg({.withThumbnail = true, .thumbnail = thumb}));
    ASSERT_EQ(c.reader.open(), kOK);
    ASSERT_NE(c.reader.ifd1(), nullptr);
    Bytes copy(thumb.size());
    ASSERT_EQ(c.reader.getCompThumbnail(copy.data(), std::uint32_t(copy.size())), kOK);
    EXPECT_EQ(copy, thumb);
    // The buffer has to hold the whole thumbnail: the exact size is enough, one byte less is
    // refused.
    EXPECT_EQ(c.reader.getCompThumbnail(copy.data(), std::uint32_t(copy.size() - 1)), kBadArgument);
    EXPECT_EQ(c.reader.thumbnailWidth(), 160);
    EXPECT_EQ(c.reader.thumbnailHeight(), 120);
    EXPECT_EQ(c.reader.thumbnailOrientation(), 1);

    // Builds a JPEG whose IFD1 holds exactly the given entries, so a case can leave out or mistype
    // one thumbnail tag. IFD0 carries a small Exif IFD so that open succeeds and the failure comes
    // from the thumbnail call.
    auto withIfd1 = [](std::vector<fixtures::Entry> entries) {
        fixtures::Ifd ifd0;
        auto exif = std::make_shared<fixtures::Ifd>();
        exif->entries = {fixtures::longEntry(0xA002, 1)};
        ifd0.children = {{0x8769, exif}};
        ifd0.next = std::make_shared<fixtures::Ifd>();
        ifd0.next->entries = std::move(entries);
        return fixtures::buildJpeg({.app1 = {fixtures::app1Exif(fixtures::buildTiff(ifd0))}});
    };
    const struct {
        const char* name;
        Bytes bytes;
        short expected;
    } cases[] = {
        {"70,000 bytes", withIfd1({fixtures::longEntry(0x201, 8), fixtures::longEntry(0x202, 70000)}),
         kThumbnailTooLong},
        {"offset past the data", withIfd1({fixtures::longEntry(0x201, 0x7FFFFF00), fixtures::longEntry(0x202, 100)}),
         kTiffParameter},
        {"length as SHORT", withIfd1({fixtures::longEntry(0x201, 8), fixtures::shortEntry(0x202, 100)}),
         kTiffParameter},
        {"no length", withIfd1({fixtures::longEntry(0x201, 8)}), kTagAbsent},
    };
    for (const auto& t : cases) {
        Comp r(t.bytes);
        ASSERT_EQ(r.reader.open(), kOK) << t.name;
        // 200 bytes are enough for the cases with a length of 100, so their errors are not about
        // the buffer. The 70,000 byte case is far larger, yet answers kThumbnailTooLong and not
        // kBadArgument: the length limit is checked first.
        std::uint8_t buffer[200];
        EXPECT_EQ(r.reader.getCompThumbnail(buffer, sizeof buffer), t.expected) << t.name;
        EXPECT_EQ(r.reader.thumbnailWidth(), 0) << t.name;
    }
}

TEST(Exif_UncompReader, ReadsExifTiffAndPlainTiff)
{
    fixtures::Ifd ifd0;
    // The width is a LONG and the height a SHORT, so both integer types are covered. Tag 0x106
    // with value 2 marks the image as RGB.
    ifd0.entries = {fixtures::longEntry(0x100, 3000), fixtures::shortEntry(0x101, 2000),
                    fixtures::shortEntry(0x106, 2)};
    Bytes plain = fixtures::buildTiff(ifd0);
    std::uint32_t size = std::uint32_t(plain.size());
    FileStream stream;
    stream.open(plain.data(), &size, false);
    Exif_UncompReader exif(stream);
    EXPECT_EQ(exif.open(), kNoExif);  // no Exif IFD
    // openTiff accepts the same bytes that open refused, because it does not ask for an Exif IFD.
    Exif_UncompReader tiff(stream);
    ASSERT_EQ(tiff.openTiff(), kOK);
    EXPECT_TRUE(tiff.hasRGB());
    EXPECT_FALSE(tiff.hasYCC());
    EXPECT_EQ(tiff.imageWidth(), 3000);
    EXPECT_EQ(tiff.imageHeight(), 2000);
    EXPECT_EQ(tiff.exifIFD(), nullptr);

    Bytes full = fixtures::buildExifTiff({.bigEndian = true});
    std::uint32_t fullSize = std::uint32_t(full.size());
    FileStream fullStream;
    fullStream.open(full.data(), &fullSize, false);
    Exif_UncompReader reader(fullStream);
    ASSERT_EQ(reader.open(), kOK);
    EXPECT_NE(reader.exifIFD(), nullptr);
}

// A reader opened again on new data reads the new data: nothing of the previous file is kept (or leaked).
TEST(Exif_Readers, ReopenReadsTheNewDataAndCloseLetsTheStorageGo)
{
    Bytes first = exifJpeg({.orientation = 6});
    // Orientation and byte order both differ from the first file, so a value left over from it
    // would show.
    Bytes second = exifJpeg({.bigEndian = true, .orientation = 3});
    Comp c(first);
    ASSERT_EQ(c.reader.open(), kOK);
    // SOI takes 2 bytes, the APP1 marker 2, its length 2 and the Exif identifier 6, which makes
    // 12.
    EXPECT_EQ(c.reader.tiffHeaderPosition(), 12u);  // APP1 straight after SOI
    EXPECT_EQ(c.reader.byteOrder(), TIFF_ByteOrderII);
    std::uint32_t size = std::uint32_t(second.size());
    // The reader keeps its reference to the stream, so new data goes into the same stream before
    // the reader is opened again.
    c.stream.open(second.data(), &size, false);
    ASSERT_EQ(c.reader.open(), kOK);
    EXPECT_EQ(c.reader.imageOrientation(), 3);
    EXPECT_EQ(c.reader.byteOrder(), TIFF_ByteOrderMM);

    // The HEIF form too: an item of header offset 6 at byte 100.
    Bytes heif(100, 0);
    const Bytes head = {0, 0, 0, 6};
    heif.insert(heif.end(), head.begin(), head.end());
    const Bytes payload = fixtures::app1Exif(fixtures::buildExifTiff({.orientation = 8}));
    heif.insert(heif.end(), payload.begin(), payload.end());
    size = std::uint32_t(heif.size());
    c.stream.open(heif.data(), &size, false);
    ASSERT_EQ(c.reader.openForHeif(100, 4 + payload.size()), kOK);
    EXPECT_EQ(c.reader.imageOrientation(), 8);
    // The item position 100, plus 4 for the offset field and 6 for the Exif identifier.
    EXPECT_EQ(c.reader.tiffHeaderPosition(), 110u);
    ASSERT_EQ(c.reader.openForHeif(100, 4 + payload.size()), kOK);
    EXPECT_EQ(c.reader.imageOrientation(), 8);

    Bytes tiff = fixtures::buildExifTiff({.orientation = 5});
    std::uint32_t tiffSize = std::uint32_t(tiff.size());
    FileStream stream;
    stream.open(tiff.data(), &tiffSize, false);
    Exif_UncompReader reader(stream);
    ASSERT_EQ(reader.open(), kOK);
    EXPECT_EQ(reader.byteOrder(), TIFF_ByteOrderII);
    reader.close();
    // 0 is neither of the two byte orders and stands for a closed reader. The stream stays open,
    // so the reader can be opened on it again straight away.
    EXPECT_EQ(reader.byteOrder(), 0);
    ASSERT_EQ(reader.open(), kOK);
    EXPECT_EQ(reader.imageOrientation(), 5);
    ASSERT_EQ(reader.open(), kOK);  // open on an open reader starts over
    EXPECT_EQ(&reader.stream(), static_cast<IO_Stream*>(&stream));
}
