/*
 * Checks the TIFF strip readers and writers against libtiff as an independent judge. On the
 * reading side a TiffIn opens the bytes and reads the first directory, analyze() validates the
 * tags, and the read calls then hand over images that the caller must free. On the writing side a
 * TiffOut offers an empty directory, writeInformation() lays out the tags and strips, a pixel call
 * fills them, and bytes() links the directory into the header. Files go through both directions,
 * in both byte orders, and for RGB in both planar layouts. Bad tags are expected to be refused by
 * analyze(), before pixels are read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ImageFixtures.h"
#include "TiffOracle.h"
#include "imaging/ExifEntries.h"
#include "imaging/ImagingResult.h"
#include "imaging/TIFF_Reader.h"
#include "imaging/TIFF_Writer.h"

using namespace imaging;
using fixtures::Bytes;
using fixtures::Ifd;

using oracle::pixelsOf;

namespace {

std::unique_ptr<Image_RGB> rgbImage(int w, int h, int seed = 0) { return oracle::testImage(w, h, seed); }

// A TIFF file held in memory with its first directory read.
struct TiffIn {
    // The members depend on one another from top to bottom: the stream reads bytes through size,
    // the storage uses the stream, and the directory uses the storage. Reordering them would
    // construct an object on top of one that does not exist yet.
    Bytes bytes;
    std::uint32_t size;
    FileStream stream;
    TIFF_Storage storage{stream};
    TIFF_Subfile dir{storage};
    short rc;
    explicit TiffIn(Bytes b) : bytes(std::move(b)), size(std::uint32_t(bytes.size()))
    {
        stream.open(bytes.data(), &size, false);
        // rc keeps the first failure. The directory is read only when the header was accepted,
        // because its offset comes from there.
        rc = storage.open();
        if (!rc)
            rc = dir.read(storage.firstIFDOffset());
    }
};

// A TIFF file being written into memory, one directory.
struct TiffOut {
    // storage and dir are pointers because they can be made only after the stream has its buffer
    // and createAs has set the byte order. Declared after the stream, they are also destroyed
    // before it.
    MemoStream stream;
    std::unique_ptr<TIFF_Storage> storage;
    std::unique_ptr<TIFF_Subfile> dir;
    explicit TiffOut(std::uint16_t order = TIFF_ByteOrderII, std::uint32_t capacity = 1 << 22)
    {
        stream.initialize(capacity);
        storage = std::make_unique<TIFF_Storage>(stream);
        storage->createAs(order);
        dir = std::make_unique<TIFF_Subfile>(*storage);
    }
    Bytes bytes()
    {
        // Stores the directory's offset in the header, without which a reader could not find it.
        // Call this after the writer has finished, since the copy holds just what the stream
        // contains at that moment.
        storage->setFirstIFDOffset(dir->offset());
        return Bytes(stream.block(), stream.block() + stream.size());
    }
};

std::unique_ptr<Image_YCC> yccImage(int w, int h, short hf, short vf)
{
    auto image = std::make_unique<Image_YCC>(hf, vf);
    image->create(w, h);
    // Samples vary with their index, modulo 256, and the three planes use different formulas, so a
    // shifted row or swapped chroma planes change the result.
    for (int i = 0; i < w * h; ++i)
        image->y()[i] = std::uint8_t(i * 5 + 1);
    // The chroma dimensions are asked of the image after create(), as they follow from the size
    // and the subsampling factors.
    for (int i = 0; i < image->chromaWidth() * image->chromaHeight(); ++i) {
        image->cb()[i] = std::uint8_t(100 + i);
        image->cr()[i] = std::uint8_t(200 - i);
    }
    return image;
}

std::vector<std::uint32_t> longs(const TIFF_Subfile& dir, std::uint16_t tag)
{
    // intValueAt fills in as many values as the tag counts, so the vector needs its full size
    // before the call.
    std::vector<std::uint32_t> v(dir.countAt(tag));
    dir.intValueAt(tag, v.data());
    return v;
}

}  // namespace

TEST(TIFF_RGBReader, ReadsLibtiffFilesToLibtiffsPixels)
{
    // Twelve files: two byte orders, two planar layouts and three strip heights.
    for (bool big : {false, true})
        for (bool planar : {false, true})
            for (std::uint32_t rows : {1u, 4u, 7u}) {
                const Bytes file = oracle::writeWithLibtiff({.rowsPerStrip = rows, .bigEndian = big, .planar = planar});
                TiffIn in(file);
                ASSERT_EQ(in.rc, kOK);
                TIFF_RGBReader reader(in.dir);
                ASSERT_EQ(reader.analyze(), kOK) << big << planar << rows;
                Image_RGB* image = nullptr;
                ASSERT_EQ(reader.readRGB(image), kOK);
                // The reader hands over ownership through the raw pointer, so it is wrapped at
                // once and a later failed check cannot leak it.
                std::unique_ptr<Image_RGB> owned(image);
                EXPECT_EQ(pixelsOf(*image), oracle::libtiffRGB(file)) << big << planar << rows;
                EXPECT_TRUE(reader.isCompleted());

                // The same pixels in bands of 3 rows.
                ASSERT_EQ(reader.analyze(), kOK);
                std::vector<std::uint8_t> banded;
                while (!reader.isCompleted()) {
                    Image_RGB* band = nullptr;
                    // Bands of 3 rows do not line up with strips of 4 or 7 rows, so the reader has
                    // to carry on from the middle of a strip.
                    ASSERT_EQ(reader.readRGBLines(band, 3), kOK);
                    std::unique_ptr<Image_RGB> ownedBand(band);
                    const auto p = pixelsOf(*band);
                    banded.insert(banded.end(), p.begin(), p.end());
                }
                EXPECT_EQ(banded, pixelsOf(*image));
                Image_RGB* none = nullptr;
                // A finished reader refuses more lines with kWrongState. Zero lines give
                // kBadArgument even in that state, so the argument is checked before the state.
                EXPECT_EQ(reader.readRGBLines(none, 3), kWrongState);
                EXPECT_EQ(reader.readRGBLines(none, 0), kBadArgument);
            }
}

TEST(TIFF_RGBReader, RefusesWhatItCannotRead)
{
    // 10 x 7, 4 rows per strip: byte counts 120 and 90.
    const auto chunky = [](std::vector<std::uint32_t> counts, std::vector<fixtures::Entry> more = {}) {
        Ifd ifd;
        ifd.entries = {fixtures::longEntry(256, 10),
                       fixtures::longEntry(257, 7),
                       fixtures::Entry{258, 3, 3, {8, 8, 8}},
                       fixtures::shortEntry(259, 1),
                       fixtures::shortEntry(262, 2),
                       fixtures::Entry{273, 4, 2, {400, 520}},
                       fixtures::shortEntry(277, 3),
                       fixtures::longEntry(278, 4),
                       fixtures::Entry{279, 4, std::uint32_t(counts.size()), {counts.begin(), counts.end()}},
                       fixtures::rationalEntry(282, 72, 1),
                       fixtures::rationalEntry(283, 72, 1),
                       fixtures::shortEntry(296, 2)};
        for (auto& e : more) {
            // An entry in more replaces the standard entry with the same tag; one with count 0
            // just removes it, which is how a case leaves a tag out.
            std::erase_if(ifd.entries, [&](const fixtures::Entry& x) { return x.tag == e.tag; });
            if (e.count)
                ifd.entries.push_back(e);
        }
        // TIFF requires directory entries in ascending tag order, and replaced entries were
        // appended at the end.
        std::sort(ifd.entries.begin(), ifd.entries.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
        Bytes file = fixtures::buildTiff(ifd);
        file.resize(700, 0x5A);
        return file;
    };
    {
        TiffIn good(chunky({120, 90}));
        TIFF_RGBReader reader(good.dir);
        ASSERT_EQ(reader.analyze(), kOK);
        Image_RGB* image = nullptr;
        EXPECT_EQ(reader.readRGB(image), kOK);
        delete image;
    }
    {
        // The second strip is declared one byte short of its 90. analyze() accepts this, and the
        // error appears only when the rows of that strip are wanted.
        TiffIn shortStrip(chunky({120, 89}));
        TIFF_RGBReader reader(shortStrip.dir);
        ASSERT_EQ(reader.analyze(), kOK);
        Image_RGB* band = nullptr;
        ASSERT_EQ(reader.readRGBLines(band, 4), kOK);  // the first strip is whole
        delete band;
        // band still holds the address of the deleted image here. The failing call has to
        // overwrite it with null, or the caller could free it twice.
        EXPECT_EQ(reader.readRGBLines(band, 4), kTiffParameter);
        EXPECT_EQ(band, nullptr);
    }
    const fixtures::Entry absent{0, 0, 0, {}};
    // The cases separate the kinds of refusal: kUnsupported for formats that exist but are not
    // handled, kTagAbsent for missing tags, kTagCount for tables of different lengths and
    // kTiffParameter for impossible values. Two strips per plane need 2 x 3 = 6 table entries in
    // planar layout, but 2 are given. Thirty strips are far more than the two that 7 rows at 4 per
    // strip call for.
    const struct {
        const char* name;
        Bytes file;
        short expected;
    } cases[] = {
        {"LZW", oracle::writeWithLibtiff({.compression = 5}), kUnsupported},
        {"planar with 2 strips per plane but 2 strips", chunky({120, 90}, {fixtures::shortEntry(284, 2)}),
         kTiffParameter},
        {"no XResolution", oracle::writeWithLibtiff({.withResolution = false}), kTagAbsent},
        {"grey", chunky({120, 90}, {fixtures::shortEntry(262, 1)}), kWrongPhotometric},
        {"no photometric", chunky({120, 90}, {fixtures::Entry{262, 3, 0, {}}}), kTagAbsent},
        {"4 bits", chunky({120, 90}, {fixtures::Entry{258, 3, 3, {4, 4, 4}}}), kUnsupported},
        {"two samples", chunky({120, 90}, {fixtures::shortEntry(277, 2)}), kUnsupported},
        {"planar 3", chunky({120, 90}, {fixtures::shortEntry(284, 3)}), kTiffParameter},
        {"resolution unit 4", chunky({120, 90}, {fixtures::shortEntry(296, 4)}), kTiffParameter},
        {"rows per strip 0", chunky({120, 90}, {fixtures::longEntry(278, 0)}), kTiffParameter},
        {"three strips for two", chunky({120, 90, 0}), kTagCount},
        {"strip table larger than any image",
         chunky({120, 90}, {fixtures::Entry{273, 4, 30, std::vector<std::uint64_t>(30, 400)},
                            fixtures::Entry{279, 4, 30, std::vector<std::uint64_t>(30, 9)}}),
         kTiffParameter},
        {"width 0", chunky({120, 90}, {fixtures::longEntry(256, 0)}), kTiffParameter},
        {"huge width", chunky({120, 90}, {fixtures::longEntry(256, 0x40000000)}), kTiffParameter},
        {"no strip offsets", chunky({120, 90}, {fixtures::Entry{273, 4, 0, {}}}), kTagAbsent},
    };
    for (const auto& t : cases) {
        TiffIn in(t.file);
        ASSERT_EQ(in.rc, kOK) << t.name;
        TIFF_RGBReader reader(in.dir);
        EXPECT_EQ(reader.analyze(), t.expected) << t.name;
        // Starts from an invalid non-null pointer to prove that a refused read still sets the
        // output to null. The value must not be dereferenced or deleted.
        Image_RGB* image = reinterpret_cast<Image_RGB*>(1);
        EXPECT_EQ(reader.readRGB(image), kWrongState) << t.name;
        EXPECT_EQ(image, nullptr);
    }
}

TEST(TIFF_YCCReader, ReadsDataUnitsAsLibtiffStoresThem)
{
    // The widths and heights are multiples of H and V, so the data units cover the planes exactly
    // and no padding has to be allowed for in the comparison.
    const struct {
        std::uint16_t h, v;
        std::uint32_t width, height, rows;
    } cases[] = {{2, 1, 10, 7, 4}, {2, 2, 10, 8, 4}, {1, 1, 5, 3, 2}, {2, 2, 6, 6, 6}};
    for (const auto& t : cases)
        for (bool big : {false, true}) {
            const Bytes file = oracle::writeWithLibtiff({.width = t.width,
                                                         .height = t.height,
                                                         .rowsPerStrip = t.rows,
                                                         .bigEndian = big,
                                                         .ycc = true,
                                                         .h = t.h,
                                                         .v = t.v});
            TiffIn in(file);
            ASSERT_EQ(in.rc, kOK);
            TIFF_YCCReader reader(in.dir);
            ASSERT_EQ(reader.analyze(), kOK) << t.h << t.v;
            Image_YCC* image = nullptr;
            ASSERT_EQ(reader.readYCC(image), kOK);
            std::unique_ptr<Image_YCC> owned(image);
            EXPECT_EQ(image->h(), t.h);
            EXPECT_EQ(image->v(), t.v);
            EXPECT_EQ(image->positioning(), 1);  // the TIFF default: centred
            // Pack the planes back into data units: they must be libtiff's raw strips.
            Bytes units;
            for (const Bytes& strip : oracle::libtiffRawStrips(file))
                units.insert(units.end(), strip.begin(), strip.end());
            Bytes ours;
            // Visits one data unit per step. With 2 x 2 sampling and width 10, the unit at x = 4,
            // y = 2 takes luma columns 4 and 5 of rows 2 and 3, then the chroma sample at 2 / 2 *
            // 5 + 4 / 2 = 7.
            for (int y = 0; y < image->height(); y += t.v)
                for (int x = 0; x < image->width(); x += t.h) {
                    for (int j = 0; j < t.v; ++j)
                        for (int i = 0; i < t.h; ++i)
                            ours.push_back(image->y()[(y + j) * image->width() + x + i]);
                    ours.push_back(image->cb()[y / t.v * image->chromaWidth() + x / t.h]);
                    ours.push_back(image->cr()[y / t.v * image->chromaWidth() + x / t.h]);
                }
            EXPECT_EQ(ours, units) << t.h << t.v << big;
        }
}

TEST(TIFF_YCCReader, RefusesBadParameters)
{
    // Describes a 16 x 8 image with 2 x 2 sampling in a single strip: 8 x 4 data units of 6 bytes
    // are 192. The strip at 300 ends at 492, inside the 600 bytes.
    const auto ycc = [](std::vector<fixtures::Entry> more) {
        Ifd ifd;
        ifd.entries = {fixtures::longEntry(256, 16),          fixtures::longEntry(257, 8),
                       fixtures::Entry{258, 3, 3, {8, 8, 8}}, fixtures::shortEntry(259, 1),
                       fixtures::shortEntry(262, 6),          fixtures::Entry{273, 4, 1, {300}},
                       fixtures::shortEntry(277, 3),          fixtures::longEntry(278, 8),
                       fixtures::Entry{279, 4, 1, {192}},     fixtures::rationalEntry(282, 72, 1),
                       fixtures::rationalEntry(283, 72, 1),   fixtures::shortEntry(296, 2),
                       fixtures::Entry{530, 3, 2, {2, 2}}};
        // Works like the RGB builder, except that a replaced tag is always put back, so this
        // helper cannot leave a tag out.
        for (auto& e : more) {
            std::erase_if(ifd.entries, [&](const fixtures::Entry& x) { return x.tag == e.tag; });
            ifd.entries.push_back(e);
        }
        std::sort(ifd.entries.begin(), ifd.entries.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
        Bytes file = fixtures::buildTiff(ifd);
        file.resize(600, 0x33);
        return file;
    };
    // The three luma weights are given in thousandths: 299, 587, 114 would mean 0.299, 0.587 and
    // 0.114.
    const auto coefficients = [](std::uint64_t r, std::uint64_t g, std::uint64_t b) {
        return fixtures::Entry{529, 5, 3, {r, 1000, g, 1000, b, 1000}};
    };
    // V may not exceed H, and the width must be a multiple of H. A strip of 3 rows would split a
    // unit row when V is 2. Weights of 500, 587 and 114 add up to 1.201 and are refused, while the
    // BT.709 case is cut by integer division to 212, 715 and 72, adds up to 0.999 and is accepted,
    // so the sum is checked with a tolerance.
    const struct {
        const char* name;
        Bytes file;
        short expected;
    } cases[] = {
        {"2x2", ycc({}), kOK},
        {"subsampling 1, 2", ycc({fixtures::Entry{530, 3, 2, {1, 2}}}), kTiffParameter},
        {"width 15 with H 2", ycc({fixtures::longEntry(256, 15)}), kTiffParameter},
        {"subsampling 3", ycc({fixtures::Entry{530, 3, 2, {3, 1}}}), kTiffParameter},
        {"subsampling 4", ycc({fixtures::Entry{530, 3, 2, {4, 2}}}), kUnsupported},
        {"positioning 3", ycc({fixtures::shortEntry(531, 3)}), kTiffParameter},
        {"zero coefficient denominator", ycc({fixtures::Entry{529, 5, 3, {299, 0, 587, 1000, 114, 1000}}}),
         kTiffParameter},
        {"green weight 0", ycc({coefficients(1000, 0, 0)}), kTiffParameter},
        {"weights not adding to 1", ycc({coefficients(500, 587, 114)}), kTiffParameter},
        {"BT.709 weights", ycc({coefficients(2126 / 10, 7152 / 10, 722 / 10)}), kOK},
        {"reference denominator 0", ycc({fixtures::Entry{532, 5, 6, {0, 1, 255, 1, 128, 0, 255, 1, 128, 1, 255, 1}}}),
         kTiffParameter},
        {"planar", ycc({fixtures::shortEntry(284, 2)}), kUnsupported},
        {"odd rows per strip with V 2",
         ycc({fixtures::longEntry(278, 3), fixtures::Entry{273, 4, 3, {300, 300, 300}},
              fixtures::Entry{279, 4, 3, {72, 72, 48}}}),
         kTiffParameter},
        {"RGB", ycc({fixtures::shortEntry(262, 2)}), kWrongPhotometric},
    };
    for (const auto& t : cases) {
        TiffIn in(t.file);
        ASSERT_EQ(in.rc, kOK) << t.name;
        TIFF_YCCReader reader(in.dir);
        EXPECT_EQ(reader.analyze(), t.expected) << t.name;
    }
    TiffIn in(ycc({}));
    TIFF_YCCReader reader(in.dir);
    ASSERT_EQ(reader.analyze(), kOK);
    Image_YCC* band = nullptr;
    // A band consists of whole unit rows. One line cannot hold a unit row of V = 2, and a request
    // for 5 lines is rounded down to 4.
    EXPECT_EQ(reader.readYCCLines(band, 1), kBadArgument);  // below V = 2
    ASSERT_EQ(reader.readYCCLines(band, 5), kOK);           // 4 lines
    EXPECT_EQ(band->height(), 4);
    delete band;
}

TEST(TIFF_Writers, StripGeometry)
{
    {
        TiffOut out;
        TIFF_RGBWriter writer(*out.dir);
        // A row takes 1000 x 3 = 3000 bytes and a strip 3 rows, so 100 rows make 33 strips of 9000
        // bytes and a last one with the single row left over.
        auto image = rgbImage(1000, 100);
        ASSERT_EQ(writer.writeInformation(image.get()), kOK);
        ASSERT_EQ(writer.writeRGB(image.get()), kOK);
        EXPECT_EQ(longs(*out.dir, 278), std::vector<std::uint32_t>{3});
        const auto counts = longs(*out.dir, 279);
        ASSERT_EQ(counts.size(), 34u);
        EXPECT_EQ(counts[0], 9000u);
        EXPECT_EQ(counts[32], 9000u);
        EXPECT_EQ(counts[33], 3000u);
    }
    {
        TiffOut out;
        TIFF_PlanarRGBWriter writer(*out.dir);
        // In planar layout a row of one plane takes 10000 bytes and gets a strip to itself, so 5
        // rows in 3 planes make 15 strips.
        auto image = rgbImage(10000, 5);
        ASSERT_EQ(writer.writeInformation(image.get()), kOK);
        ASSERT_EQ(writer.writeRGB(image.get()), kOK);
        const auto offsets = longs(*out.dir, 273);
        ASSERT_EQ(offsets.size(), 15u);
        for (std::size_t i = 1; i < offsets.size(); ++i)
            EXPECT_EQ(offsets[i], offsets[i - 1] + 10000) << i;  // R0..R4, G0..G4, B0..B4
        // Strip 5 is the first of the green plane. Pixels lie in the image as R, G, B, so its
        // first byte is sample 1 of the row.
        EXPECT_EQ(out.bytes()[offsets[5]], image->row(0)[1]);    // G0 starts with the first green sample
        // Strip 10 opens the blue plane, and its second byte belongs to pixel 1: sample 1 x 3 + 2
        // = 5.
        EXPECT_EQ(out.bytes()[offsets[10] + 1], image->row(0)[5]);
    }
    {
        // 4:2:2 of width 9: the strip geometry uses width 8 (unit row 16 bytes, 512 rows a strip).
        TiffOut out;
        TIFF_YCCWriter writer(*out.dir);
        // Width 8 makes 4 units of 4 bytes, and 512 rows of 16 bytes fill 8192. The 2000 rows
        // therefore need 4 strips, the last with 464 rows.
        ASSERT_EQ(writer.writeInformation(9, 2000, TIFF_YCCWriter::theYCCTemplate), kOK);
        EXPECT_EQ(out.dir->countAt(273), 4u);
        EXPECT_EQ(writer.writeInformation(1, 2000, nullptr), kBadArgument);
    }
    {
        // A directory that already holds StripOffsets with count 4 gets 4 strips whatever the image size.
        TiffOut out;
        ASSERT_EQ(out.dir->add(273, 4, 4), kOK);
        TIFF_RGBWriter writer(*out.dir);
        auto image = rgbImage(3, 2);
        ASSERT_EQ(writer.writeInformation(image.get()), kOK);
        EXPECT_EQ(out.dir->countAt(279), 4u);
        ASSERT_EQ(writer.writeRGB(image.get()), kOK);
        // Each of the 2 rows is 3 x 3 = 9 bytes and fills a strip; the two strips left over are
        // kept with a byte count of 0.
        EXPECT_EQ(longs(*out.dir, 279), (std::vector<std::uint32_t>{9, 9, 0, 0}));
    }
    {
        TiffOut out;
        TIFF_YCCWriter writer(*out.dir);
        // V = 2 with H = 1 is the same combination that the YCC reader refuses.
        EXPECT_EQ(writer.setYCCParams(1, 2, 1, nullptr), kBadArgument);
        // The middle weight has denominator 0. The call fails, but not without effect: weight 2 is
        // already the new one while weight 0 is still the old one. After kBadArgument a caller
        // cannot count on the previous weights.
        const Image_Rational zero[3] = {{1, 1}, {0, 0}, {1, 1}};
        EXPECT_EQ(writer.setYCCParams(2, 2, 1, zero), kBadArgument);
        short h, v, p;
        const Image_Rational* c;
        writer.getYCCParams(h, v, p, c);
        EXPECT_EQ(h, 2);
        EXPECT_EQ(v, 2);
        EXPECT_EQ(p, 1);
        EXPECT_EQ(c[2].numerator, 1u);  // copied from the last until the zero denominator
        EXPECT_EQ(c[0].numerator, 299u);
        EXPECT_EQ(writer.writeInformation(nullptr, nullptr), kBadArgument);
        // Weights the converters would divide by zero with.
        const Image_Rational flat[3] = {{1, 1}, {0, 1}, {0, 1}};
        EXPECT_EQ(writer.setYCCParams(2, 1, 2, flat), kBadArgument);
    }
}

TEST(TIFF_Writers, OutputPassesTiffinfoAndReadsBack)
{
    // Writes the same image chunky (kind 0) and planar (kind 1) in both byte orders. The file is
    // judged twice, by libtiff and by this library's reader, so an error made alike by writer and
    // reader still shows.
    for (std::uint16_t order : {TIFF_ByteOrderII, TIFF_ByteOrderMM})
        for (int kind = 0; kind < 2; ++kind) {
            TiffOut out(order);
            auto image = rgbImage(37, 23);
            if (kind == 0) {
                TIFF_RGBWriter writer(*out.dir);
                ASSERT_EQ(writer.writeInformation(image.get()), kOK);
                ASSERT_EQ(writer.writeRGB(image.get()), kOK);
            } else {
                TIFF_PlanarRGBWriter writer(*out.dir);
                ASSERT_EQ(writer.writeInformation(image.get()), kOK);
                ASSERT_EQ(writer.writeRGB(image.get()), kOK);
            }
            // The bytes are taken after writeRGB, because the copy has to include the strips and
            // the finished directory.
            const Bytes file = out.bytes();
            EXPECT_EQ(oracle::tiffinfoProblems(file), "");
            EXPECT_EQ(oracle::libtiffRGB(file), pixelsOf(*image)) << kind << order;
            TiffIn in(file);
            TIFF_RGBReader reader(in.dir);
            ASSERT_EQ(reader.analyze(), kOK);
            Image_RGB* back = nullptr;
            ASSERT_EQ(reader.readRGB(back), kOK);
            EXPECT_EQ(pixelsOf(*back), pixelsOf(*image));
            delete back;
        }
    // YCbCr: the data units equal libtiff's raw strips and read back to the same planes.
    const struct {
        short h, v;
        int w, ht;
    } layouts[] = {{2, 1, 10, 7}, {2, 2, 10, 8}, {1, 1, 5, 3}, {2, 2, 2000, 40}};
    for (const auto& l : layouts) {
        TiffOut out(TIFF_ByteOrderMM);
        auto image = yccImage(l.w, l.ht, l.h, l.v);
        TIFF_YCCWriter writer(*out.dir);
        ASSERT_EQ(writer.writeInformation(image.get()), kOK);
        ASSERT_EQ(writer.writeYCC(image.get()), kOK);
        const Bytes file = out.bytes();
        EXPECT_EQ(oracle::tiffinfoProblems(file), "");
        const auto strips = oracle::libtiffRawStrips(file);
        ASSERT_FALSE(strips.empty());
        // The first data unit: H x V luma samples row by row, then Cb and Cr.
        std::vector<std::uint8_t> unit;
        for (int j = 0; j < l.v; ++j)
            for (int i = 0; i < l.h; ++i)
                unit.push_back(image->y()[j * l.w + i]);
        unit.push_back(image->cb()[0]);
        unit.push_back(image->cr()[0]);
        // Compares the start of the first strip, which settles the order inside a unit. For 2 x 2
        // that is four luma bytes, from columns 0 and 1 of rows 0 and 1, then Cb and Cr.
        EXPECT_TRUE(std::equal(unit.begin(), unit.end(), strips[0].begin())) << l.h << l.v;
        TiffIn in(file);
        TIFF_YCCReader reader(in.dir);
        ASSERT_EQ(reader.analyze(), kOK) << l.h << l.v;
        Image_YCC* back = nullptr;
        ASSERT_EQ(reader.readYCC(back), kOK);
        std::unique_ptr<Image_YCC> owned(back);
        // A file without the positioning tag would read as 1, so a 2 shows that the writer stored
        // the tag and the reader used it.
        EXPECT_EQ(back->positioning(), 2);
        EXPECT_EQ(std::memcmp(back->y(), image->y(), std::size_t(l.w) * l.ht), 0);
        EXPECT_EQ(std::memcmp(back->cr(), image->cr(), std::size_t(image->chromaWidth()) * image->chromaHeight()), 0);
    }
}

TEST(TIFF_Writers, YCbCrFromRGBStoresAnOddLastRowAsAWholeUnitRow)
{
    // 4:2:0 centred from a raster of odd height: the directory records the height rounded up, and the stored
    // lower luma row of the last unit row repeats the upper one (in a single strip and in the last of several).
    for (std::uint32_t width : {6u, 2000u}) {
        TiffOut out;
        auto image = rgbImage(int(width), 7, 5);
        TIFF_YCCWriter writer(*out.dir);
        ASSERT_EQ(writer.setYCCParams(2, 2, 1, nullptr), kOK);
        // The height passed is the true 7. The writer rounds it up to 8, which makes 4 unit rows,
        // and the last of them has one source row.
        ASSERT_EQ(writer.writeInformation(std::uint32_t(width), 7, TIFF_YCCWriter::theYCCTemplate), kOK);
        ASSERT_EQ(writer.writeRGB(image.get()), kOK);
        const auto strips = oracle::libtiffRawStrips(out.bytes());
        ASSERT_FALSE(strips.empty());
        const Bytes& last = strips.back();
        // With 2 x 2 sampling a unit covers two columns and takes 6 bytes, so a unit row is 18
        // bytes for width 6 and 6000 for width 2000.
        const std::size_t unitRow = std::size_t(width) / 2 * 6;
        ASSERT_GE(last.size(), unitRow);
        // Walks the units of the last unit row, counted back from the end of the last strip. Bytes
        // 0 and 1 of a unit are the upper luma pair, 2 and 3 the lower pair, 4 and 5 Cb and Cr.
        for (std::size_t u = last.size() - unitRow; u < last.size(); u += 6) {
            EXPECT_EQ(last[u + 2], last[u]) << width << " unit " << u;
            EXPECT_EQ(last[u + 3], last[u + 1]) << width << " unit " << u;
        }
    }
}

TEST(TIFF_Writers, FailuresAreReported)
{
    // A stream too small for the pixels: the overrun is an error, not a cut file.
    TiffOut out(TIFF_ByteOrderII, 2000);
    TIFF_RGBWriter writer(*out.dir);
    auto image = rgbImage(40, 40);
    ASSERT_EQ(writer.writeInformation(image.get()), kOK);
    EXPECT_EQ(writer.writeRGB(image.get()), kNoRoom);
    EXPECT_EQ(writer.writeInformation(0, 5), kBadArgument);

    TiffOut planar;
    // The StripOffsets tag added beforehand fixes the number of strips at 4. writeInformation
    // keeps it, and the conflict with three planes of equal strip count is found by writeRGB.
    ASSERT_EQ(planar.dir->add(273, 4, 4), kOK);
    TIFF_PlanarRGBWriter planarWriter(*planar.dir);
    ASSERT_EQ(planarWriter.writeInformation(image.get()), kOK);
    EXPECT_EQ(planarWriter.writeRGB(image.get()), kTagCount);  // 4 strips: not a multiple of 3

    TiffOut ycc;
    TIFF_YCCWriter yccWriter(*ycc.dir);
    auto odd = yccImage(10, 8, 2, 2);
    ASSERT_EQ(yccWriter.writeInformation(odd.get()), kOK);
    TiffOut noTags;
    TIFF_YCCWriter bare(*noTags.dir);
    // The directory is empty, so the pixel call finds no strip tags to write by.
    EXPECT_EQ(bare.writeYCC(odd.get()), kTagAbsent);  // writeInformation first
}

TEST(TIFF_Writers, GPSInfoBecomesTheFirstDirectoryWithItsGPSDirectory)
{
    TiffOut out(TIFF_ByteOrderMM);
    const std::uint8_t version[4] = {2, 2, 0, 0};
    // The list ends with an entry of zeros and a null value. Tag 0 is also a real GPS tag, the
    // version stored by the first entry, so the end cannot be told from the tag number alone.
    const TIFF_Entry gps[] = {{0, 1, 4, version}, {0, 0, 0, nullptr}};
    TIFF_RGBWriter writer(*out.dir);
    auto image = rgbImage(8, 8);
    EXPECT_EQ(writer.writeGPSInfo(image.get(), nullptr, *out.storage), kBadArgument);
    ASSERT_EQ(writer.writeGPSInfo(image.get(), gps, *out.storage), kOK);
    ASSERT_EQ(writer.writeRGB(image.get()), kOK);
    // writeGPSInfo links the directory into the header itself. The file is therefore copied
    // straight from the stream instead of through bytes(), which would set the offset and hide a
    // missing link.
    EXPECT_EQ(out.storage->firstIFDOffset(), out.dir->offset());
    const Bytes file(out.stream.block(), out.stream.block() + out.stream.size());
    TiffIn in(file);
    ASSERT_EQ(in.rc, kOK);
    std::uint32_t gpsOffset = 0;
    // Tag 34853 holds the offset of the GPS directory, which is then read as a second directory
    // from the same storage.
    ASSERT_EQ(in.dir.intValueAt(34853, &gpsOffset), kOK);
    TIFF_Subfile gpsDir(in.storage);
    ASSERT_EQ(gpsDir.read(gpsOffset), kOK);
    std::uint8_t back[4] = {};
    ASSERT_EQ(gpsDir.valueAt(0, back), kOK);
    EXPECT_EQ(std::memcmp(back, version, 4), 0);
    // The additional directory must not disturb the image: libtiff still has to find the same
    // pixels.
    EXPECT_EQ(oracle::libtiffRGB(file), pixelsOf(*image));
}

TEST(TIFF_Writers, GPSTemplateReferencesAreReadByLibtiff)
{
    // The one-letter reference texts are stored with their NUL: libtiff ignores such a tag of count 1.
    TiffOut out;
    TIFF_RGBWriter writer(*out.dir);
    auto image = rgbImage(8, 8);
    ASSERT_EQ(writer.writeGPSInfo(image.get(), GPS_Entries, *out.storage), kOK);
    ASSERT_EQ(writer.writeRGB(image.get()), kOK);
    const Bytes file(out.stream.block(), out.stream.block() + out.stream.size());
    // The expected texts are those of the GPS_Entries template. Tag 18, the map datum, is the one
    // text longer than a single letter.
    const struct {
        std::uint32_t tag;
        const char* text;
    } refs[] = {{1, "N"},  {3, "E"},  {9, "V"},  {10, "2"}, {12, "K"}, {14, "M"},
                {16, "M"}, {19, "N"}, {21, "E"}, {23, "M"}, {25, "K"}, {18, "TOKYO"}};
    for (const auto& r : refs)
        EXPECT_EQ(oracle::libtiffGPSText(file, r.tag), r.text) << r.tag;
}
