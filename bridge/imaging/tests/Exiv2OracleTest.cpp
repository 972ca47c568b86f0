// Standard Exif tags read by CExifMetaInfo must match what exiv2 reads from the same files (exiv2 is only a
// test oracle here).
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <string>

#include "ImageFixtures.h"
#include "imaging/CExifMetaInfo.h"

using fixtures::Bytes;

namespace {

// A failed ASSERT returns only from this helper, so the calling test still goes on to its next
// file. Such a return is also why the helper must be void.
void compareWithExiv2(const Bytes& jpeg, const char* name)
{
    auto image = Exiv2::ImageFactory::open(jpeg.data(), long(jpeg.size()));
    ASSERT_TRUE(image.get()) << name;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    ASSERT_FALSE(exif.empty()) << name;

    // Open gets a writable pointer, which the const input cannot give. The copy is declared before
    // info and so outlives it.
    Bytes copy = jpeg;
    CExifMetaInfo info;
    ASSERT_EQ(info.Open(copy.data(), std::uint32_t(copy.size())), 0);
    ASSERT_EQ(info.Init(), 0) << name;

    for (const char* key : {"Exif.Image.Make", "Exif.Image.Model", "Exif.Photo.DateTimeOriginal"}) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        ASSERT_NE(it, exif.end()) << key;
        // 260 bytes plus one: with the array zeroed, the text stays terminated even when all 260
        // bytes are written.
        char text[261] = {};
        const std::uint16_t tag = it->tag();
        // rfind with position 0 can match only at the start, so it works as a prefix test.
        // Exif.Image keys go to the TIFF lookup and Exif.Photo keys to the Exif one.
        const int rc = std::string(key).rfind("Exif.Image", 0) == 0 ? info.GetTIFFTagInfo(tag, 260, text)
                                                                    : info.GetExifTagInfo(tag, 260, text);
        ASSERT_EQ(rc, 0) << key;
        EXPECT_EQ(std::string(text), it->toString()) << name << " " << key;
    }
    for (const char* key : {"Exif.Image.Orientation", "Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension",
                            "Exif.Photo.ISOSpeedRatings", "Exif.Image.ResolutionUnit"}) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        ASSERT_NE(it, exif.end()) << key;
        // Starting at -1 makes a call that returns 0 without storing a value show up as a
        // mismatch.
        int value = -1;
        const int rc = std::string(key).rfind("Exif.Image", 0) == 0 ? info.GetTIFFTagInfo(it->tag(), &value)
                                                                    : info.GetExifTagInfo(it->tag(), &value);
        ASSERT_EQ(rc, 0) << key;
        EXPECT_EQ(value, it->toLong()) << name << " " << key;
    }
    for (const char* key : {"Exif.Photo.ExposureTime", "Exif.Photo.FNumber", "Exif.Image.XResolution"}) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        ASSERT_NE(it, exif.end()) << key;
        int num = 0, den = 0;
        const int rc = std::string(key).rfind("Exif.Image", 0) == 0 ? info.GetTIFFTagInfo(it->tag(), &num, &den)
                                                                    : info.GetExifTagInfo(it->tag(), &num, &den);
        ASSERT_EQ(rc, 0) << key;
        const Exiv2::Rational r = it->toRational();
        // The terms are compared one by one, not as a quotient, so 1/2 read as 2/4 would fail.
        EXPECT_EQ(num, r.first) << name << " " << key;
        EXPECT_EQ(den, r.second) << name << " " << key;
    }
}

}  // namespace

TEST(Exiv2Oracle, StandardTagsMatch)
{
    compareWithExiv2(fixtures::buildExifJpeg({.orientation = 8}), "little-endian JPEG");
    compareWithExiv2(fixtures::buildExifJpeg({.bigEndian = true, .pixelX = 48, .pixelY = 32}), "big-endian JPEG");
    const Bytes raw = fixtures::buildRaw(fixtures::buildExifJpeg({.model = "Q-R7"}));
    // The JPEG must start at byte 256 of the RAW file, and everything from there to the end is
    // passed on.
    compareWithExiv2(Bytes(raw.begin() + 256, raw.end()), "RAW's embedded JPEG");
}
