/*
 * Writes Exif TIFF files into memory with the uncompressed RGB, planar RGB and YCbCr writers and
 * reads them back, comparing pixels with our own reader and libtiff and tags with exiv2. A writer
 * is opened first, then given the caller's tags, then writeSubfiles, writeThumbnail and the image
 * itself, and closed last; writeAll takes the place of the three middle steps. Sink collects the
 * output, and Opened puts a reader on a copy of it. RGB must come back exactly, while YCbCr is
 * compared with the library's own whole-image conversion.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ExifOracle.h"
#include "ImageFixtures.h"
#include "TiffOracle.h"
#include "imaging/ExifEntries.h"
#include "imaging/Exif_Information.h"
#include "imaging/Exif_UncompReader.h"
#include "imaging/Exif_UncompWriter.h"
#include "imaging/Image_PlatformRecords.h"
#include "imaging/ImagingResult.h"
#include "imaging/TIFF_Reader.h"

using namespace imaging;
using fixtures::Bytes;

using oracle::pixelsOf;

namespace {

// The same size and seed have to give the same picture: the strip thumbnail test calls this twice
// with 10, 6, 7 and compares the results.
std::unique_ptr<Image_RGB> rgbImage(int w, int h, int seed = 0) { return oracle::testImage(w, h, seed); }

// Adds the caller's tags of a typical file: text in IFD0, a date in the Exif IFD, a GPS version and an
// interoperability index.
void addCallerTags(Exif_Writer& w)
{
    // add reserves the entry by tag, type and count, and atPut then fills it. Counts of text
    // include the closing NUL: 8 letters make 9, the date makes 20 and "R98" makes 4. The
    // directories come from the writer, so it has to be open already.
    ASSERT_EQ(w.ifd0()->add(0x010F, 2, 9), kOK);
    ASSERT_EQ(w.ifd0()->atPut(0x010F, "KORVALUX"), kOK);
    ASSERT_EQ(w.exifIFD()->add(0x9003, 2, 20), kOK);
    ASSERT_EQ(w.exifIFD()->atPut(0x9003, "2024:05:17 10:20:30"), kOK);
    const std::uint8_t version[4] = {2, 3, 0, 0};
    ASSERT_EQ(w.gpsIFD()->add(0, 1, 4), kOK);
    ASSERT_EQ(w.gpsIFD()->atPut(0, version), kOK);
    ASSERT_EQ(w.interoperabilityIFD()->add(1, 2, 4), kOK);
    ASSERT_EQ(w.interoperabilityIFD()->atPut(1, "R98"), kOK);
}

struct Sink {
    MemoStream stream;
    Sink() { stream.initialize(1 << 22); }
    // Copies the written part of the block, so the result no longer depends on the stream.
    Bytes bytes() { return Bytes(stream.block(), stream.block() + stream.size()); }
};

// The members are initialised as declared, so bytes must stay before size, which measures it, and
// stream before reader, which refers to it.
struct Opened {
    Bytes bytes;
    std::uint32_t size;
    FileStream stream;
    Exif_UncompReader reader{stream};
    explicit Opened(Bytes b) : bytes(std::move(b)), size(std::uint32_t(bytes.size()))
    {
        stream.open(bytes.data(), &size, false);
    }
};

}  // namespace

TEST(Exif_UncompWriters, WriteFilesThatLibtiffAndExiv2Read)
{
    for (std::uint16_t order : {TIFF_ByteOrderII, TIFF_ByteOrderMM})
        for (int kind = 0; kind < 3; ++kind) {
            Sink sink;
            // Both sides are odd on purpose of the YCbCr case: with 2 by 2 subsampling 41 x 27 has
            // to be padded to 42 x 28.
            auto image = rgbImage(41, 27);
            auto thumbnail = rgbImage(16, 12, 9);
            short rc = kOK;
            std::unique_ptr<Exif_Writer> owner;
            if (kind == 0) {
                auto w = std::make_unique<Exif_UncompRGBWriter>(sink.stream, order);
                ASSERT_EQ(w->open(), kOK);
                addCallerTags(*w);
                rc = w->writeAll(image.get(), thumbnail.get());
                EXPECT_EQ(w->close(), kOK);
            } else if (kind == 1) {
                auto w = std::make_unique<Exif_UncompPlanarRGBWriter>(sink.stream, order);
                ASSERT_EQ(w->open(), kOK);
                addCallerTags(*w);
                rc = w->writeAll(image.get(), thumbnail.get());
                EXPECT_EQ(w->close(), kOK);
            } else {
                auto w = std::make_unique<Exif_UncompYCCWriter>(sink.stream, order);
                ASSERT_EQ(w->open(), kOK);
                // The subsampling can only be set on an open writer; before open the call answers
                // kWrongState.
                ASSERT_EQ(w->setYCCParams(2, 2, 1, nullptr), kOK);
                addCallerTags(*w);
                rc = w->writeAll(image.get(), thumbnail.get());
                EXPECT_EQ(w->close(), kOK);
            }
            ASSERT_EQ(rc, kOK) << kind;
            const Bytes file = sink.bytes();
            const std::string name = "kind " + std::to_string(kind) + (order == TIFF_ByteOrderMM ? " MM" : " II");
            // The lower bound keeps the check from passing on a file in which hardly any tags were
            // found to compare.
            EXPECT_GE(oracle::expectExiv2ReadsEveryTag(file, name.c_str()), 20) << name;
            EXPECT_EQ(oracle::tiffinfoProblems(file), "") << name;

            Opened in(file);
            ASSERT_EQ(in.reader.open(), kOK) << name;
            ASSERT_NE(in.reader.gpsIFD(), nullptr);
            ASSERT_NE(in.reader.interoperabilityIFD(), nullptr);
            Image_RGB* back = nullptr;
            ASSERT_EQ(in.reader.readRGB(back), kOK) << name;
            // readRGB allocates the image and the caller has to delete it.
            std::unique_ptr<Image_RGB> owned(back);
            // The two RGB kinds store the samples unchanged, so the pixels must match exactly, in
            // our reader as in libtiff. YCbCr loses detail and needs another reference.
            if (kind < 2) {
                EXPECT_EQ(pixelsOf(*back), pixelsOf(*image)) << name;
                EXPECT_EQ(oracle::libtiffRGB(file), pixelsOf(*image)) << name;
            } else {
                // The strip-wise conversion equals the library's whole-image conversion through 4:2:0.
                ASSERT_EQ(back->width(), 42);
                ASSERT_EQ(back->height(), 28);
                std::unique_ptr<Image_YCC> ycc(image->asYCC(2, 2));
                ASSERT_TRUE(ycc);
                std::unique_ptr<Image_RGB> expected(ycc->asRGB());
                ASSERT_TRUE(expected);
                // Only the 41 x 27 pixels of the source are compared. The 42nd column and the 28th
                // row are padding.
                for (int y = 0; y < 27; ++y)
                    ASSERT_EQ(std::memcmp(back->row(y), expected->row(y), 41 * 3), 0) << name << " row " << y;
            }
            FileStream infoStream;
            std::uint32_t size = std::uint32_t(file.size());
            Bytes copy = file;
            infoStream.open(copy.data(), &size, false);
            Exif_Information summary(infoStream);
            ASSERT_EQ(summary.open(), kOK);
            // The three writers are reported as image kinds 2, 3 and 4, in the order of this loop.
            EXPECT_EQ(summary.imageKind(), kind + 2);
            EXPECT_EQ(summary.thumbnailKind(), Exif_Information::kThumbnailRGBChunky);
            EXPECT_EQ(summary.thumbnailWidth(), 16);
        }
}

TEST(Exif_UncompWriters, ThumbnailKindsAndTheirEdges)
{
    // The source is 15 x 11. Type 1 keeps that size, type 2 rounds the width up to 16 and type 3
    // rounds both sides, to 16 x 12, because subsampled chroma needs whole blocks. Type 7 is
    // unknown and leaves the file without a thumbnail.
    const struct {
        std::uint16_t type;
        short rc, kind, width, height;
    } cases[] = {
        {1, kOK, Exif_Information::kThumbnailRGBChunky, 15, 11},
        {2, kOK, Exif_Information::kThumbnailYCC, 16, 11},
        {3, kOK, Exif_Information::kThumbnailYCC, 16, 12},
        {7, kBadArgument, Exif_Information::kThumbnailNone, 0, 0},
    };
    for (const auto& t : cases) {
        Sink sink;
        Exif_UncompRGBWriter w(sink.stream);
        ASSERT_EQ(w.open(), kOK);
        auto image = rgbImage(20, 10);
        auto thumbnail = rgbImage(15, 11);
        ASSERT_EQ(w.writeSubfiles(image.get()), kOK);
        EXPECT_EQ(w.writeThumbnail(thumbnail.get(), t.type), t.rc) << t.type;
        // A refused thumbnail does not spoil the writer: the image can still be written and the
        // file opens.
        ASSERT_EQ(w.writeRGB(image.get()), kOK);
        ASSERT_EQ(w.close(), kOK);
        Bytes file = sink.bytes();
        std::uint32_t size = std::uint32_t(file.size());
        FileStream stream;
        stream.open(file.data(), &size, false);
        Exif_Information summary(stream);
        ASSERT_EQ(summary.open(), kOK) << t.type;
        EXPECT_EQ(summary.thumbnailKind(), t.kind) << t.type;
        EXPECT_EQ(summary.thumbnailWidth(), t.width) << t.type;
        EXPECT_EQ(summary.thumbnailHeight(), t.height) << t.type;
        if (t.rc == kOK)
            oracle::expectExiv2ReadsEveryTag(file, "thumbnail");
    }

    Sink sink;
    Exif_UncompRGBWriter w(sink.stream);
    EXPECT_EQ(w.writeSubfiles(rgbImage(4, 4).get()), kWrongState);  // not open
    EXPECT_EQ(w.writeRGB(rgbImage(4, 4).get()), kWrongState);
    ASSERT_EQ(w.open(), kOK);
    EXPECT_EQ(w.open(), kWrongState);
    // The cast chooses the overload, since a bare nullptr would fit several pointer types.
    EXPECT_EQ(w.writeSubfiles(static_cast<const Image_RGB*>(nullptr)), kBadArgument);
    EXPECT_EQ(w.setThumbnailScaleFactor(0), kBadArgument);
    // The refused 0 has left the factor as it was.
    EXPECT_EQ(w.thumbnailScaleFactor(), 1024u);
    // The temporary image is gone after this statement, so the writer must not hold on to it. The
    // later writeRGB gets a new one of the same size.
    ASSERT_EQ(w.writeSubfiles(rgbImage(4, 4).get()), kOK);
    // Unlike a null image, a null thumbnail is no error and simply means that none is wanted.
    EXPECT_EQ(w.writeThumbnail(static_cast<const Image_RGB*>(nullptr)), kOK);
    // 64 zero bytes are recognised neither as a DIB nor as a PixMap, so the call fails although
    // type 1 is valid.
    std::uint8_t notAnImage[64] = {};
    EXPECT_EQ(w.writeThumbnail(static_cast<void*>(notAnImage), 1), kBadArgument);
    ASSERT_EQ(w.writeRGB(rgbImage(4, 4).get()), kOK);
    ASSERT_EQ(w.close(), kOK);
    Opened in(sink.bytes());
    ASSERT_EQ(in.reader.open(), kOK);
    EXPECT_EQ(in.reader.ifd1(), nullptr);    // no thumbnail written
    EXPECT_EQ(in.reader.gpsIFD(), nullptr);  // an empty GPS directory is not written
    // The pointer tag has to be absent as well, or IFD0 would refer to a directory that does not
    // exist.
    EXPECT_EQ(in.reader.ifd0()->search(ExifTag::GPSIFDPointer), nullptr);
    // After close the writer opens again on the same stream.
    EXPECT_EQ(w.open(), kOK);
    EXPECT_EQ(w.close(), kOK);
}

TEST(Exif_UncompWriters, DIBAndPixMapSources)
{
    // A 5 x 3 DIB: bottom-up B, G, R rows padded to 16 bytes.
    auto image = rgbImage(5, 3);
    std::vector<std::uint8_t> dib(40 + 16 * 3, 0);
    const Image_DIBHeader header = {40, 5, 3, 1, 24, 0, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &header, 40);
    // Row 0 of the picture goes to the last DIB row, at 40 + 2 * 16 = 72, and 2 - c swaps R, G, B
    // to B, G, R.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                dib[40 + (2 - y) * 16 + x * 3 + c] = image->row(y)[x * 3 + 2 - c];
    // The same picture as a PixMap of x, R, G, B pixels in rows of 24 bytes.
    std::vector<std::uint8_t> pixels(24 * 3, 0);
    // The + 1 steps over the unused first byte, so the red of the second pixel in a row is at byte
    // 5.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            std::memcpy(&pixels[y * 24 + x * 4 + 1], image->row(y) + x * 3, 3);
    Image_PixMapRecord pix = {};
    pix.baseAddr = pixels.data();
    // The high bit of rowBytes marks the record as a PixMap; the remaining bits hold the row
    // length, 24.
    pix.rowBytes = 0x8000 | 24;
    pix.bottom = 3;
    pix.right = 5;
    pix.pixelType = 16;
    pix.pixelSize = 32;
    pix.cmpCount = 3;
    pix.cmpSize = 8;
    // Both go through the same void pointer overloads, so the writer has to tell a DIB from a
    // PixMap by its contents.
    for (void* source : {static_cast<void*>(dib.data()), static_cast<void*>(&pix)}) {
        Sink sink;
        Exif_UncompRGBWriter w(sink.stream, TIFF_ByteOrderMM);
        ASSERT_EQ(w.open(), kOK);
        ASSERT_EQ(w.writeSubfiles(source), kOK);
        EXPECT_EQ(w.writeThumbnail(source, 7), kOK);  // an unknown kind from a DIB or PixMap writes nothing
        // An offset of 0 means that IFD1 has no place in the file yet, so the next call can still
        // write the thumbnail.
        EXPECT_EQ(w.ifd1()->offset(), 0u);
        ASSERT_EQ(w.writeThumbnail(source, 1), kOK);
        ASSERT_EQ(w.writeImage(source), kOK);
        ASSERT_EQ(w.close(), kOK);
        const Bytes file = sink.bytes();
        EXPECT_EQ(oracle::libtiffRGB(file), pixelsOf(*image));
        Opened in(file);
        ASSERT_EQ(in.reader.open(), kOK);
        // And back out into both layouts.
        std::vector<std::uint8_t> dibOut(40 + 16 * 3, 0xEE);
        EXPECT_EQ(in.reader.readImageDIB(dibOut.data(), std::uint32_t(dibOut.size() - 1)), kBadArgument);
        ASSERT_EQ(in.reader.readImageDIB(dibOut.data(), std::uint32_t(dibOut.size())), kOK);
        EXPECT_EQ(dibOut, dib);
        std::vector<std::uint8_t> pixOut(24 * 3, 0);
        Image_PixMapRecord record = pix;
        record.baseAddr = pixOut.data();
        ASSERT_EQ(in.reader.readImagePixMap(&record), kOK);
        // 5 pixels of 4 bytes make 20; the last 4 bytes of the 24 byte row are padding and are not
        // compared.
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(&pixOut[y * 24], &pixels[y * 24], 20), 0) << y;
        record.right = 4;  // narrower than the image
        EXPECT_EQ(in.reader.readImagePixMap(&record), kBadArgument);
    }
}

TEST(Exif_UncompReader, ReadsThePrimaryImageInBandsAndRefusesOtherKinds)
{
    Sink sink;
    Exif_UncompYCCWriter w(sink.stream);
    ASSERT_EQ(w.open(), kOK);
    auto ycc = std::make_unique<Image_YCC>(2, 1);
    ASSERT_EQ(ycc->create(8, 6), kOK);
    // The values run from 0 to 141 without wrapping, so no two luma samples are alike and a band
    // read from the wrong line would show.
    for (int i = 0; i < 48; ++i)
        ycc->y()[i] = std::uint8_t(i * 3);
    // With 2 by 1 subsampling the chroma planes are 4 x 6, which is 24 bytes each.
    std::memset(ycc->cb(), 90, 24);
    std::memset(ycc->cr(), 160, 24);
    ASSERT_EQ(w.writeAll(ycc.get(), nullptr), kOK);
    ASSERT_EQ(w.close(), kOK);
    Opened in(sink.bytes());
    ASSERT_EQ(in.reader.open(), kOK);
    std::vector<std::uint8_t> luma;
    // Each call goes on where the last one stopped. The image has 6 lines, so the first band has 4
    // and the second only the 2 that remain, which is why the loop uses the height of the band it
    // got.
    for (int band = 0; band < 2; ++band) {
        Image_YCC* lines = nullptr;
        ASSERT_EQ(in.reader.readYCCLines(lines, 4), kOK);
        luma.insert(luma.end(), lines->y(), lines->y() + lines->width() * lines->height());
        EXPECT_EQ(lines->cr()[0], 160);
        // Every band is a new image that belongs to the caller.
        delete lines;
    }
    EXPECT_EQ(luma, std::vector<std::uint8_t>(ycc->y(), ycc->y() + 48));
    Image_RGB* rgb = nullptr;
    // Reading by lines does not convert, whereas readRGB does turn a YCbCr image into RGB.
    EXPECT_EQ(in.reader.readRGBLines(rgb, 4), kUnsupported);  // a YCbCr image

    // A grey Exif TIFF: every image read answers 1003.
    fixtures::Ifd ifd0;
    // Tag 262 with value 1 makes the image grey.
    ifd0.entries = {fixtures::longEntry(256, 4), fixtures::longEntry(257, 4), fixtures::shortEntry(262, 1)};
    auto exif = std::make_shared<fixtures::Ifd>();
    // One entry is enough to give the file an Exif IFD, without which open would answer kNoExif.
    exif->entries = {fixtures::longEntry(0xA002, 4)};
    ifd0.children = {{0x8769, exif}};
    Opened grey(fixtures::buildTiff(ifd0));
    ASSERT_EQ(grey.reader.open(), kOK);
    std::uint8_t buffer[200];
    Image_PixMapRecord record = {};
    EXPECT_EQ(grey.reader.readRGB(rgb), kUnsupported);
    EXPECT_EQ(grey.reader.readImageDIB(buffer, sizeof buffer), kUnsupported);
    // The record is all zeros, yet the answer is kUnsupported: the kind of the image is what
    // decides here, not the target.
    EXPECT_EQ(grey.reader.readImagePixMap(&record), kUnsupported);
    grey.reader.close();
    // Once closed, the reader reports its state instead of the unsupported kind.
    EXPECT_EQ(grey.reader.readRGB(rgb), kWrongState);
}

TEST(Exif_UncompYCCWriter, DIBSourcesYCbCrThumbnailsAndGPSFirst)
{
    // A 6 x 4 DIB written through the YCbCr writer reads back as the whole-image conversion of its pixels.
    auto image = rgbImage(6, 4);
    // 6 pixels take 18 bytes, padded to rows of 20.
    std::vector<std::uint8_t> dib(40 + 20 * 4, 0);
    const Image_DIBHeader header = {40, 6, 4, 1, 24, 0, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &header, 40);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c)
                dib[40 + (3 - y) * 20 + x * 3 + c] = image->row(y)[x * 3 + 2 - c];
    // A 4:2:0 thumbnail asked for as 4:2:2: the writer converts its layout.
    std::unique_ptr<Image_YCC> thumbnail(rgbImage(8, 6, 3)->asYCC(2, 2));
    ASSERT_TRUE(thumbnail);
    Sink sink;
    Exif_UncompYCCWriter w(sink.stream, TIFF_ByteOrderMM);
    EXPECT_EQ(w.setYCCParams(2, 1, 2, nullptr), kWrongState);
    ASSERT_EQ(w.open(), kOK);
    const std::uint8_t version[4] = {2, 3, 0, 0};
    ASSERT_EQ(w.gpsIFD()->add(0, 1, 4), kOK);
    ASSERT_EQ(w.gpsIFD()->atPut(0, version), kOK);
    // The GPS directory may be written ahead of the others, but its tags have to be in place by
    // then.
    ASSERT_EQ(w.writeGPSSubfiles(), kOK);
    ASSERT_EQ(w.writeSubfiles(static_cast<void*>(dib.data())), kOK);
    ASSERT_EQ(w.writeThumbnail(thumbnail.get(), Exif_Writer::kThumbnailYCC422), kOK);
    ASSERT_EQ(w.writeImage(static_cast<void*>(dib.data())), kOK);
    ASSERT_EQ(w.close(), kOK);
    const Bytes file = sink.bytes();
    EXPECT_EQ(oracle::tiffinfoProblems(file), "");
    oracle::expectExiv2ReadsEveryTag(file, "YCbCr from a DIB");
    Opened in(file);
    ASSERT_EQ(in.reader.open(), kOK);
    ASSERT_NE(in.reader.gpsIFD(), nullptr);
    Image_RGB* back = nullptr;
    ASSERT_EQ(in.reader.readRGB(back), kOK);
    std::unique_ptr<Image_RGB> owned(back);
    // setYCCParams was refused before open and not called again, so the file has the writer's
    // default subsampling, 2 by 1. The width of 6 is even and needs no padding, so whole images
    // can be compared.
    std::unique_ptr<Image_YCC> ycc(image->asYCC(2, 1));
    std::unique_ptr<Image_RGB> expected(ycc->asRGB());
    EXPECT_EQ(pixelsOf(*back), pixelsOf(*expected));
    ASSERT_NE(in.reader.ifd1(), nullptr);
    TIFF_YCCReader thumb(*in.reader.ifd1());
    // analyze has to run before h and v are asked for.
    ASSERT_EQ(thumb.analyze(), kOK);
    EXPECT_EQ(thumb.h(), 2);
    // The planes were handed over as 2 by 2, so a 1 here shows that the writer converted them and
    // did not merely relabel them.
    EXPECT_EQ(thumb.v(), 1);
}

// The Exif readers read strip thumbnails through the TIFF image readers, in every output form.
TEST(Exif_Reader, StripThumbnailsReadAsTheyWereWritten)
{
    auto thumbnail = rgbImage(10, 6, 7);
    for (std::uint16_t type : {Exif_Writer::kThumbnailRGB, Exif_Writer::kThumbnailYCC422}) {
        Sink sink;
        Exif_UncompRGBWriter w(sink.stream);
        ASSERT_EQ(w.open(), kOK);
        auto image = rgbImage(8, 8);
        ASSERT_EQ(w.writeSubfiles(image.get()), kOK);
        ASSERT_EQ(w.writeThumbnail(thumbnail.get(), type), kOK);
        ASSERT_EQ(w.writeRGB(image.get()), kOK);
        ASSERT_EQ(w.close(), kOK);
        Opened in(sink.bytes());
        ASSERT_EQ(in.reader.open(), kOK);
        Image_RGB* back = nullptr;
        ASSERT_EQ(in.reader.readThumbnail(back), kOK) << type;
        std::unique_ptr<Image_RGB> owned(back);
        std::unique_ptr<Image_RGB> expected;
        if (type == Exif_Writer::kThumbnailRGB) {
            expected = rgbImage(10, 6, 7);
        } else {
            // The subsampling loses detail, so the expected picture takes the same way through 2
            // by 1 planes.
            std::unique_ptr<Image_YCC> ycc(thumbnail->asYCC(2, 1));
            expected.reset(ycc->asRGB());
        }
        EXPECT_EQ(pixelsOf(*back), pixelsOf(*expected)) << type;
        // 10 pixels take 30 bytes, padded to 32, and there are 6 rows: 40 + 192 = 232 bytes. The
        // top row therefore starts at 40 + 5 * 32 = 200, and its first red byte is at 202.
        std::vector<std::uint8_t> dib(40 + 32 * 6);
        ASSERT_EQ(in.reader.readThumbnail(dib.data(), std::uint32_t(dib.size())), kOK) << type;
        EXPECT_EQ(dib[40 + 5 * 32 + 2], expected->row(0)[0]);  // the top row is stored last, as B, G, R
        // The type of the argument selects the output form: an RGB image, a DIB in the caller's
        // buffer or YCbCr planes. The two image forms are allocated for the caller, who deletes
        // them.
        Image_YCC* planes = nullptr;
        ASSERT_EQ(in.reader.readThumbnail(planes, 1), kOK) << type;
        std::unique_ptr<Image_YCC> ownedPlanes(planes);
        EXPECT_EQ(planes->width(), 10);
        EXPECT_EQ(planes->height(), 6);
        if (type == Exif_Writer::kThumbnailYCC422) {
            // The stored planes come back as they are, without a detour through RGB.
            std::unique_ptr<Image_RGB> shown(planes->asRGB());
            EXPECT_EQ(pixelsOf(*shown), pixelsOf(*expected));
        }
    }
}
