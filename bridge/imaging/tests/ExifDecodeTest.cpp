// The Exif JPEG reader's image decoding (Exif colour parameters, Exif image size) and its thumbnail decoding,
// on files whose pixels come from cjpeg.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "ImageFixtures.h"
#include "imaging/Exif_CompReader.h"
#include "imaging/Exif_UncompReader.h"
#include "imaging/Image_Layouts.h"
#include "imaging/ImagingResult.h"
#include "oracle/JpegOracle.h"
#include "oracle/OpenedJpeg.h"

using namespace imaging;
using fixtures::Bytes;
using fixtures::Entry;
using fixtures::Ifd;

namespace {

// Describes the Exif block put in front of a cjpeg file. The defaults give parameters the reader
// accepts, so each test changes just the field it is about.
struct ExifLayout {
    std::uint16_t positioning = 1;
    bool withPositioning = true;
    // One code per component, with 1, 2 and 3 for Y, Cb and Cr and 0 for none. An empty vector
    // leaves the tag out altogether.
    Bytes components = {1, 2, 3, 0};
    std::uint32_t pixelX = 0, pixelY = 0;
    Bytes thumbnail;                    // JPEG bytes for IFD1
    // Lets IFD1 claim a length other than that of the bytes really appended, for the tests of
    // unreadable thumbnails.
    std::uint32_t thumbnailLength = 0;  // as written in IFD1; 0: the thumbnail's size
    std::vector<Entry> extraIfd0;
};

// Builds IFD0 with its Exif directory and, if there is a thumbnail, an IFD1 with the JPEG bytes
// appended behind the block. The pixel size tags are written even when they are 0.
Bytes exifTiff(const ExifLayout& l)
{
    auto exif = std::make_shared<Ifd>();
    if (!l.components.empty())
        exif->entries.push_back(fixtures::undefinedEntry(0x9101, l.components));
    exif->entries.push_back(fixtures::longEntry(0xA002, l.pixelX));
    exif->entries.push_back(fixtures::longEntry(0xA003, l.pixelY));
    Ifd ifd0;
    ifd0.entries = {fixtures::rationalEntry(0x011A, 72, 1), fixtures::rationalEntry(0x011B, 72, 1),
                    fixtures::shortEntry(0x0128, 2)};
    if (l.withPositioning)
        ifd0.entries.push_back(fixtures::shortEntry(0x0213, l.positioning));
    ifd0.entries.insert(ifd0.entries.end(), l.extraIfd0.begin(), l.extraIfd0.end());
    ifd0.children = {{0x8769, exif}};
    if (l.thumbnail.empty())
        return fixtures::buildTiff(ifd0);
    auto ifd1 = std::make_shared<Ifd>();
    const std::uint32_t length = l.thumbnailLength ? l.thumbnailLength : std::uint32_t(l.thumbnail.size());
    ifd1->entries = {fixtures::shortEntry(0x0103, 6), fixtures::longEntry(0x0201, 0),
                     fixtures::longEntry(0x0202, length)};
    // IFD1 is linked before the block is measured on the next line, because its size has to
    // include IFD1. That size is the thumbnail's offset, and as one LONG replaces another there,
    // the final build has the same size.
    ifd0.next = ifd1;
    ifd1->entries[1] = fixtures::longEntry(0x0201, std::uint32_t(fixtures::buildTiff(ifd0).size()));
    Bytes tiff = fixtures::buildTiff(ifd0);
    tiff.insert(tiff.end(), l.thumbnail.begin(), l.thumbnail.end());
    return tiff;
}

// The cjpeg file with an APP1 Exif segment right after SOI.
Bytes withExif(const Bytes& jpeg, const ExifLayout& layout)
{
    const Bytes payload = fixtures::app1Exif(exifTiff(layout));
    // The segment length is big-endian and counts its own two bytes, so a payload of 1,000 bytes
    // is written as 1,002, or 03 EA. The payload may have at most 65,533 bytes, or the high bits
    // would be cut off.
    Bytes out = {0xFF, 0xD8, 0xFF, 0xE1, std::uint8_t((payload.size() + 2) >> 8), std::uint8_t(payload.size() + 2)};
    out.insert(out.end(), payload.begin(), payload.end());
    // Skips the two SOI bytes of the cjpeg file, since the new file already starts with its own.
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Keeps the bytes, stream and reader together for a test. The reader is constructed on the stream,
// so stream must stay declared before it. The result of open is stored, not asserted, because a
// constructor cannot hold a fatal gtest assertion.
struct OpenedExif {
    Bytes bytes;
    std::uint32_t size;
    FileStream stream;
    Exif_CompReader reader{stream};
    short openResult;
    explicit OpenedExif(Bytes b) : bytes(std::move(b)), size(std::uint32_t(bytes.size()))
    {
        stream.open(bytes.data(), &size, false);
        openResult = reader.open();
    }
};

// The reference for the other tests: decodes with the plain JPEG reader, which gets no Exif
// parameters. It uses EXPECT because ASSERT works only in functions returning void. The caller
// owns the image.
std::unique_ptr<Image_YCC> plainDecode(const Bytes& jpeg)
{
    OpenedJpeg o(jpeg);
    EXPECT_EQ(o.reader.analyze(), kOK);
    Image_YCC* image = nullptr;
    EXPECT_EQ(o.reader.readYCC(image), kOK);
    return std::unique_ptr<Image_YCC>(image);
}

class ExifDecode : public ::testing::Test {
protected:
    // The test pictures are encoded by the cjpeg program. A skip issued in SetUp keeps the test
    // body from running where it is missing.
    void SetUp() override
    {
        if (!oracle::haveCjpeg())
            GTEST_SKIP() << "cjpeg is not installed";
    }
};

}  // namespace

TEST_F(ExifDecode, ParametersAreChecked)
{
    const Bytes jpeg = oracle::cjpeg(oracle::testPicture(32, 32), "-sample 2x2");
    ExifLayout noPositioning;
    noPositioning.withPositioning = false;
    ExifLayout badPositioning;
    badPositioning.positioning = 3;
    ExifLayout noComponents;
    noComponents.components = {};
    ExifLayout twice;
    twice.components = {1, 1, 3, 0};
    ExifLayout fourth;
    fourth.components = {1, 2, 0, 3};
    ExifLayout zeroCoefficient;
    // The values are pairs of numerator and denominator: 299/1000, 587/0 and 114/1000, so the
    // middle coefficient would divide by zero.
    zeroCoefficient.extraIfd0 = {{.tag = 0x0211, .type = 5, .count = 3, .values = {299, 1000, 587, 0, 114, 1000}}};
    const struct {
        const char* name;
        ExifLayout layout;
        short expected;
    } cases[] = {
        {"no YCbCrPositioning", noPositioning, kTagAbsent},
        {"YCbCrPositioning 3", badPositioning, kTiffParameter},
        {"no ComponentsConfiguration", noComponents, kTagAbsent},
        {"a component twice", twice, kUnsupported},
        {"byte 3 not 0", fourth, kUnsupported},
        {"a zero denominator in the coefficients", zeroCoefficient, kTiffParameter},
    };
    // Each of these files still opens. The bad parameter shows up when it is needed, with the same
    // code from readParams and readRGB, and the image pointer stays null.
    for (const auto& c : cases) {
        OpenedExif o(withExif(jpeg, c.layout));
        ASSERT_EQ(o.openResult, kOK) << c.name;
        std::uint8_t assign[4];
        TIFF_Rational coefficients[3];
        std::uint16_t positioning = 0;
        EXPECT_EQ(o.reader.readParams(assign, coefficients, positioning), c.expected) << c.name;
        Image_RGB* rgb = nullptr;
        EXPECT_EQ(o.reader.readRGB(rgb), c.expected) << c.name;
        EXPECT_EQ(rgb, nullptr) << c.name;
    }
    OpenedExif good(withExif(jpeg, {}));
    std::uint8_t assign[4];
    TIFF_Rational coefficients[3];
    std::uint16_t positioning = 0;
    ASSERT_EQ(good.reader.readParams(assign, coefficients, positioning), kOK);
    // The codes 1, 2, 3 become the zero-based indices 0, 1, 2, and the unused fourth component
    // becomes 0xFF.
    EXPECT_EQ((std::vector<int>{assign[0], assign[1], assign[2], assign[3]}), (std::vector<int>{0, 1, 2, 0xFF}));
    EXPECT_EQ(positioning, 1);
    EXPECT_EQ(coefficients[1].numerator, 587u);  // the template's default
}

// The JPEG is coded at 40 x 32 but Exif states 37 x 27, so the reader has to crop. Odd sizes are
// chosen because 4:2:0 chroma covers pairs of rows and columns, which makes the YCbCr image round
// up while the RGB forms keep the exact size.
TEST_F(ExifDecode, ImageAtTheExifSize)
{
    const Bytes jpeg = oracle::cjpeg(oracle::testPicture(40, 32), "-sample 2x2");
    const auto whole = plainDecode(jpeg);
    ExifLayout layout;
    layout.pixelX = 37;
    layout.pixelY = 27;
    OpenedExif o(withExif(jpeg, layout));
    ASSERT_EQ(o.openResult, kOK);
    Image_YCC* decoded = nullptr;
    ASSERT_EQ(o.reader.readYCC(decoded), kOK);
    std::unique_ptr<Image_YCC> image(decoded);
    // 37 x 27 rounded up to even numbers is 38 x 28.
    ASSERT_EQ(image->width(), 38);
    ASSERT_EQ(image->height(), 28);
    EXPECT_EQ(image->positioning(), 1);
    // Rows are 38 bytes apart in the cropped image and 40 in the whole one. The first 37 samples
    // are the decoder's, and the 38th repeats its left neighbour instead of showing the coded
    // column beyond the Exif width.
    for (int y = 0; y < 27; ++y) {
        EXPECT_EQ(std::memcmp(image->y() + y * 38, whole->y() + y * 40, 37), 0) << y;
        EXPECT_EQ(image->y()[y * 38 + 37], image->y()[y * 38 + 36]) << y;
    }
    // The row added below is treated alike: row 27 repeats row 26.
    EXPECT_EQ(std::memcmp(image->y() + 27 * 38, image->y() + 26 * 38, 38), 0);
    // Chroma has half the size both ways, 19 x 14 out of rows of 20. Those 19 samples already
    // cover 38 columns, so no chroma sample has to be repeated.
    for (int y = 0; y < 14; ++y)
        EXPECT_EQ(std::memcmp(image->cb() + y * 19, whole->cb() + y * 20, 19), 0) << y;

    // The RGB forms at the Exif size equal the plain decoder's pixels there (centred, BT.601).
    OpenedJpeg plain(jpeg);
    ASSERT_EQ(plain.reader.analyze(), kOK);
    Image_RGB* full = nullptr;
    ASSERT_EQ(plain.reader.readRGB(full), kOK);
    std::unique_ptr<Image_RGB> reference(full);
    Image_RGB* rgb = nullptr;
    ASSERT_EQ(o.reader.readRGB(rgb), kOK);
    std::unique_ptr<Image_RGB> cropped(rgb);
    // RGB has no shared chroma samples, so nothing is rounded up here.
    ASSERT_EQ(cropped->width(), 37);
    ASSERT_EQ(cropped->height(), 27);
    for (int y = 0; y < 27; ++y)
        EXPECT_EQ(std::memcmp(cropped->row(y), reference->row(y), 37 * 3), 0) << y;
    Bytes dib(dibBytes(37, 27));
    // The buffer size is checked against the whole need, so even one byte too few is refused.
    EXPECT_EQ(o.reader.readImageDIB(dib.data(), std::uint32_t(dib.size() - 1)), kBadArgument);
    ASSERT_EQ(o.reader.readImageDIB(dib.data(), std::uint32_t(dib.size())), kOK);
    EXPECT_EQ(dib[40 + 2], reference->row(26)[0]);  // bottom row first, B G R

    // Bands carry the Exif parameters.
    Image_YCC* band = nullptr;
    ASSERT_EQ(o.reader.readYCCLines(band, 16), kOK);
    std::unique_ptr<Image_YCC> first(band);
    EXPECT_EQ(first->height(), 16);
    EXPECT_EQ(first->positioning(), 1);

    // A reader that is not open refuses.
    FileStream none;
    Exif_CompReader closed(none);
    EXPECT_EQ(closed.readYCC(decoded), kWrongState);
}

TEST_F(ExifDecode, CompressedThumbnails)
{
    // Size and picture both differ from the main image's, so decoding the wrong JPEG would show at
    // once.
    const Bytes thumbJpeg = oracle::cjpeg(oracle::testPicture(160, 120, 5), "-sample 2x2");
    const Bytes main = oracle::cjpeg(oracle::testPicture(32, 32), "-sample 2x2");
    ExifLayout layout;
    layout.thumbnail = thumbJpeg;
    OpenedExif o(withExif(main, layout));
    ASSERT_EQ(o.openResult, kOK);
    const auto expected = plainDecode(thumbJpeg);

    Image_YCC* ycc = nullptr;
    ASSERT_EQ(o.reader.readCompThumbnail(ycc), kOK);
    std::unique_ptr<Image_YCC> thumbnail(ycc);
    ASSERT_EQ(thumbnail->width(), 160);
    EXPECT_EQ(std::memcmp(thumbnail->y(), expected->y(), 160 * 120), 0);

    Image_RGB* rgb = nullptr;
    ASSERT_EQ(o.reader.readThumbnail(rgb), kOK);
    std::unique_ptr<Image_RGB> raster(rgb);
    std::unique_ptr<Image_RGB> reference(expected->asRGB());
    EXPECT_EQ(std::memcmp(raster->data(), reference->data(), 160 * 120 * 3), 0);

    // 4:2:0 asked as 4:2:2: the layout copy.
    ASSERT_EQ(o.reader.readThumbnail(ycc, 1), kOK);
    // The second argument of readThumbnail is the vertical chroma factor wanted: 1 gives 4:2:2,
    // and 3 is refused below. Reusing ycc loses nothing, as the earlier image already belongs to
    // thumbnail.
    std::unique_ptr<Image_YCC> wide(ycc);
    EXPECT_EQ(wide->v(), 1);
    EXPECT_EQ(wide->positioning(), 2);
    EXPECT_EQ(o.reader.readThumbnail(ycc, 3), kBadArgument);

    // A 160 x 120 DIB needs 57,640 bytes.
    Bytes dib(57640);
    // The need is a 40-byte header plus 120 rows of 160 x 3 = 480 bytes, which is already a
    // multiple of 4: 40 + 57,600 = 57,640.
    EXPECT_EQ(o.reader.readThumbnail(dib.data(), 57639u), kBadArgument);
    ASSERT_EQ(o.reader.readThumbnail(dib.data(), 57640u), kOK);
    // A DIB starts with the size of its header, 40, low byte first.
    EXPECT_EQ(dib[0], 40);

    Bytes pixels(120 * 640);
    // 640 bytes per row are four for each of the 160 pixels. The record made further down has 100
    // rows for a thumbnail of 120 and must be refused.
    auto record = pixMapRecord(pixels.data(), 640, 120, 160);
    ASSERT_EQ(o.reader.readThumbnail(record.data()), kOK);
    EXPECT_EQ(pixels[0], 0);
    record = pixMapRecord(pixels.data(), 640, 100, 160);
    EXPECT_EQ(o.reader.readThumbnail(record.data()), kBadArgument);

    // Thumbnail entries that cannot be read.
    ExifLayout tooLong = layout;
    // Just the length written in IFD1 changes in these two layouts. The JPEG bytes behind the
    // block stay whole, so the refusal comes from the stated length.
    tooLong.thumbnailLength = 70000;
    ExifLayout tiny = layout;
    tiny.thumbnailLength = 3;
    const struct {
        const char* name;
        ExifLayout layout;
        short expected;
    } cases[] = {{"longer than 65,535", tooLong, kThumbnailTooLong}, {"shorter than 4", tiny, kUnsupported}};
    for (const auto& c : cases) {
        OpenedExif bad(withExif(main, c.layout));
        ASSERT_EQ(bad.openResult, kOK) << c.name;
        EXPECT_EQ(bad.reader.readCompThumbnail(ycc), c.expected) << c.name;
        EXPECT_EQ(ycc, nullptr) << c.name;
    }
    // Without IFD1 there is nothing to read.
    OpenedExif plain(withExif(main, {}));
    EXPECT_EQ(plain.reader.readCompThumbnail(ycc), kWrongState);
    // The two calls treat a missing thumbnail differently: readCompThumbnail reports an error,
    // while this one succeeds and sets the pointer to null. rgb still held the earlier image's
    // address, so the null proves it was cleared. Callers must test the pointer as well as the
    // result.
    EXPECT_EQ(plain.reader.readThumbnail(rgb), kOK);
    EXPECT_EQ(rgb, nullptr);
}

TEST_F(ExifDecode, ExifTiffReadsItsJpegThumbnailAlike)
{
    // The thumbnail of an Exif TIFF file: its offset counts from the start of the stream.
    const Bytes thumbJpeg = oracle::cjpeg(oracle::testPicture(48, 32, 9), "-sample 2x1");
    // Both byte orders are run because the offset and length in IFD1 are stored in the TIFF's
    // order, while the JPEG bytes they lead to are the same.
    for (bool bigEndian : {false, true}) {
        fixtures::ExifSpec spec;
        spec.bigEndian = bigEndian;
        spec.withThumbnail = true;
        spec.thumbnail = thumbJpeg;
        Bytes tiff = fixtures::buildExifTiff(spec);
        std::uint32_t size = std::uint32_t(tiff.size());
        FileStream stream;
        stream.open(tiff.data(), &size, false);
        Exif_UncompReader reader(stream);
        ASSERT_EQ(reader.open(), kOK) << bigEndian;
        Image_YCC* ycc = nullptr;
        ASSERT_EQ(reader.readThumbnail(ycc, 2), kOK) << bigEndian;
        std::unique_ptr<Image_YCC> image(ycc);
        EXPECT_EQ(image->v(), 2);  // 4:2:2 asked as 4:2:0
        EXPECT_EQ(image->positioning(), 1);
        const auto expected = plainDecode(thumbJpeg);
        // Going from 4:2:2 to 4:2:0 changes the chroma rows alone, so luma must still equal the
        // plain decode byte for byte.
        EXPECT_EQ(std::memcmp(image->y(), expected->y(), 48 * 32), 0) << bigEndian;
    }
}
