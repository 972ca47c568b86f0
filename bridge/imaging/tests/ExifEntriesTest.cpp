/*
 * Checks the tag tables that describe Exif directories, first as data and then in use. The early
 * tests walk the tables up to their terminator rows and pin row counts, tag order and selected
 * default values. The later ones write a table's defaults to a memory stream and read them back,
 * or let a table decide which entries may be copied from a parsed TIFF. A stream has to be ready
 * before a storage is created or opened on it, and the storage before its directories are used.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ImageFixtures.h"
#include "imaging/ExifEntries.h"
#include "imaging/ImagingResult.h"
#include "imaging/TIFF_Subfile.h"

using namespace imaging;

namespace {

int rows(const TIFF_Entry* table)
{
    // The terminator is not counted, so a table holding nothing else gives 0, as YCCMandatory
    // must. A table without that closing row would send the loop past its end.
    int n = 0;
    while (!table[n].terminator())
        ++n;
    return n;
}

// Gives a null pointer when the tag has no row, so callers that read value straight from the
// result depend on the tag being present.
const TIFF_Entry* row(const TIFF_Entry* table, std::uint16_t tag) { return table->find(tag); }

}  // namespace

TEST(ExifEntries, TablesHaveTheirRowsInTagOrder)
{
    const struct {
        const char* name;
        const TIFF_Entry* table;
        int rows;
    } tables[] = {{"Comp", Exif_CompEntries, 19},
                  {"UncompRGB", Exif_UncompRGBEntries, 27},
                  {"UncompYCC", Exif_UncompYCCEntries, 30},
                  {"CompThumbnail", Exif_CompThumbnailEntries, 22},
                  {"CompMandatory", Exif_CompMandatoryEntries, 3},
                  {"RGBMandatory", Exif_RGBMandatoryEntries, 3},
                  {"YCCMandatory", Exif_YCCMandatoryEntries, 0},
                  {"ExifIFDMandatory", Exif_ExifIFDMandatoryEntries, 3},
                  {"ExifIFD", Exif_ExifIFDEntries, 60},
                  {"GPS", GPS_Entries, 31},
                  {"InterOperability", Exif_InterOperabilityIFDEntries, 5}};
    for (const auto& t : tables) {
        EXPECT_EQ(rows(t.table), t.rows) << t.name;
        for (int i = 1; i < t.rows; ++i) {
            // SubjectArea (37396) follows 41733 in the Exif IFD table; everything else ascends.
            if (t.table == Exif_ExifIFDEntries && (t.table[i].tag == 37396 || t.table[i - 1].tag == 37396))
                continue;
            EXPECT_LT(t.table[i - 1].tag, t.table[i].tag) << t.name << " row " << i;
        }
    }
    EXPECT_EQ(Exif_ExifIFDEntries[46].tag, 37396);
    EXPECT_EQ(std::memcmp(Exif_Version, "0230", 4), 0);
    EXPECT_EQ(std::memcmp(FlashPixVersion, "0100", 4), 0);
}

TEST(ExifEntries, RowValues)
{
    const auto* curve = static_cast<const std::uint16_t*>(row(Exif_CompEntries, 301)->value);
    const std::uint16_t start[9] = {0, 0, 2, 4, 7, 11, 17, 24, 32};
    EXPECT_EQ(std::memcmp(curve, start, sizeof start), 0);
    EXPECT_EQ(curve[254], 64971);
    EXPECT_EQ(curve[255], 65535);
    EXPECT_TRUE(row(Exif_CompEntries, 301)->variable());
    const auto* rgb = static_cast<const TIFF_Rational*>(row(Exif_UncompRGBEntries, 532)->value);
    const auto* ycc = static_cast<const TIFF_Rational*>(row(Exif_UncompYCCEntries, 532)->value);
    EXPECT_EQ(rgb[2].numerator, 0u);
    EXPECT_EQ(ycc[2].numerator, 128u);
    EXPECT_EQ(row(Exif_UncompRGBEntries, 529), nullptr);  // no YCbCr coefficients for RGB
    EXPECT_EQ(row(Exif_UncompYCCEntries, 256)->baseType(), TIFF_AnyInteger);
    const auto* res = static_cast<const TIFF_Rational*>(row(Exif_CompMandatoryEntries, 282)->value);
    EXPECT_EQ(res->numerator, 720000u);
    EXPECT_EQ(res->denominator, 10000u);
}

TEST(ExifEntries, WritingWithTemplates)
{
    MemoStream out;
    ASSERT_EQ(out.initialize(8192), kOK);
    TIFF_Storage storage(out);
    ASSERT_EQ(storage.createAs(0), kOK);

    TIFF_Subfile ifd0(storage);
    EXPECT_EQ(ifd0.addAll(Exif_UncompRGBEntries), kTagType);  // any-integer rows cannot be added

    TIFF_Subfile gps(storage);
    ASSERT_EQ(gps.addAll(GPS_Entries), kOK);
    ASSERT_EQ(gps.write(), kOK);
    // The second round puts the same rows into a directory that already holds them and has been
    // written once, so the values read below have been through both ways of filling it.
    ASSERT_EQ(gps.putAll(GPS_Entries), kOK);
    ASSERT_EQ(gps.write(), kOK);
    // valueAt is given no buffer size, so each buffer must be as large as the stored value: four
    // bytes, a letter with its terminator, and three rationals.
    std::uint8_t version[4] = {};
    char ref[2] = {};
    TIFF_Rational latitude[3] = {};
    ASSERT_EQ(gps.valueAt(0, version), kOK);
    ASSERT_EQ(gps.valueAt(1, ref), kOK);
    ASSERT_EQ(gps.valueAt(2, latitude), kOK);
    EXPECT_EQ(version[0], 2);
    EXPECT_EQ(version[1], 2);
    EXPECT_EQ(ref[0], 'N');
    EXPECT_EQ(latitude[1].numerator, 48u);
    EXPECT_EQ(latitude[2].numerator, 132u);
    EXPECT_EQ(latitude[2].denominator, 100u);
}

TEST(ExifEntries, CopyingThroughTheExifTemplate)
{
    // The Exif tags go straight into the first directory, so the read at firstIFDOffset finds them
    // without following a pointer to a sub-directory.
    auto sourceWith = [](std::vector<fixtures::Entry> entries) {
        fixtures::Ifd ifd;
        ifd.entries = std::move(entries);
        return fixtures::buildTiff(ifd);
    };
    // The template decides by type and count. The exposure time 1/250 has type 10, TIFF's signed
    // rational, and is refused for its type; SubjectArea has the right type but is refused for
    // holding two values.
    const struct {
        const char* name;
        fixtures::Bytes source;
        short expected;
    } cases[] = {
        {"maker note of any length", sourceWith({fixtures::undefinedEntry(37500, fixtures::Bytes(300, 0x5A))}), kOK},
        {"SRATIONAL exposure time", sourceWith({fixtures::rationalEntry(33434, 1, 250, 10)}), kTagType},
        {"two SubjectArea values", sourceWith({{37396, 3, 2, {1, 2}, {}, {}}}), kTagCount},
    };
    for (const auto& c : cases) {
        fixtures::Bytes bytes = c.source;
        std::uint32_t size = std::uint32_t(bytes.size());
        FileStream in;
        in.open(bytes.data(), &size, false);
        TIFF_Storage source(in);
        ASSERT_EQ(source.open(), kOK);
        TIFF_Subfile from(source);
        ASSERT_EQ(from.read(source.firstIFDOffset()), kOK);

        MemoStream out;
        ASSERT_EQ(out.initialize(4096), kOK);
        TIFF_Storage target(out);
        ASSERT_EQ(target.createAs(0), kOK);
        TIFF_Subfile to(target);
        EXPECT_EQ(to.copyEntries(from, Exif_ExifIFDEntries), c.expected) << c.name;
        if (c.expected == kOK) {
            fixtures::Bytes note(300);
            // The count is asserted first because valueAt then fills a buffer of exactly 300
            // bytes.
            ASSERT_EQ(to.countAt(37500), 300u);
            ASSERT_EQ(to.valueAt(37500, note.data()), kOK);
            EXPECT_EQ(note, fixtures::Bytes(300, 0x5A));
        }
    }
}
