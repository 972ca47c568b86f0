// The names, flag and date ReadImage takes from an image: the camera's path helpers, the safe forms of
// camera-supplied names and the metadata of each image kind, hostile ones included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ImageFixtures.h"
#include "core/ImageMetadata.h"
#include "core/ImageNames.h"
#include "platform/TextFields.h"

namespace {

// Checks the functions that turn camera metadata into ReadImage's names, flag and date, using
// image files built in memory. The path helpers edit a character buffer in place,
// safeNameComponent reduces a name to one path component, and readImageMetadata applies such rules
// to whole JPEG, RAW and HEIF files. The read helper fills each output with a marker before the
// call, so the tests can tell a value that was written from one left as the caller had it.
std::string applied(void (*helper)(char*), const std::string& text)
{
    char buffer[300];
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    helper(buffer);
    return buffer;
}

// The starting values are markers: "untouched" and 9 remain where readImageMetadata wrote nothing.
struct Outputs {
    ImageMetadataResult result;
    std::string original = "untouched";
    std::string folder = "untouched";
    std::string date = "untouched";
    unsigned char flag = 9;
};

Outputs read(fixtures::Bytes bytes, unsigned int format, bool useSerialTag = false)
{
    Outputs out;
    char original[261], folder[261], date[20];
    // The markers must be copied in before the call. The arrays start uninitialised, and an output
    // left unwritten is still read back as a string below.
    std::strcpy(original, out.original.c_str());
    std::strcpy(folder, out.folder.c_str());
    std::strcpy(date, out.date.c_str());
    out.result = readImageMetadata(bytes.data(), bytes.size(), format, useSerialTag, original, folder, &out.flag, date);
    out.original = original;
    out.folder = folder;
    out.date = date;
    return out;
}

fixtures::Bytes jpegWithPath(const std::string& mediaPath)
{
    fixtures::ExifSpec spec;
    spec.mediaPath = mediaPath;
    return fixtures::buildExifJpeg(spec);
}

// The embedded JPEG is built without Exif, so names found in the result can only come from the
// HEIF's own Exif item.
fixtures::Bytes heifWith(const fixtures::ExifSpec& spec)
{
    fixtures::HeifSpec heif;
    heif.jpeg = fixtures::buildJpeg({});
    heif.exifTiff = fixtures::buildExifTiff(spec);
    return fixtures::buildHeif(heif);
}

}  // namespace

TEST(ImageNamesTest, PathHelpers)
{
    EXPECT_EQ(applied(Trim, "  \t\\DCIM\\A.JPG \n"), "\\DCIM\\A.JPG");
    EXPECT_EQ(applied(Trim, "   "), "");
    EXPECT_EQ(applied(GetFileName, "\\DCIM\\100ABCDE\\ABCD0001.HIF"), "ABCD0001.HIF");
    // Only the backslash separates path parts, so a path with forward slashes comes back whole,
    // and GetFolderName finds no folder in it.
    EXPECT_EQ(applied(GetFileName, "/DCIM/100/A.JPG"), "/DCIM/100/A.JPG");
    EXPECT_EQ(applied(GetFolderName, "\\DCIM\\100ABCDE\\ABCD0001.HIF"), "100ABCDE");
    EXPECT_EQ(applied(GetFolderName, "100ABCDE\\A.JPG"), "100ABCDE");
    EXPECT_EQ(applied(GetFolderName, "/DCIM/100/A.JPG"), "");
    // Only the last eight digits are kept: 123456789 becomes 23456789.
    EXPECT_EQ(generatedFileName(123456789, IMAGE_FORMAT_JPEG), "23456789.JPG");
    EXPECT_EQ(generatedFileName(7, IMAGE_FORMAT_RAW), "00000007.RQX");
    EXPECT_EQ(generatedFileName(7, IMAGE_FORMAT_HEIF), "00000007.heic");
}

TEST(ImageNamesTest, CameraSuppliedNamesBecomeOneSafePathComponent)
{
    // Slashes, backslashes and control characters become underscores, leading dots are dropped, a
    // NUL ends the name and 300 characters are cut to 260. The explicit lengths carry the NUL into
    // the string. The literal with \x7F is split because a hex escape would swallow the following
    // b as another digit.
    const std::pair<std::string, std::string> cases[] = {
        {"KRVL0001.JPG", "KRVL0001.JPG"},
        {"/etc/passwd", "_etc_passwd"},
        {"..", ""},
        {".hidden", "hidden"},
        {"a\\b", "a_b"},
        {std::string("a\x01\x7F"
                     "b",
                     4),
         "a__b"},
        {std::string("ab\0cd", 5), "ab"},
        {std::string(300, 'n'), std::string(260, 'n')},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(safeNameComponent(name, 260), safe);
    // A cut never splits a character.
    EXPECT_EQ(safeNameComponent(std::string(259, 'n') + "\xC3\xA9", 260), std::string(259, 'n'));
}

TEST(ImageNamesTest, CameraNameFieldIsCutToItsSize)
{
    char name[256];
    // The source is 511 characters long. The array of 256 takes the first 255 and the terminator.
    platform::copyTextField(name, std::string(255, 'K') + " " + std::string(255, 'M'));
    EXPECT_EQ(std::strlen(name), 255u);
}

TEST(ImageNamesTest, EachKindGivesTheCamerasNamesFlagAndDate)
{
    fixtures::ExifSpec spec;
    // The same ".HIF" path serves all three kinds. JPEG and RAW keep that extension, which shows
    // it is taken from the metadata, and HEIF alone turns it into ".heic".
    spec.mediaPath = "\\DCIM\\100ABCDE\\ABCD0001.HIF";
    spec.dateTimeOriginal = "2024:05:17 10:20:30";
    // Nine digits, to show that the counter is returned whole although a generated file name keeps
    // only eight.
    spec.shotCounter = 123456789;
    spec.flag1100 = 6;
    const fixtures::Bytes jpeg = fixtures::buildExifJpeg(spec);
    struct Case {
        const char* what;
        fixtures::Bytes bytes;
        unsigned int format;
        std::string original;
    };
    const Case cases[] = {
        {"JPEG", jpeg, IMAGE_FORMAT_JPEG, "ABCD0001.HIF"},
        {"RAW", fixtures::buildRaw(jpeg), IMAGE_FORMAT_RAW, "ABCD0001.HIF"},
        {"HEIF", heifWith(spec), IMAGE_FORMAT_HEIF, "ABCD0001.heic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outputs out = read(c.bytes, c.format);
        EXPECT_EQ(out.result.result, 0);
        EXPECT_TRUE(out.result.namesValid);
        EXPECT_EQ(out.result.shotCounter, 123456789u);
        EXPECT_EQ(out.original, c.original);
        EXPECT_EQ(out.folder, "100ABCDE");
        EXPECT_EQ(out.date, "2024:05:17 10:20:30");
        EXPECT_EQ(out.flag, 1);
    }
}

TEST(ImageNamesTest, HostileAndIncompleteMetadata)
{
    // Paths that try to leave the destination folder give plain names.
    Outputs out = read(jpegWithPath("\\DCIM\\..\\..\\.ssh"), IMAGE_FORMAT_JPEG);
    // The last part ".ssh" loses its leading dot, and the folder part ".." is reduced to nothing.
    EXPECT_EQ(out.original, "ssh");
    EXPECT_EQ(out.folder, "");
    out = read(jpegWithPath("/home/user/.bashrc"), IMAGE_FORMAT_JPEG);
    // Without a backslash the whole path counts as the file name. Its slashes become underscores,
    // and the dot stays because it is no longer leading.
    EXPECT_EQ(out.original, "_home_user_.bashrc");

    // A long HEIF base name is cut so that ".heic" still fits.
    fixtures::ExifSpec spec;
    // (The camera's path holds at most 259 characters.)
    spec.mediaPath = "\\" + std::string(250, 'h') + ".HIF";
    out = read(heifWith(spec), IMAGE_FORMAT_HEIF);
    EXPECT_EQ(out.original, std::string(250, 'h') + ".heic");
    // With no extension to replace, 258 characters plus the 5 of ".heic" would make 263. The base
    // is cut to 255, so the name ends at the limit of 260.
    spec.mediaPath = "\\" + std::string(258, 'h');
    out = read(heifWith(spec), IMAGE_FORMAT_HEIF);
    EXPECT_EQ(out.original.size(), 260u);
    EXPECT_EQ(out.original.substr(255), ".heic");

    // With the serial tag the camera's names stay as the caller left them.
    out = read(jpegWithPath("\\DCIM\\100ABCDE\\A.JPG"), IMAGE_FORMAT_JPEG, true);
    EXPECT_EQ(out.original, "untouched");
    EXPECT_EQ(out.folder, "untouched");
    // The names were found valid even though they were not copied out.
    EXPECT_TRUE(out.result.namesValid);

    // No maker note: no shot counter, so -6 after the date was written.
    spec = {};
    spec.withMakerNote = false;
    out = read(fixtures::buildExifJpeg(spec), IMAGE_FORMAT_JPEG);
    EXPECT_EQ(out.result.result, -6);
    EXPECT_FALSE(out.result.namesValid);
    EXPECT_EQ(out.date, spec.dateTimeOriginal);
    // The flag is written as 0 here, whereas an image without any Exif leaves the caller's 9.
    EXPECT_EQ(out.flag, 0);

    // No Exif at all: 0, nothing written.
    out = read(fixtures::buildJpeg({}), IMAGE_FORMAT_JPEG);
    EXPECT_EQ(out.result.result, 0);
    EXPECT_FALSE(out.result.namesValid);
    EXPECT_EQ(out.date, "untouched");
    EXPECT_EQ(out.flag, 9);

    // A RAW whose embedded JPEG lies beyond the bytes received.
    fixtures::Bytes raw = fixtures::buildRaw(fixtures::buildExifJpeg({}));
    // Ten bytes less, so the embedded JPEG runs past the end of the data.
    raw.resize(raw.size() - 10);
    EXPECT_EQ(read(raw, IMAGE_FORMAT_RAW).result.result, -6);
    // Sixty zero bytes describe no usable RAW and give the same -6.
    EXPECT_EQ(read(fixtures::Bytes(60, 0), IMAGE_FORMAT_RAW).result.result, -6);
    // A HEIF cut before its Exif item has no names.
    fixtures::Bytes heif = heifWith({});
    // Only the names are checked for this cut file, not the result code.
    heif.resize(heif.size() / 2);
    out = read(heif, IMAGE_FORMAT_HEIF);
    EXPECT_FALSE(out.result.namesValid);
    EXPECT_EQ(out.original, "untouched");
}
