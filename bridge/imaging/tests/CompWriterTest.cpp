#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "ExifOracle.h"
#include "ImageFixtures.h"
#include "LibjpegFiles.h"
#include "TiffOracle.h"
#include "imaging/CodecPaths.h"
#include "imaging/ExifEntries.h"
#include "imaging/Exif_CompReader.h"
#include "imaging/Exif_CompWriter.h"
#include "imaging/Exif_Information.h"
#include "imaging/Exif_UncompReader.h"
#include "imaging/Exif_UncompWriter.h"
#include "imaging/ImagingResult.h"

using namespace imaging;
using fixtures::Bytes;

namespace {

struct Sink {
    MemoStream stream;
    Sink() { stream.initialize(1 << 22); }
    Bytes bytes() { return Bytes(stream.block(), stream.block() + stream.size()); }
};

struct Opened {
    Bytes bytes;
    std::uint32_t size;
    FileStream stream;
    Exif_CompReader reader{stream};
    explicit Opened(Bytes b) : bytes(std::move(b)), size(std::uint32_t(bytes.size()))
    {
        stream.open(bytes.data(), &size, false);
    }
};

// A smooth picture, so that JPEG coding keeps it close.
std::unique_ptr<Image_RGB> smoothImage(int w, int h)
{
    auto image = std::make_unique<Image_RGB>();
    image->create(w, h, Image_RGB::kRGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image->row(y) + 3 * x;
            p[0] = std::uint8_t(x * 255 / w);
            p[1] = std::uint8_t(y * 255 / h);
            p[2] = std::uint8_t(128 + 60 * std::sin(x * 0.1));
        }
    return image;
}

double psnr(const std::vector<std::uint8_t>& a, const Image_RGB& b)
{
    double sum = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width() * 3; ++x) {
            const double d = double(a[std::size_t(y) * b.width() * 3 + x]) - b.row(y)[x];
            sum += d * d;
        }
    const double mse = sum / (double(b.width()) * b.height() * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::uint16_t be16(const Bytes& b, std::size_t at) { return std::uint16_t(b[at] << 8 | b[at + 1]); }

// Frame width in SOF0, and the restart interval (0 without DRI).
std::pair<int, int> frameOf(const Bytes& jpeg)
{
    const std::size_t sof = oracle::jpegSegment(jpeg, 0xC0), dri = oracle::jpegSegment(jpeg, 0xDD);
    return {sof < jpeg.size() ? be16(jpeg, sof + 7) : -1, dri < jpeg.size() ? be16(jpeg, dri + 4) : 0};
}

}  // namespace

TEST(Exif_CompWriter, WritesAJpegThatLibjpegAndExiv2Read)
{
    for (std::uint16_t order : {TIFF_ByteOrderII, TIFF_ByteOrderMM}) {
        Sink sink;
        Exif_CompWriter w(sink.stream, order);
        EXPECT_EQ(w.writeSubfiles(), kWrongState);
        ASSERT_EQ(w.open(), kOK);
        ASSERT_EQ(w.ifd0()->add(0x010F, 2, 9), kOK);
        ASSERT_EQ(w.ifd0()->atPut(0x010F, "KORVALUX"), kOK);
        const std::uint8_t version[4] = {2, 3, 0, 0};
        ASSERT_EQ(w.gpsIFD()->add(0, 1, 4), kOK);
        ASSERT_EQ(w.gpsIFD()->atPut(0, version), kOK);
        ASSERT_EQ(w.interoperabilityIFD()->add(1, 2, 4), kOK);
        ASSERT_EQ(w.interoperabilityIFD()->atPut(1, "R98"), kOK);
        Bytes icc(300, 'i');
        ASSERT_EQ(w.setAPP2(icc.data(), std::uint32_t(icc.size())), kOK);
        auto image = smoothImage(100, 60);
        auto thumbnail = smoothImage(40, 30);
        ASSERT_EQ(w.writeAll(image.get(), thumbnail.get()), kOK);
        ASSERT_EQ(w.close(), kOK);
        const Bytes file = sink.bytes();

        const auto pixels = oracle::libjpegDecode(file);
        ASSERT_EQ(pixels.size(), 100u * 60 * 3);
        EXPECT_GT(psnr(pixels, *image), 30.0);
        EXPECT_GE(oracle::expectExiv2ReadsEveryTag(file, "Exif JPEG"), 15);
        Opened in(file);
        ASSERT_EQ(in.reader.open(), kOK);
        EXPECT_EQ(in.reader.app2Count(), 1);
        EXPECT_EQ(in.reader.tiffHeaderPosition(), 12u);
        EXPECT_EQ(in.reader.GetPixelXDimension(), 100u);
        EXPECT_EQ(in.reader.GetPixelYDimension(), 60u);
        EXPECT_EQ(frameOf(file), std::make_pair(100, 0));
        Exif_Information info(in.stream);
        ASSERT_EQ(info.open(), kOK);
        EXPECT_EQ(info.imageKind(), Exif_Information::kImageJPEG);
        EXPECT_EQ(info.thumbnailKind(), Exif_Information::kThumbnailRGBChunky);
        std::uint8_t components[4];
        ASSERT_EQ(info.imageComponentsConfiguration(components, 4), kOK);
        EXPECT_EQ(std::memcmp(components, "\1\2\3\0", 4), 0);
    }
}

TEST(Exif_CompWriter, PaddingTypesScaleFactorsAndSegmentLimits)
{
    const struct {
        short padding, h;
        int width, frame, restart;
    } cases[] = {{2, 2, 100, 128, 4}, {2, 2, 120, 120, 4}, {1, 2, 100, 100, 0}, {2, 1, 100, 128, 8}, {0, 2, 96, 96, 0}};
    for (const auto& t : cases) {
        Sink sink;
        Exif_CompWriter w(sink.stream);
        ASSERT_EQ(w.open(), kOK);
        ASSERT_EQ(w.setYCCParams(t.h, 1, 2, nullptr), kOK);
        ASSERT_EQ(w.setPaddingType(t.padding), kOK);
        ASSERT_EQ(w.writeSubfiles(), kOK);
        ASSERT_EQ(w.writeRGB(smoothImage(t.width, 20).get()), kOK);
        ASSERT_EQ(w.close(), kOK);
        const Bytes file = sink.bytes();
        EXPECT_EQ(frameOf(file), std::make_pair(t.frame, t.restart)) << t.padding << " " << t.width;
        EXPECT_EQ(oracle::libjpegDecode(file).size(), std::size_t(t.frame) * 20 * 3) << t.padding << " " << t.width;
    }
    {
        Sink sink;
        Exif_CompWriter w(sink.stream);
        ASSERT_EQ(w.open(), kOK);
        ASSERT_EQ(w.setPaddingType(0), kOK);
        ASSERT_EQ(w.writeSubfiles(), kOK);
        EXPECT_EQ(w.writeRGB(smoothImage(100, 20).get()), kBadArgument);  // not whole MCUs
    }

    short scaled[64];
    Exif_Writer::scaleQuantizeTable(JPEG_JIFWriter::defaultQuantizeTableForLuma, 512, scaled);
    EXPECT_EQ(scaled[0], 8);  // 16 halved
    const short ones[64] = {1, 3, 255};
    Exif_Writer::scaleQuantizeTable(ones, 512, scaled);
    EXPECT_EQ(scaled[0], 1);  // (512 + 512) >> 10
    EXPECT_EQ(scaled[3], 1);  // 0 is held to 1
    Exif_Writer::scaleQuantizeTable(ones, 100000, scaled);
    EXPECT_EQ(scaled[1], 255);
    EXPECT_EQ(scaled[2], 255);
    {
        Sink sink;
        Exif_CompWriter w(sink.stream);
        ASSERT_EQ(w.open(), kOK);
        EXPECT_EQ(w.setImageScaleFactor(0), kBadArgument);
        EXPECT_EQ(w.imageScaleFactor(), 1024u);
        ASSERT_EQ(w.setImageScaleFactor(512), kOK);
        ASSERT_EQ(w.writeSubfiles(), kOK);
        ASSERT_EQ(w.writeRGB(smoothImage(16, 8).get()), kOK);
        ASSERT_EQ(w.close(), kOK);
        const Bytes file = sink.bytes();
        const std::size_t dqt = oracle::jpegSegment(file, 0xDB);
        ASSERT_LT(dqt, file.size());
        EXPECT_EQ(be16(file, dqt + 2), 197);
        EXPECT_EQ(file[dqt + 5], 8);  // the first luma entry, 16 at full scale
    }

    // The APP1 segment: a length of exactly 65,535 fits, one byte more does not.
    const auto app1Of = [](std::uint32_t comment, std::uint32_t& size) {
        Sink sink;
        Exif_CompWriter w(sink.stream);
        w.open();
        w.exifIFD()->add(0x9286, 7, comment);
        w.writeSubfiles();
        size = sink.stream.size();
        const short rc = w.writeRGB(smoothImage(16, 8).get());
        w.close();
        return rc;
    };
    std::uint32_t size = 0;
    app1Of(1000, size);
    std::uint32_t comment = 1000 + (65539 - size);
    app1Of(comment, size);
    comment += 65539 - size;
    EXPECT_EQ(app1Of(comment, size), kOK);
    ASSERT_EQ(size, 65539u);
    EXPECT_EQ(app1Of(comment + 2, size), kNoExif);

    Sink sink;
    Exif_CompWriter w(sink.stream);
    std::uint8_t data[1] = {7};
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(w.setAPP2(data, 1), kOK);
    EXPECT_EQ(w.setAPP2(data, 1), kBadArgument);
    EXPECT_EQ(w.setAPP2(data, 0), kBadArgument);
}

TEST(Exif_CompWriter, YCbCrImagesAndCoefficients)
{
    auto source = smoothImage(64, 32);
    std::unique_ptr<Image_YCC> ycc(source->asYCC(2, 1));
    ASSERT_TRUE(ycc);
    {
        Sink sink;
        Exif_CompWriter w(sink.stream, TIFF_ByteOrderMM);
        ASSERT_EQ(w.open(), kOK);
        ASSERT_EQ(w.writeAll(ycc.get(), nullptr), kOK);
        ASSERT_EQ(w.close(), kOK);
        const auto pixels = oracle::libjpegDecode(sink.bytes());
        ASSERT_FALSE(pixels.empty());
        EXPECT_GT(psnr(pixels, *source), 30.0);
    }
    {
        // An image of another layout than the writer's would not match SOF0.
        std::unique_ptr<Image_YCC> square(source->asYCC(2, 2));
        Sink sink;
        Exif_CompWriter w(sink.stream);
        ASSERT_EQ(w.open(), kOK);
        ASSERT_EQ(w.writeSubfiles(), kOK);
        EXPECT_EQ(w.writeYCC(square.get()), kBadArgument);
    }
    {
        // A 4:2:0 image of 50 x 30, coded through strips.
        std::unique_ptr<Image_YCC> odd(smoothImage(50, 30)->asYCC(2, 2));
        Sink sink;
        Exif_CompWriter w(sink.stream);
        ASSERT_EQ(w.open(), kOK);
        ASSERT_EQ(w.writeSubfiles(odd.get()), kOK);
        ASSERT_EQ(w.writeYCC(odd.get()), kOK);
        ASSERT_EQ(w.close(), kOK);
        EXPECT_EQ(oracle::libjpegDecode(sink.bytes()).size(), std::size_t(odd->width()) * odd->height() * 3);
    }
    {
        // Coefficients hold whole MCUs: a 4:2:0 image 24 rows high is refused before anything is written.
        std::unique_ptr<Image_YCC> partial(smoothImage(64, 24)->asYCC(2, 2));
        std::unique_ptr<short[]> coefficients(JPEG_Encoder::forwardDCT(ycc.get()));
        Sink sink;
        Exif_CompWriter w(sink.stream);
        ASSERT_EQ(w.open(), kOK);
        ASSERT_EQ(w.writeSubfiles(partial.get()), kOK);
        const std::uint32_t written = sink.stream.size();
        EXPECT_EQ(w.writeYCCWithDCT(partial.get(), coefficients.get(), nullptr), kBadArgument);
        EXPECT_EQ(sink.stream.size(), written);
    }
    for (bool withSizes : {false, true}) {
        std::unique_ptr<short[]> coefficients(JPEG_Encoder::forwardDCT(ycc.get()));
        ASSERT_TRUE(coefficients);
        Sink sink;
        Exif_CompWriter w(sink.stream);
        ASSERT_EQ(w.open(), kOK);
        ASSERT_EQ(w.writeSubfiles(ycc.get()), kOK);
        std::uint32_t sizes[4] = {};
        EXPECT_EQ(w.writeYCCWithDCT(ycc.get(), nullptr, sizes), kBadArgument);
        ASSERT_EQ(w.writeYCCWithDCT(ycc.get(), coefficients.get(), withSizes ? sizes : nullptr), kOK);
        ASSERT_EQ(w.close(), kOK);
        const Bytes file = sink.bytes();
        EXPECT_EQ(oracle::libjpegDecode(file).size(), 64u * 32 * 3);
        if (withSizes) {
            EXPECT_EQ(sizes[3], std::uint32_t(be16(file, 4)) + 2);
            EXPECT_GT(sizes[0], 0u);
            EXPECT_GT(sizes[1], 0u);
        }
    }
}

TEST(Exif_CompWriter, VectorisedAndPlainFormsWriteTheSameFile)
{
    // The whole road from an RGB raster: colour conversion in strips, transform, quantisation, coding; for
    // the default co-sited 4:2:2, centred 4:2:0 and an odd size with restart intervals (padding type 2).
    auto image = smoothImage(75, 45);
    auto write = [&](short h, short v, short positioning, short padding) {
        Sink sink;
        Exif_CompWriter w(sink.stream);
        EXPECT_EQ(w.open(), kOK);
        EXPECT_EQ(w.setYCCParams(h, v, positioning, nullptr), kOK);
        EXPECT_EQ(w.setPaddingType(padding), kOK);
        EXPECT_EQ(w.writeSubfiles(), kOK);
        EXPECT_EQ(w.writeRGB(image.get()), kOK);
        EXPECT_EQ(w.close(), kOK);
        return sink.bytes();
    };
    const struct {
        short h, v, positioning, padding;
    } cases[] = {{2, 1, 2, 1}, {2, 2, 1, 1}, {2, 2, 2, 2}, {1, 1, 1, 1}};
    for (const auto& c : cases) {
        const Bytes vector = write(c.h, c.v, c.positioning, c.padding);
        setVectorCodec(false);
        const Bytes plain = write(c.h, c.v, c.positioning, c.padding);
        setVectorCodec(true);
        EXPECT_EQ(vector, plain) << c.h << "x" << c.v << " positioning " << c.positioning;
        if (c.padding == 1) {  // padding type 2 makes the frame 128 wide
            EXPECT_GT(psnr(oracle::libjpegDecode(vector), *image), 30.0);
        }
    }
}

TEST(Exif_Writers, CompressedThumbnails)
{
    const struct {
        std::uint16_t type;
        int width, height, frameWidth, frameHeight;
        short v;
    } cases[] = {{5, 160, 120, 160, 120, 2}, {4, 161, 120, 162, 120, 1}, {4, 16, 8, 16, 8, 1}};
    for (const auto& t : cases)
        for (int writer = 0; writer < 2; ++writer) {
            Sink sink;
            auto thumbnail = smoothImage(t.width, t.height);
            auto image = smoothImage(32, 16);
            short rc;
            if (writer == 0) {
                Exif_CompWriter w(sink.stream);
                ASSERT_EQ(w.open(), kOK);
                ASSERT_EQ(w.writeSubfiles(), kOK);
                rc = w.writeThumbnail(thumbnail.get(), t.type);
                ASSERT_EQ(w.writeRGB(image.get()), kOK);
                ASSERT_EQ(w.close(), kOK);
            } else {
                Exif_UncompRGBWriter w(sink.stream);
                ASSERT_EQ(w.open(), kOK);
                ASSERT_EQ(w.writeSubfiles(image.get()), kOK);
                rc = w.writeThumbnail(thumbnail.get(), t.type);
                ASSERT_EQ(w.writeRGB(image.get()), kOK);
                ASSERT_EQ(w.close(), kOK);
            }
            ASSERT_EQ(rc, kOK) << t.type << " " << t.width;
            const Bytes file = sink.bytes();
            EXPECT_GE(oracle::expectExiv2ReadsEveryTag(file, "compressed thumbnail"), 8);
            Bytes copy = file;
            std::uint32_t size = std::uint32_t(copy.size());
            FileStream stream;
            stream.open(copy.data(), &size, false);
            Exif_Information info(stream);
            ASSERT_EQ(info.open(), kOK);
            EXPECT_EQ(info.thumbnailKind(), Exif_Information::kThumbnailJPEG);
            EXPECT_EQ(info.thumbnailWidth(), t.frameWidth);
            EXPECT_EQ(info.thumbnailHeight(), t.frameHeight);
            // The thumbnail decodes in libjpeg to its frame size and close to the picture.
            Bytes jpeg(65535);
            std::uint32_t length = 0;
            TIFF_Subfile* ifd1 = info.compReader() ? info.compReader()->ifd1() : nullptr;
            if (info.compReader()) {
                ASSERT_EQ(info.compReader()->getCompThumbnail(jpeg.data(), 65535), kOK);
            } else {
                ASSERT_EQ(info.uncompReader()->getCompThumbnail(jpeg.data(), 65535), kOK);
                ifd1 = info.uncompReader()->ifd1();
            }
            ASSERT_EQ(ifd1->intValueAt(ExifTag::JPEGInterchangeFormatLength, &length), kOK);
            jpeg.resize(length);
            const auto pixels = oracle::libjpegDecode(jpeg);
            ASSERT_EQ(pixels.size(), std::size_t(t.frameWidth) * t.frameHeight * 3);
            if (t.frameWidth == t.width) {
                EXPECT_GT(psnr(pixels, *thumbnail), 28.0);
            }
            if (t.height == 120 && t.v == 2) {
                // The coded picture is 160 x 128: the blocks of rows 120 to 127 are the filled copy's 0xA5.
                int columns = 0, rows = 0;
                const auto means = oracle::libjpegLumaBlockMeans(jpeg, columns, rows);
                ASSERT_EQ(columns, 20);
                ASSERT_EQ(rows, 16);
                for (int c = 0; c < columns; ++c)
                    EXPECT_NEAR(means[std::size_t(15 * columns + c)], 0xA5, 2) << c;
                EXPECT_GT(std::abs(means[std::size_t(14 * columns + 10)] - 0xA5), 10);  // a block of the picture
            }
        }

    // A thumbnail whose JPEG data does not fit 65,535 bytes.
    Sink sink;
    Exif_UncompRGBWriter w(sink.stream);
    ASSERT_EQ(w.open(), kOK);
    ASSERT_EQ(w.writeSubfiles(smoothImage(8, 8).get()), kOK);
    ASSERT_EQ(w.setThumbnailScaleFactor(1), kOK);
    EXPECT_EQ(w.writeThumbnail(oracle::testImage(400, 300).get(), 4), kThumbnailTooLong);
    std::uint8_t unknown[64] = {};
    EXPECT_EQ(w.writeThumbnail(static_cast<void*>(unknown), 7), kBadArgument);
}
