/*
 * Runs the copyists that rewrite an opened Exif JPEG, Exif TIFF or bare TIFF directory into a new
 * stream, and checks the result with libjpeg, Exiv2 and libtiff as well as with the library's own
 * readers. Each test builds source bytes in memory, opens them through a reader, copies into a
 * memory stream and mostly reopens the output to compare tags, thumbnail and pixels. Control
 * follows a fixed order: openOn, then tags and thumbnail, then copyImage, then close. The
 * fixed-tag copyist takes one copyCompThumbnail call where the other takes copySubfiles and
 * copyThumbnail. Calls out of that order are expected to return kWrongState.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "ExifOracle.h"
#include "ImageFixtures.h"
#include "LibjpegFiles.h"
#include "TiffOracle.h"
#include "imaging/ExifEntries.h"
#include "imaging/Exif_Copyist.h"
#include "imaging/Exif_UncompWriter.h"
#include "imaging/ImagingResult.h"
#include "imaging/TIFF_Reader.h"

using namespace imaging;
using fixtures::Bytes;
using fixtures::Ifd;

namespace {

// Holds the file bytes, their size and the stream opened on them as one object. The stream is
// handed pointers to the first two members, so the object has to stay in place and alive while a
// reader works on it.
struct Source {
    Bytes bytes;
    std::uint32_t size;
    FileStream stream;
    // Members are initialised in declaration order, so bytes is already filled when size measures
    // it. Moving size above bytes would make it measure an unconstructed vector.
    explicit Source(Bytes b) : bytes(std::move(b)), size(std::uint32_t(bytes.size()))
    {
        stream.open(bytes.data(), &size, false);
    }
};

// Destination of a copy. bytes() cuts the block at the size the stream reports, so unused room in
// the block does not reach the comparisons, and the vector it returns no longer depends on the
// stream.
struct Sink {
    MemoStream stream;
    Sink() { stream.initialize(1 << 21); }
    Bytes bytes() { return Bytes(stream.block(), stream.block() + stream.size()); }
};

Bytes thumbnailJpeg() { return oracle::libjpegEncode({.width = 16, .height = 16}); }

// An empty tiff argument stands for the default Exif block with a real JPEG thumbnail, so a test
// that wants other tags passes its own block. The jfif flag decides whether a JFIF segment
// precedes the Exif one.
Bytes exifJpeg(bool jfif, std::vector<Bytes> app2 = {}, Bytes tiff = {})
{
    if (tiff.empty())
        tiff = fixtures::buildExifTiff({.withThumbnail = true, .thumbnail = thumbnailJpeg()});
    return oracle::libjpegEncode({.jfif = jfif, .app1 = {fixtures::app1Exif(tiff)}, .app2 = std::move(app2)});
}

// Reads into the largest size a 16-bit length can state, then trims to the length held in IFD1. A
// failed read gives an empty vector, and so does a length tag that cannot be read, since length
// then stays 0. The reader must have an IFD1, because the pointer is used unchecked.
Bytes thumbnailOf(Exif_CompReader& reader)
{
    Bytes out(65535);
    std::uint32_t length = 0;
    reader.ifd1()->intValueAt(ExifTag::JPEGInterchangeFormatLength, &length);
    if (reader.getCompThumbnail(out.data(), std::uint32_t(out.size())))
        return {};
    out.resize(length);
    return out;
}

std::size_t find(const Bytes& b, std::uint8_t marker) { return oracle::jpegSegment(b, marker); }

}  // namespace

TEST(Exif_CompCopyist, CopiesTagsThumbnailAndImageWhereverTheExifSegmentStarts)
{
    for (bool jfif : {false, true}) {
        // The two payloads differ in length and content. The copy must carry both on, which the
        // APP2 count of the reopened file shows.
        const std::vector<Bytes> app2 = {Bytes(100, 'a'), Bytes(50, 'b')};
        Source src(exifJpeg(jfif, app2));
        Exif_CompReader reader(src.stream);
        ASSERT_EQ(reader.open(), kOK);
        const std::uint32_t t = reader.tiffHeaderPosition();
        // Without a JFIF segment the TIFF header lies at 12: SOI takes 2 bytes, the APP1 marker 2,
        // its length 2 and "Exif\0\0" 6. A JFIF segment in front moves it further back, so the
        // equality must then fail.
        EXPECT_EQ(t == 12, !jfif);
        Sink sink;
        Exif_CompCopyist copyist(sink.stream);
        // Copying before openOn is refused, and so is a second openOn below. Neither refusal may
        // spoil the copyist, since the same object goes on to make the whole copy.
        EXPECT_EQ(copyist.copySubfiles(), kWrongState);
        ASSERT_EQ(copyist.openOn(reader), kOK);
        EXPECT_EQ(copyist.openOn(reader), kWrongState);
        // A tag of the caller's own, put into the new directories between opening and copying.
        ASSERT_EQ(copyist.ifd0()->add(0x013B, 2, 6), kOK);
        ASSERT_EQ(copyist.copySubfiles(), kOK);
        // The value goes in after copySubfiles, into the entry reserved before it. Type 2 is ASCII
        // and the count of 6 covers the five letters and the terminating zero.
        ASSERT_EQ(copyist.ifd0()->atPut(0x013B, "Tammo"), kOK);
        ASSERT_EQ(copyist.copyThumbnail(), kOK);
        ASSERT_EQ(copyist.copyImage(), kOK);
        ASSERT_EQ(copyist.close(), kOK);
        EXPECT_EQ(copyist.close(), kWrongState);
        const Bytes copy = sink.bytes();
        // SOI to "Exif\0\0", but for the length of the new APP1 segment.
        EXPECT_TRUE(std::equal(src.bytes.begin(), src.bytes.begin() + t - 8, copy.begin()));
        // The two bytes at t - 8 and t - 7 hold the APP1 length and are left out, as the added tag
        // may change it. Comparing at the same t in both files also requires the copy's TIFF
        // header to start where the source's does.
        EXPECT_TRUE(std::equal(src.bytes.begin() + t - 6, src.bytes.begin() + t, copy.begin() + t - 6));

        const auto pixels = oracle::libjpegDecode(src.bytes);
        // Should both files fail to decode, two empty results would compare equal. Insisting on
        // pixels from the source first rules that out.
        ASSERT_FALSE(pixels.empty());
        EXPECT_EQ(oracle::libjpegDecode(copy), pixels) << jfif;
        // The lower bound keeps the check from passing on a copy that has lost most of its tags.
        EXPECT_GE(oracle::expectExiv2ReadsEveryTag(copy, jfif ? "copy after JFIF" : "copy"), 15);

        Source out(copy);
        Exif_CompReader back(out.stream);
        ASSERT_EQ(back.open(), kOK);
        EXPECT_EQ(back.tiffHeaderPosition(), t);
        EXPECT_EQ(back.app2Count(), 2);
        EXPECT_EQ(thumbnailOf(back), thumbnailOf(reader)) << jfif;
        // The comparison above would also hold if both reads failed and gave empty vectors.
        // Comparing with the thumbnail as encoded closes that gap.
        EXPECT_EQ(thumbnailOf(back), thumbnailJpeg());
        // Each buffer has room for the terminating zero: 19 characters of date and time plus one
        // make 20, and "Tammo" plus one makes 6.
        char date[20] = {}, artist[6] = {};
        ASSERT_EQ(back.exifIFD()->valueAt(ExifTag::DateTimeOriginal, date), kOK);
        EXPECT_STREQ(date, "2024:05:17 10:20:30");
        ASSERT_EQ(back.ifd0()->valueAt(0x013B, artist), kOK);
        EXPECT_STREQ(artist, "Tammo");
        EXPECT_NE(back.exifIFD()->search(ExifTag::MakerNote), nullptr);
    }
}

// Thumbnail and comment would each fit an APP1 segment alone, but 40,000 + 30,000 bytes exceed the
// 65,535 that its 16-bit length can state. The caller's tag wins: each call still returns kOK and
// the file is written without a thumbnail.
TEST(Exif_CompCopyist, ThumbnailThatNoLongerFitsTheSegmentIsDropped)
{
    // These bytes are no JPEG. They serve by size alone, as the test does not decode the
    // thumbnail.
    const Bytes big(40000, 0x5A);
    Source src(exifJpeg(false, {}, fixtures::buildExifTiff({.withThumbnail = true, .thumbnail = big})));
    Exif_CompReader reader(src.stream);
    ASSERT_EQ(reader.open(), kOK);
    Sink sink;
    Exif_CompCopyist copyist(sink.stream);
    ASSERT_EQ(copyist.openOn(reader), kOK);
    ASSERT_EQ(copyist.exifIFD()->add(0x9286, 7, 30000), kOK);  // a long UserComment of the caller
    ASSERT_EQ(copyist.copySubfiles(), kOK);
    ASSERT_EQ(copyist.exifIFD()->atPut(0x9286, Bytes(30000, 'c').data()), kOK);
    // This gives IFD1 a child directory, so dropping the thumbnail has to cope with more than the
    // plain IFD1 entries.
    ASSERT_EQ(copyist.ifd1ExifIFD()->add(0xA002, 4, 1), kOK);  // the thumbnail's own Exif directory
    ASSERT_EQ(copyist.copyThumbnail(), kOK);
    ASSERT_EQ(copyist.copyImage(), kOK);
    ASSERT_EQ(copyist.close(), kOK);
    const Bytes copy = sink.bytes();
    EXPECT_EQ(oracle::libjpegDecode(copy), oracle::libjpegDecode(src.bytes));
    Source out(copy);
    Exif_CompReader back(out.stream);
    ASSERT_EQ(back.open(), kOK);
    // The whole of IFD1 is gone, not just the JPEG bytes, so no entry is left pointing at a
    // missing thumbnail, while the long comment keeps its full count.
    EXPECT_EQ(back.ifd1(), nullptr);
    EXPECT_EQ(back.exifIFD()->countAt(0x9286), 30000u);
}

TEST(Exif_CompCopyistEx, KeepsTheFixedTagsAndReplacesAPP2Segments)
{
    // A source without PixelYDimension, with an XResolution of the wrong type, and two APP2 segments.
    Ifd ifd0;
    ifd0.entries = {fixtures::asciiEntry(0x010F, "KORVALUX"), fixtures::shortEntry(0x011A, 300),
                    fixtures::rationalEntry(0x011B, 300, 1), fixtures::shortEntry(0x0128, 3)};
    auto exif = std::make_shared<Ifd>();
    // DateTimeOriginal (0x9003) is put in to be lost, as it lies outside the fixed tags. The other
    // two entries are ones the copy must take over with their values.
    exif->entries = {fixtures::asciiEntry(0x9003, "2024:05:17 10:20:30"), fixtures::shortEntry(0xA001, 65535),
                     fixtures::longEntry(0xA002, 40)};
    ifd0.children = {{0x8769, exif}};
    const Bytes thumb = thumbnailJpeg();
    ifd0.next = std::make_shared<Ifd>();
    ifd0.next->entries = {fixtures::shortEntry(0x0103, 6), fixtures::longEntry(0x0201, 0),
                          fixtures::longEntry(0x0202, std::uint32_t(thumb.size()))};
    // The thumbnail is appended behind the finished TIFF block, so its offset is that block's
    // size. The block is built once with offset 0 to learn the size. Replacing one LONG by another
    // leaves the size unchanged, so the second build puts the bytes exactly where the entry
    // points.
    ifd0.next->entries[1] = fixtures::longEntry(0x0201, std::uint32_t(fixtures::buildTiff(ifd0).size()));
    Bytes tiff = fixtures::buildTiff(ifd0);
    tiff.insert(tiff.end(), thumb.begin(), thumb.end());
    Source src(exifJpeg(true, {Bytes(30, 'x'), Bytes(20, 'y')}, tiff));
    Exif_CompReader reader(src.stream);
    ASSERT_EQ(reader.open(), kOK);

    Sink sink;
    Exif_CompCopyistEx copyist(sink.stream);
    // Differs in length and content from the source's 30 and 20 byte segments, so reading it back
    // tells a replaced segment from a kept one.
    Bytes registered(64, 'R');
    EXPECT_EQ(copyist.copyImage(), kWrongState);
    ASSERT_EQ(copyist.openOn(reader), kOK);
    ASSERT_EQ(copyist.setAPP2(registered.data(), std::uint32_t(registered.size())), kOK);
    // A segment's length field is 16 bits wide and counts its own two bytes, so a payload of
    // 65,534 would need 65,536. Neither refused call may disturb the segment registered before,
    // which is read back further down.
    EXPECT_EQ(copyist.setAPP2(registered.data(), 0), kBadArgument);
    EXPECT_EQ(copyist.setAPP2(registered.data(), 65534), kBadArgument);
    ASSERT_EQ(copyist.copyCompThumbnail(), kOK);
    ASSERT_EQ(copyist.copyImage(), kOK);
    ASSERT_EQ(copyist.close(), kOK);
    const Bytes copy = sink.bytes();

    EXPECT_EQ(oracle::libjpegDecode(copy), oracle::libjpegDecode(src.bytes));
    // From the quantisation tables on, the file is the source's.
    EXPECT_TRUE(std::equal(copy.begin() + std::ptrdiff_t(find(copy, 0xDB)), copy.end(),
                           src.bytes.begin() + std::ptrdiff_t(find(src.bytes, 0xDB)), src.bytes.end()));
    EXPECT_GE(oracle::expectExiv2ReadsEveryTag(copy, "CopyistEx"), 10);

    Source out(copy);
    Exif_CompReader back(out.stream);
    ASSERT_EQ(back.open(), kOK);
    // One segment, not three: a registered APP2 takes the place of the source's two instead of
    // joining them.
    ASSERT_EQ(back.app2Count(), 1);
    Bytes app2(64);
    ASSERT_EQ(back.readAPP2(0, app2.data(), 64), kOK);
    EXPECT_EQ(app2, registered);
    EXPECT_LT(find(copy, 0xE2), find(copy, 0xDB));  // right after the APP1 segment
    EXPECT_EQ(thumbnailOf(back), thumb);
    std::uint32_t value = 0;
    ASSERT_EQ(back.exifIFD()->intValueAt(0xA003, &value), kOK);
    EXPECT_EQ(value, 32u);  // the reader's image height
    ASSERT_EQ(back.exifIFD()->intValueAt(0xA002, &value), kOK);
    EXPECT_EQ(value, 40u);  // the source's
    ASSERT_EQ(back.exifIFD()->intValueAt(0xA001, &value), kOK);
    EXPECT_EQ(value, 65535u);
    TIFF_Rational xres = {};
    ASSERT_EQ(back.ifd0()->valueAt(0x011A, &xres), kOK);
    EXPECT_EQ(xres.numerator, 720000u);  // the source's SHORT gives way to the default
    TIFF_Rational yres = {};
    ASSERT_EQ(back.ifd0()->valueAt(0x011B, &yres), kOK);
    EXPECT_EQ(yres.numerator, 300u);  // and the tags after it are still copied
    ASSERT_EQ(back.ifd0()->intValueAt(0x0128, &value), kOK);
    EXPECT_EQ(value, 3u);
    // Both tags are four bytes with no terminating zero, hence memcmp. The source has neither of
    // them, so the values must come from the copyist.
    std::uint8_t bytes[4];
    ASSERT_EQ(back.exifIFD()->valueAt(0x9101, bytes), kOK);
    EXPECT_EQ(std::memcmp(bytes, "\1\2\3\0", 4), 0);
    ASSERT_EQ(back.exifIFD()->valueAt(0x9000, bytes), kOK);
    EXPECT_EQ(std::memcmp(bytes, "0230", 4), 0);
    EXPECT_EQ(back.exifIFD()->search(ExifTag::DateTimeOriginal), nullptr);  // not among the fixed tags

    // Segments may be registered before openOn. With one byte each, the 513th is refused for the
    // number of segments and not for its size.
    Exif_CompCopyistEx many(sink.stream);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(many.setAPP2(registered.data(), 1), kOK);
    EXPECT_EQ(many.setAPP2(registered.data(), 1), kBadArgument);
}

// Both copyists get the same sparse source and must complete their usual sequence of calls on it,
// filling in the missing version and leaving out the missing thumbnail.
TEST(Exif_Copyists, SourceWithoutExifVersionOrThumbnail)
{
    // A camera file whose Exif IFD has no ExifVersion and which has no thumbnail directory.
    Ifd ifd0;
    ifd0.entries = {fixtures::asciiEntry(0x010F, "KORVALUX")};
    auto exif = std::make_shared<Ifd>();
    exif->entries = {fixtures::asciiEntry(0x9003, "2024:05:17 10:20:30")};
    ifd0.children = {{0x8769, exif}};
    Source src(exifJpeg(false, {}, fixtures::buildTiff(ifd0)));
    const auto pixels = oracle::libjpegDecode(src.bytes);
    ASSERT_FALSE(pixels.empty());
    auto exifVersionOf = [](const Bytes& file) {
        Source out(file);
        Exif_CompReader back(out.stream);
        // The question marks remain if the file does not open, has no Exif directory or yields no
        // value, so such a failure cannot pass for "0230". The string's four characters are
        // exactly the tag's four bytes.
        std::string version(4, '?');
        if (back.open() == kOK && back.exifIFD())
            back.exifIFD()->valueAt(ExifTag::ExifVersion, version.data());
        return version;
    };

    // The copy gets the library's ExifVersion, as the writers write it, not four zero bytes.
    {
        Exif_CompReader reader(src.stream);
        ASSERT_EQ(reader.open(), kOK);
        Sink sink;
        Exif_CompCopyist copyist(sink.stream);
        ASSERT_EQ(copyist.openOn(reader), kOK);
        ASSERT_EQ(copyist.copySubfiles(), kOK);
        // With no IFD1 in the source this step has nothing to copy, yet it must report success, so
        // callers need not test for a thumbnail first.
        ASSERT_EQ(copyist.copyThumbnail(), kOK);
        ASSERT_EQ(copyist.copyImage(), kOK);
        ASSERT_EQ(copyist.close(), kOK);
        EXPECT_EQ(exifVersionOf(sink.bytes()), "0230");
        EXPECT_EQ(oracle::libjpegDecode(sink.bytes()), pixels);
    }
    // The fixed-tag copy of a file without a thumbnail is a whole file without one.
    {
        Exif_CompReader reader(src.stream);
        ASSERT_EQ(reader.open(), kOK);
        Sink sink;
        Exif_CompCopyistEx copyist(sink.stream);
        ASSERT_EQ(copyist.openOn(reader), kOK);
        ASSERT_EQ(copyist.copyCompThumbnail(), kOK);
        ASSERT_EQ(copyist.copyImage(), kOK);
        ASSERT_EQ(copyist.close(), kOK);
        EXPECT_EQ(oracle::libjpegDecode(sink.bytes()), pixels);
        EXPECT_EQ(exifVersionOf(sink.bytes()), "0230");
        Source out(sink.bytes());
        Exif_CompReader back(out.stream);
        ASSERT_EQ(back.open(), kOK);
        EXPECT_EQ(back.ifd1(), nullptr);
    }
}

// IFD1 gives the thumbnail offset (0x0201) as a SHORT where a LONG belongs. Both copyists refuse
// it, but with different codes: kTiffParameter from one and kTagType from the other. A caller that
// tells errors apart has to know both.
TEST(Exif_Copyists, ThumbnailOffsetOfTheWrongType)
{
    Ifd ifd0;
    auto exif = std::make_shared<Ifd>();
    exif->entries = {fixtures::longEntry(0xA002, 1)};
    ifd0.children = {{0x8769, exif}};
    ifd0.next = std::make_shared<Ifd>();
    ifd0.next->entries = {fixtures::shortEntry(0x0201, 8), fixtures::longEntry(0x0202, 10)};
    Source src(exifJpeg(false, {}, fixtures::buildTiff(ifd0)));
    Exif_CompReader reader(src.stream);
    ASSERT_EQ(reader.open(), kOK);
    // Each copyist gets a destination of its own, while the reader is shared. Copies are abandoned
    // after the error, since the result code is all that is tested.
    Sink a, b;
    Exif_CompCopyist comp(a.stream);
    ASSERT_EQ(comp.openOn(reader), kOK);
    ASSERT_EQ(comp.copySubfiles(), kOK);
    EXPECT_EQ(comp.copyThumbnail(), kTiffParameter);
    Exif_CompCopyistEx ex(b.stream);
    ASSERT_EQ(ex.openOn(reader), kOK);
    EXPECT_EQ(ex.copyCompThumbnail(), kTagType);
}

TEST(Exif_UncompCopyist, CopiesStripsOfImageAndThumbnail)
{
    // The two runs also differ in byte order and in their optional directory: big-endian with a
    // GPS directory for planar data, little-endian with an interoperability directory otherwise.
    // Each run thus checks that one directory is copied and that the other is not invented.
    for (bool planar : {false, true}) {
        Sink written;
        auto image = oracle::testImage(300, 40);
        auto thumbnail = oracle::testImage(20, 12, 5);
        short rc;
        if (planar) {
            Exif_UncompPlanarRGBWriter w(written.stream, TIFF_ByteOrderMM);
            ASSERT_EQ(w.open(), kOK);
            const std::uint8_t version[4] = {2, 3, 0, 0};
            ASSERT_EQ(w.gpsIFD()->add(0, 1, 4), kOK);
            ASSERT_EQ(w.gpsIFD()->atPut(0, version), kOK);
            rc = w.writeAll(image.get(), thumbnail.get());
            ASSERT_EQ(w.close(), kOK);
        } else {
            Exif_UncompRGBWriter w(written.stream);
            ASSERT_EQ(w.open(), kOK);
            // Type 2 with count 4 holds the three characters of "R98" and the terminating zero.
            ASSERT_EQ(w.interoperabilityIFD()->add(1, 2, 4), kOK);
            ASSERT_EQ(w.interoperabilityIFD()->atPut(1, "R98"), kOK);
            rc = w.writeAll(image.get(), thumbnail.get());
            ASSERT_EQ(w.close(), kOK);
        }
        ASSERT_EQ(rc, kOK);
        Source src(written.bytes());
        Exif_UncompReader reader(src.stream);
        ASSERT_EQ(reader.open(), kOK);
        Sink sink;
        Exif_UncompCopyist copyist(sink.stream);
        EXPECT_EQ(copyist.copyImage(), kWrongState);
        ASSERT_EQ(copyist.openOn(reader), kOK);
        ASSERT_EQ(copyist.copySubfiles(), kOK);
        ASSERT_EQ(copyist.copyThumbnail(), kOK);
        ASSERT_EQ(copyist.copyImage(), kOK);
        ASSERT_EQ(copyist.close(), kOK);
        const Bytes copy = sink.bytes();
        // The strips are copied as they stand, so the pixels must match exactly and no tolerance
        // is allowed.
        EXPECT_EQ(oracle::libtiffRGB(copy), oracle::pixelsOf(*image)) << planar;
        EXPECT_EQ(oracle::tiffinfoProblems(copy), "");
        EXPECT_GE(oracle::expectExiv2ReadsEveryTag(copy, planar ? "planar copy" : "copy"), 15);
        Source out(copy);
        Exif_UncompReader back(out.stream);
        ASSERT_EQ(back.open(), kOK);
        EXPECT_EQ(back.byteOrder(), planar ? TIFF_ByteOrderMM : TIFF_ByteOrderII);
        EXPECT_EQ(back.gpsIFD() != nullptr, planar);
        EXPECT_EQ(back.interoperabilityIFD() != nullptr, !planar);
        ASSERT_NE(back.ifd1(), nullptr);
        TIFF_RGBReader thumb(*back.ifd1());
        ASSERT_EQ(thumb.analyze(), kOK);
        // readRGB hands the new image to the caller, which is why the test deletes it once the
        // pixels are compared.
        Image_RGB* t = nullptr;
        ASSERT_EQ(thumb.readRGB(t), kOK);
        EXPECT_EQ(oracle::pixelsOf(*t), oracle::pixelsOf(*thumbnail));
        delete t;
    }
}

TEST(TIFF_Copyist, StripTablesOfTheDestination)
{
    // A source of one 100-byte strip.
    Ifd ifd;
    // Tags 273 and 279 are the strip's offset and byte count: 100 bytes from 200 on, ending at the
    // file size of 300 set below. The directory is far shorter than 200 bytes, so resize fills the
    // whole strip with 0x42.
    ifd.entries = {fixtures::longEntry(273, 200), fixtures::longEntry(279, 100)};
    Bytes file = fixtures::buildTiff(ifd);
    file.resize(300, 0x42);
    Source src(file);
    TIFF_Storage srcStorage(src.stream);
    ASSERT_EQ(srcStorage.open(), kOK);
    TIFF_Subfile source(srcStorage);
    ASSERT_EQ(source.read(srcStorage.firstIFDOffset()), kOK);

    // Makes a destination directory and copies the strip into it. offsetType is 3 for SHORT or 4
    // for LONG, count the length of both strip tables (0 leaves them out), and filler the bytes
    // allocated beforehand to push the strip's offset up. A failed ASSERT leaves just this lambda,
    // so the remaining cases still run.
    const auto destination = [&](std::uint16_t offsetType, std::uint32_t count, std::uint32_t filler, short expected) {
        Sink sink;
        TIFF_Storage storage(sink.stream);
        ASSERT_EQ(storage.createAs(TIFF_ByteOrderII), kOK);
        std::uint32_t at = 0;
        ASSERT_EQ(storage.allocate(filler, at), kOK);
        TIFF_Subfile dir(storage);
        if (count) {
            ASSERT_EQ(dir.add(273, offsetType, count), kOK);
            ASSERT_EQ(dir.add(279, 4, count), kOK);
        }
        ASSERT_EQ(dir.write(), kOK);
        EXPECT_EQ(TIFF_Copyist(source, dir).copy(), expected) << offsetType << " " << count << " " << filler;
        if (expected == kOK) {
            std::uint32_t offset = 0;
            ASSERT_EQ(dir.intValueAt(273, &offset), kOK);
            // The last byte of the strip shows that all 100 were copied. The next check has the
            // strip end exactly at the end of the storage.
            EXPECT_EQ(sink.stream.block()[offset + 99], 0x42);
            EXPECT_EQ(offset + 100, storage.size());
        }
    };
    destination(4, 1, 0, kOK);
    // About a thousand bytes in, the offset still fits 16 bits, so a SHORT table is accepted.
    destination(3, 1, 1000, kOK);
    destination(3, 1, 70000, kTiffParameter);  // a SHORT offset beyond 65,535
    // The source has one strip, so a table with two entries does not match it.
    destination(4, 2, 0, kTagCount);
    destination(4, 0, 0, kWrongState);  // no strip tags in the destination
}

// A source directory that holds a tag twice: only the entry that reads give (the first) is copied, so a
// destination tag shaped like the second is never filled with the first one's longer value.
TEST(Exif_UncompCopyist, TagHeldTwiceInTheSourceIsCopiedOnce)
{
    Ifd ifd0;
    // The first entry's value is over 250 bytes long, the second's is 4 with its terminating zero.
    // Copying the first into room made for the second would run far past its end.
    ifd0.entries = {fixtures::asciiEntry(0x013B, std::string(252, 'a')), fixtures::asciiEntry(0x013B, "abc")};
    auto exif = std::make_shared<Ifd>();
    exif->entries = {fixtures::longEntry(0xA002, 1)};
    ifd0.children = {{0x8769, exif}};
    Source src(fixtures::buildTiff(ifd0));
    Exif_UncompReader reader(src.stream);
    ASSERT_EQ(reader.open(), kOK);
    Sink sink;
    Exif_UncompCopyist copyist(sink.stream);
    ASSERT_EQ(copyist.openOn(reader), kOK);
    ASSERT_EQ(copyist.ifd0()->add(0x013B, 2, 4), kOK);  // the caller's Artist, shaped like the second entry
    ASSERT_EQ(copyist.copySubfiles(), kOK);
    // The caller's entry keeps its count of 4 and is not enlarged to suit the source's longer
    // value.
    EXPECT_EQ(copyist.ifd0()->countAt(0x013B), 4u);
    // Closing is accepted although neither the thumbnail nor the image was copied.
    EXPECT_EQ(copyist.close(), kOK);
}
