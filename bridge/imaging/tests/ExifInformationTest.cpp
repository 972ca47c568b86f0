/*
 * Builds small TIFF and JPEG images in memory and checks how they are classified and how single
 * tags are read from them. Opening decides the kinds of the main image and the thumbnail, and its
 * result also decides whether the getters can answer afterwards. The getters are then tried with
 * short buffers, absent tags, and tags of the wrong type or count. Both parts use the same holder,
 * which keeps the image bytes, the stream and the reader together.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ImageFixtures.h"
#include "imaging/Exif_Information.h"
#include "imaging/ImagingResult.h"

using namespace imaging;
using fixtures::Bytes;
using fixtures::Ifd;

namespace {

// Members are initialised in the order declared, so size is taken from bytes after the move, and
// info is built on a stream that is opened only in the constructor body. Destruction runs the
// other way, so the reader goes before its stream and the stream before the bytes.
struct Info {
    Bytes bytes;
    std::uint32_t size;
    FileStream stream;
    Exif_Information info{stream};
    explicit Info(Bytes b) : bytes(std::move(b)), size(std::uint32_t(bytes.size()))
    {
        stream.open(bytes.data(), &size, false);
    }
};

// An Exif TIFF whose IFD0 carries the given image entries and whose IFD1 (when given) the thumbnail entries.
Bytes exifTiff(std::vector<fixtures::Entry> image, std::optional<std::vector<fixtures::Entry>> thumbnail = {})
{
    Ifd ifd0;
    ifd0.entries = {fixtures::longEntry(0x100, 40), fixtures::longEntry(0x101, 30),
                    fixtures::asciiEntry(0x10F, "KORVALUX")};
    ifd0.entries.insert(ifd0.entries.end(), image.begin(), image.end());
    auto exif = std::make_shared<Ifd>();
    // The value 0xFFFFFFF6 is stored with type 10, a signed rational, and so stands for -10/1; the
    // getter test expects that sign to survive.
    exif->entries = {fixtures::undefinedEntry(0x9000, {'0', '2', '3', '0'}),
                     fixtures::asciiEntry(0x9003, "2024:05:17 10:20:30"),
                     fixtures::rationalEntry(0x9201, 0xFFFFFFF6, 1, 10), fixtures::shortEntry(0x9209, 16),
                     fixtures::rationalEntry(0x829D, 28, 10)};
    ifd0.children = {{0x8769, exif}};
    // Without a value there is no second directory at all, which differs from passing an empty
    // list.
    if (thumbnail) {
        ifd0.next = std::make_shared<Ifd>();
        ifd0.next->entries = *thumbnail;
    }
    return fixtures::buildTiff(ifd0);
}

}  // namespace

TEST(Exif_Information, ClassifiesImageAndThumbnail)
{
    Bytes jpeg21 = fixtures::buildExifJpeg({});
    // The fixture's luma component samples 2x2: make it 2x1.
    for (std::size_t i = 0; i + 1 < jpeg21.size(); ++i)
        if (jpeg21[i] == 0xFF && jpeg21[i + 1] == 0xC0) {
            // From the marker at i, skip 2 marker bytes, 2 length bytes, 6 bytes of precision,
            // height, width and component count, and 1 component id. That lands on the first
            // component's sampling byte, where 0x21 means 2 horizontal by 1 vertical.
            jpeg21[i + 2 + 2 + 6 + 1] = 0x21;
            break;
        }
    // The parameter sets the photometric value, so the name fits only for 2; the cases also pass 6
    // for YCbCr and 1 for grey.
    const auto rgb = [](std::uint16_t v) { return fixtures::shortEntry(0x106, v); };
    // The numbers after the result code are image kind, horizontal and vertical subsampling, and
    // thumbnail kind. They are compared only when the image stays open, so in rows that fail
    // outright only the result code counts. An overlong JPEG thumbnail still reports kind 4, while
    // a second directory with no photometric or JPEG tags gives kind 0 without an error.
    const struct {
        const char* name;
        Bytes bytes;
        short rc, kind, h, v, thumbnail;
    } cases[] = {
        {"Exif JPEG 2x1", jpeg21, kOK, 1, 2, 1, 0},
        {"chunky RGB, no planar tag", exifTiff({rgb(2)}), kOK, 2, 0, 0, 0},
        {"planar RGB with an RGB thumbnail", exifTiff({rgb(2), fixtures::shortEntry(0x11C, 2)}, {{rgb(2)}}), kOK, 3, 0,
         0, 1},
        {"YCbCr 2x2 with a planar RGB thumbnail",
         exifTiff({rgb(6), fixtures::Entry{0x212, 3, 2, {2, 2}}}, {{rgb(2), fixtures::shortEntry(0x11C, 2)}}), kOK, 4,
         2, 2, 2},
        {"YCbCr thumbnail", exifTiff({rgb(2)}, {{rgb(6)}}), kOK, 2, 0, 0, 3},
        {"JPEG thumbnail", exifTiff({rgb(2)}, {{fixtures::longEntry(0x201, 8), fixtures::longEntry(0x202, 100)}}), kOK,
         2, 0, 0, 4},
        {"thumbnail of 70,000 bytes",
         exifTiff({rgb(2)}, {{fixtures::longEntry(0x201, 8), fixtures::longEntry(0x202, 70000)}}), kThumbnailTooLong, 2,
         0, 0, 4},
        {"thumbnail without a kind", exifTiff({rgb(2)}, {{fixtures::longEntry(0x100, 8)}}), kOK, 2, 0, 0, 0},
        {"grey thumbnail", exifTiff({rgb(2)}, {{rgb(1)}}), kTiffParameter, 2, 0, 0, 0},
        {"YCbCr without subsampling", exifTiff({rgb(6)}), kTiffParameter, 4, 0, 0, 0},
        {"planar 3", exifTiff({rgb(2), fixtures::shortEntry(0x11C, 3)}), kTiffParameter, 0, 0, 0, 0},
        {"no photometric", exifTiff({}), kTiffParameter, 0, 0, 0, 0},
        {"grey image", exifTiff({rgb(1)}), kTiffParameter, 0, 0, 0, 0},
        {"JPEG without Exif", fixtures::buildJpeg({}), kJpegWithoutExif, 0, 0, 0, 0},
        {"TIFF without Exif", fixtures::buildTiff(Ifd{{fixtures::shortEntry(0x106, 2)}}), kTiffWithoutExif, 0, 0, 0, 0},
        {"neither", Bytes(64, 0x55), kUnsupported, 0, 0, 0, 0},
    };
    for (const auto& t : cases) {
        Info i(t.bytes);
        EXPECT_EQ(i.info.open(), t.rc) << t.name;
        // A thumbnail that cannot be classified leaves the image open; any other failure closes everything.
        const bool thumbnailFailure = t.rc == kThumbnailTooLong || std::string(t.name) == "grey thumbnail";
        if (t.rc == kOK || thumbnailFailure) {
            EXPECT_EQ(i.info.imageKind(), t.kind) << t.name;
            EXPECT_EQ(i.info.horizontalSubsampling(), t.h) << t.name;
            EXPECT_EQ(i.info.verticalSubsampling(), t.v) << t.name;
            EXPECT_EQ(i.info.thumbnailKind(), t.thumbnail) << t.name;
        }
        // A getter serves as the probe here: kNoExif means that the failed open left no directory
        // to query.
        if (t.rc != kOK && !thumbnailFailure) {
            int count = 7;
            EXPECT_EQ(i.info.getImageMakeCount(count), kNoExif) << t.name;  // nothing left open
        }
    }
    Info jpeg(jpeg21);
    ASSERT_EQ(jpeg.info.open(), kOK);
    EXPECT_EQ(jpeg.info.imageWidth(), 64);
    EXPECT_EQ(jpeg.info.imageHeight(), 48);
}

TEST(Exif_Information, GettersCheckSizeTypeAndCount)
{
    Info i(exifTiff({fixtures::shortEntry(0x106, 2), fixtures::shortEntry(0x112, 6)}));
    ASSERT_EQ(i.info.open(), kOK);
    short orientation = 0;
    EXPECT_EQ(i.info.imageOrientation(orientation), kOK);
    EXPECT_EQ(orientation, 6);

    int count = 0;
    EXPECT_EQ(i.info.getImageMakeCount(count), kOK);
    // The count includes the terminator: eight letters and a zero byte make 9, which is why a
    // buffer of 8 is refused just below.
    EXPECT_EQ(count, 9);
    std::uint8_t text[20] = {};
    EXPECT_EQ(i.info.imageMake(text, 8), kBadArgument);
    EXPECT_EQ(i.info.imageMake(text, 9), kOK);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "KORVALUX");
    EXPECT_EQ(i.info.getImageModelCount(count), kTagAbsent);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(i.info.imageModel(text, 20), kTagAbsent);

    EXPECT_EQ(i.info.imageDateTimeOriginal(text, 19), kBadArgument);  // before looking at the tag
    // This tag is absent from the image, yet 19 gives kBadArgument and 20 gives kTagAbsent, which
    // shows that the size is checked first. The text needs 19 characters and a terminator.
    EXPECT_EQ(i.info.imageDateTimeDigitized(text, 19), kBadArgument);
    EXPECT_EQ(i.info.imageDateTimeDigitized(text, 20), kTagAbsent);
    ASSERT_EQ(i.info.imageDateTimeOriginal(text, 20), kOK);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "2024:05:17 10:20:30");
    std::uint8_t version[4];
    EXPECT_EQ(i.info.imageExifVersion(version, 3), kBadArgument);
    ASSERT_EQ(i.info.imageExifVersion(version, 4), kOK);
    EXPECT_EQ(std::memcmp(version, "0230", 4), 0);

    int r[2] = {5, 5};
    ASSERT_EQ(i.info.imageShutterSpeedValue(r), kOK);
    EXPECT_EQ(r[0], -10);
    EXPECT_EQ(r[1], 1);
    ASSERT_EQ(i.info.imageFNumber(r), kOK);
    EXPECT_EQ(r[0], 28);
    // An absent tag clears both outputs, so the f-number read just before cannot be mistaken for
    // this value.
    EXPECT_EQ(i.info.imageBrightnessValue(r), kTagAbsent);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 0);
    short flash = 0;
    EXPECT_EQ(i.info.imageFlash(flash), kOK);
    EXPECT_EQ(flash, 16);

    // The same tags with other types and counts.
    Ifd ifd0;
    // Orientation is now a LONG and the f-number a signed rational, so both fail on type. The make
    // has no characters, flash has two values and the date takes 11 bytes instead of 20, so those
    // fail on count. The photometric tag stays valid, which lets open succeed and leaves the
    // errors to the getters.
    ifd0.entries = {fixtures::shortEntry(0x106, 2), fixtures::longEntry(0x112, 6),
                    fixtures::Entry{0x10F, 2, 0, {}, {}, 0u}};
    auto exif = std::make_shared<Ifd>();
    exif->entries = {fixtures::rationalEntry(0x829D, 28, 10, 10), fixtures::Entry{0x9209, 3, 2, {1, 2}},
                     fixtures::asciiEntry(0x9003, "2024:05:17")};
    ifd0.children = {{0x8769, exif}};
    Info odd(fixtures::buildTiff(ifd0));
    ASSERT_EQ(odd.info.open(), kOK);
    EXPECT_EQ(odd.info.imageOrientation(orientation), kTagType);
    EXPECT_EQ(odd.info.imageMake(text, 20), kTagCount);  // a count of 0
    EXPECT_EQ(odd.info.imageFNumber(r), kTagType);
    EXPECT_EQ(odd.info.imageFlash(flash), kTagCount);
    EXPECT_EQ(odd.info.imageDateTimeOriginal(text, 20), kTagCount);
    odd.info.close();
    EXPECT_EQ(odd.info.imageFlash(flash), kNoExif);
}
