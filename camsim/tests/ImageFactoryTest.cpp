/*
 * Checks generated pictures by taking their bytes apart with small readers for JPEG segments, TIFF
 * directories and ISO media boxes, written here so that the factory is not checked against its own
 * code. The checks build on each other: expectExif examines one Exif block, expectExifJpeg adds
 * the JPEG around it, and the raw and HEIF tests find the embedded JPEG by the file's own offsets
 * and pass it on. Padded sizes and range reads are tested on the same images. Where libjpeg is
 * available, decoded pixels are compared as well, and the last test asks exiv2 to read a written
 * file.
 */
#include "camsim/ImageFactory.h"
#include "camsim/LiveViewScene.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "testsupport/TempDir.h"

#ifdef CAMSIM_HAVE_LIBJPEG
#include <jpeglib.h>
#endif

extern char** environ;

namespace camsim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The readers use at(), so an offset outside the buffer throws and fails the test instead of
// reading stray memory.
std::uint32_t be32(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b.at(at)) << 24 | std::uint32_t(b.at(at + 1)) << 16 | std::uint32_t(b.at(at + 2)) << 8 |
           b.at(at + 3);
}
std::uint16_t le16(const Bytes& b, std::size_t at) { return std::uint16_t(b.at(at) | b.at(at + 1) << 8); }
// The low half comes first: bytes 01 02 03 04 give 0x0201 and 0x0403, together 0x04030201.
std::uint32_t le32(const Bytes& b, std::size_t at) { return le16(b, at) | std::uint32_t(le16(b, at + 2)) << 16; }
Bytes slice(const Bytes& b, std::size_t at, std::size_t n)
{
    EXPECT_LE(at + n, b.size());
    return Bytes(b.begin() + at, b.begin() + at + n);
}

// A JPEG marker segment; payloadAt is the position just after the two length bytes.
struct Segment {
    std::uint8_t marker;
    std::size_t payloadAt;
    std::size_t length;  // payload bytes
};

// The marker segments up to and including SOS, checked for sane lengths; then the position of EOI.
std::vector<Segment> jpegSegments(const Bytes& jpeg, std::size_t* eoiAt = nullptr)
{
    std::vector<Segment> out;
    EXPECT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    // Starts after the two-byte SOI marker, which has no length field.
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        EXPECT_EQ(jpeg[pos], 0xFF) << "at " << pos;
        std::uint8_t marker = jpeg[pos + 1];
        // The length is big-endian and counts its own two bytes but not the marker. A stored 67
        // means 65 payload bytes, and the next marker lies 69 bytes after this one.
        std::size_t len = std::size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
        EXPECT_GE(len, 2u);
        out.push_back({marker, pos + 4, len - 2});
        pos += 2 + len;
        // The compressed data after the SOS header has no length, so from here the end can be
        // found just by scanning.
        if (marker == 0xDA)
            break;
    }
    // Entropy-coded data: 0xFF is followed only by stuffing 00 until EOI.
    while (pos + 1 < jpeg.size() && !(jpeg[pos] == 0xFF && jpeg[pos + 1] == 0xD9)) {
        if (jpeg[pos] == 0xFF) {
            EXPECT_EQ(jpeg[pos + 1], 0x00) << "at " << pos;
        }
        ++pos;
    }
    EXPECT_LT(pos + 1, jpeg.size()) << "no EOI";
    if (eoiAt)
        *eoiAt = pos;
    return out;
}

// A minimal reader for the little-endian TIFF directories the factory writes.
struct TiffEntry {
    std::uint16_t type;
    std::uint32_t count;
    std::size_t valueAt;  // absolute position in the buffer
};
// Offsets in a directory count from origin, not from the start of the buffer. The same reader
// therefore serves the main TIFF block and the maker note, which has an origin of its own.
std::map<std::uint16_t, TiffEntry> readIfd(const Bytes& b, std::size_t origin, std::uint32_t ifdOffset,
                                           std::uint32_t* next = nullptr)
{
    // Bytes per value, indexed by TIFF type: 3 is a 16-bit and 4 a 32-bit integer, 5 a rational of
    // 8 bytes. Types above 7 have no entry here.
    static const int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1};
    std::map<std::uint16_t, TiffEntry> out;
    std::size_t at = origin + ifdOffset;
    std::uint16_t n = le16(b, at);
    for (std::uint16_t i = 0; i < n; ++i) {
        // An entry is 12 bytes: tag at 0, type at 2, count at 4 and value at 8. The directory's
        // first two bytes hold the number of entries.
        std::size_t e = at + 2 + 12 * i;
        TiffEntry t{le16(b, e + 2), le32(b, e + 4), 0};
        std::size_t bytes = std::size_t(sizes[t.type]) * t.count;
        // Values of up to four bytes sit in the entry itself; longer ones are replaced by an
        // offset. A date of 20 characters is therefore found through the offset, a single 16-bit
        // number at e + 8.
        t.valueAt = bytes <= 4 ? e + 8 : origin + le32(b, e + 8);
        EXPECT_LE(t.valueAt + bytes, b.size());
        out[le16(b, e)] = t;
    }
    if (next)
        *next = le32(b, at + 2 + 12 * n);
    // By now next, if asked for, holds the four bytes after the last entry: with 3 entries they
    // start at at + 38. Zero there means that no directory follows.
    return out;
}
std::string asciiValue(const Bytes& b, const TiffEntry& e)
{
    // The count of a text includes its terminating zero, hence the check of the byte at count - 1.
    EXPECT_EQ(e.type, 2);
    EXPECT_EQ(b.at(e.valueAt + e.count - 1), 0) << "text not terminated";
    return std::string(reinterpret_cast<const char*>(&b[e.valueAt]));
}
std::uint32_t intValue(const Bytes& b, const TiffEntry& e)
{
    // A 16-bit value fills just the first half of the four-byte field, so it must not be read as
    // 32 bits.
    return e.type == 3 ? le16(b, e.valueAt) : le32(b, e.valueAt);
}

// Checks the Exif block of an APP1 payload (or HEIF Exif item past its 4-byte header) against the ImageSpec it was made
// from.
void expectExif(const Bytes& b, std::size_t exifAt, const ImageSpec& spec, const Bytes& thumbnail)
{
    // The comparison runs over the embedded zero bytes too, which a string comparison would stop
    // at.
    ASSERT_EQ(0, std::memcmp(&b[exifAt], "Exif\0\0", 6));
    // Offsets in the Exif directories count from the TIFF header, which comes after the six
    // identification bytes.
    const std::size_t tiff = exifAt + 6;
    ASSERT_EQ(0, std::memcmp(&b[tiff], "II*\0", 4));
    std::uint32_t ifd1 = 0;
    // The header holds the first directory's offset at byte 4. The directory chained after it
    // describes the thumbnail.
    auto ifd0 = readIfd(b, tiff, le32(b, tiff + 4), &ifd1);
    ASSERT_TRUE(ifd0.count(0x8769));
    EXPECT_EQ(asciiValue(b, ifd0.at(0x010F)), "KORVALUX");
    EXPECT_EQ(asciiValue(b, ifd0.at(0x0110)), spec.model);
    // Tag 0x8769 is a pointer: its value is the offset of the Exif directory.
    auto exif = readIfd(b, tiff, intValue(b, ifd0.at(0x8769)));
    EXPECT_EQ(exif.at(0x9003).count, 20u);  // 19 characters and the terminator
    EXPECT_EQ(asciiValue(b, exif.at(0x9003)), imageDateTime(spec.shot));
    EXPECT_EQ(intValue(b, exif.at(0xA002)), spec.width);

    // Maker note: identification, LE offset of its IFD, offsets measured from its own first byte.
    const TiffEntry& mn = exif.at(0x927C);
    ASSERT_EQ(mn.type, 7);
    ASSERT_EQ(0, std::memcmp(&b[mn.valueAt], "KORVALUX", 8));
    // 12 is the eight identification bytes plus this four-byte offset, so the directory follows
    // directly.
    EXPECT_EQ(le32(b, mn.valueAt + 8), 12u);
    // The origin is the note's first byte and not the TIFF header, so the note stays readable when
    // the block around it moves.
    auto maker = readIfd(b, mn.valueAt, le32(b, mn.valueAt + 8));
    EXPECT_EQ(intValue(b, maker.at(kMakerTagShotCounter)), spec.shot);
    EXPECT_EQ(intValue(b, maker.at(kMakerTagFlag)), spec.makerFlag);
    EXPECT_EQ(asciiValue(b, maker.at(kMakerTagMediaPath)), imageMediaPath(spec.shot, spec.format));
    // The path text must end inside the bytes that the maker note entry claims, or a program
    // copying the note by its count would cut it off.
    EXPECT_LE(maker.at(kMakerTagMediaPath).valueAt + maker.at(kMakerTagMediaPath).count, mn.valueAt + mn.count);

    ASSERT_NE(ifd1, 0u);
    auto thumbIfd = readIfd(b, tiff, ifd1);
    // Tags 0x0201 and 0x0202 give the thumbnail's offset and length; the bytes found there must
    // equal the thumbnail the image reports.
    EXPECT_EQ(slice(b, tiff + intValue(b, thumbIfd.at(0x0201)), intValue(b, thumbIfd.at(0x0202))), thumbnail);
}

void expectExifJpeg(const Bytes& jpeg, const ImageSpec& spec, const Bytes& thumbnail)
{
    std::size_t eoi = 0;
    auto segs = jpegSegments(jpeg, &eoi);
    // Nothing may follow the two EOI bytes, so callers pass an unpadded JPEG or a slice of exactly
    // its length.
    EXPECT_EQ(eoi + 2, jpeg.size());
    std::vector<std::uint8_t> markers;
    for (auto& s : segs)
        markers.push_back(s.marker);
    // The order is fixed: Exif, quantisation tables, frame header, Huffman tables, scan. The
    // indexes 0 and 2 used below depend on it.
    EXPECT_EQ(markers, (std::vector<std::uint8_t>{0xE1, 0xDB, 0xC0, 0xC4, 0xDA}));
    const Segment& sof = segs[2];
    // The frame header's payload starts with one byte of sample precision, then height and width
    // in two bytes each, high byte first.
    EXPECT_EQ(std::size_t(jpeg[sof.payloadAt + 1]) << 8 | jpeg[sof.payloadAt + 2], spec.height);
    EXPECT_EQ(std::size_t(jpeg[sof.payloadAt + 3]) << 8 | jpeg[sof.payloadAt + 4], spec.width);
    expectExif(jpeg, segs[0].payloadAt, spec, thumbnail);
}

TEST(ImageFactory, NamesAndDatesFollowTheShotNumber)
{
    EXPECT_EQ(imageFileName(1, ImageFormat::Jpeg), "KRVL0001.JPG");
    // File names keep the last four digits of the shot number, so 12345 becomes 2345. The folder
    // number tells such shots apart: 10001 is already in folder 101.
    EXPECT_EQ(imageFileName(12345, ImageFormat::Raw), "KRVL2345.RQX");
    EXPECT_EQ(imageFileName(7, ImageFormat::Heif), "KRVL0007.HEIC");
    EXPECT_EQ(imageMediaPath(7, ImageFormat::Jpeg), "\\DCIM\\100KRVLX\\KRVL0007.JPG");
    EXPECT_EQ(imageFolderName(10001), "101KRVLX");
    // Shot 61 falls 61 seconds after 10:00:00. The PTP form below gives the same moment without
    // separators.
    EXPECT_EQ(imageDateTime(61), "2026:01:01 10:01:01");
    EXPECT_EQ(imagePtpDate(61), "20260101T100101");
}

TEST(ImageFactory, JpegCarriesExifMakerNoteAndThumbnail)
{
    ImageSpec spec;
    spec.shot = 42;
    spec.makerFlag = 6;
    spec.model = "Q-X9";
    GeneratedImage img = makeImage(spec);
    expectExifJpeg(img.bytes(), spec, img.thumbnail());
    // The thumbnail is a plain baseline JPEG of its own.
    auto thumbSegs = jpegSegments(img.thumbnail());
    // The first segment is a quantisation table and not an Exif block, so the thumbnail has no
    // thumbnail of its own.
    EXPECT_EQ(thumbSegs.front().marker, 0xDB);
    // The thumbnail travels inside an APP1 segment, whose 16-bit length allows at most 65535
    // bytes; the margin leaves room for the directories.
    EXPECT_LT(img.thumbnail().size(), 65000u);
}

TEST(ImageFactory, SameShotGivesSameBytesOtherShotDiffers)
{
    ImageSpec a;
    a.shot = 5;
    ImageSpec b = a;
    b.shot = 6;
    for (ImageFormat f : {ImageFormat::Jpeg, ImageFormat::Raw, ImageFormat::Heif}) {
        a.format = b.format = f;
        // The image is built anew each time, so equal bytes show that nothing but the spec goes
        // into it.
        EXPECT_EQ(makeImage(a).bytes(), makeImage(a).bytes());
        EXPECT_NE(makeImage(a).bytes(), makeImage(b).bytes());
    }
}

TEST(ImageFactory, RawHoldsTheExifJpegAtTheBigEndianOffsetAndLength)
{
    ImageSpec spec;
    spec.shot = 3;
    spec.format = ImageFormat::Raw;
    GeneratedImage img = makeImage(spec);
    Bytes raw = img.bytes();
    // The two raw header fields are big-endian, unlike the little-endian TIFF data inside the
    // embedded JPEG.
    std::uint32_t at = be32(raw, kRawJpegOffsetField), len = be32(raw, kRawJpegLengthField);
    // The sum is formed in 64 bits because two large 32-bit values could wrap round and pass the
    // check.
    ASSERT_LE(std::uint64_t(at) + len, raw.size());
    expectExifJpeg(slice(raw, at, len), spec, img.thumbnail());
    // At least one byte per pixel must remain after the header and the JPEG.
    EXPECT_GT(raw.size(), std::size_t(at) + len + spec.width * spec.height);  // sensor data follows
}

// Top-level or child boxes of a box payload: type -> {payload position, payload size}.
std::multimap<std::string, std::pair<std::size_t, std::size_t>> boxes(const Bytes& b, std::size_t at, std::size_t end)
{
    // A box type may occur more than once in one parent, as infe does, so a plain map would lose
    // entries.
    std::multimap<std::string, std::pair<std::size_t, std::size_t>> out;
    while (at + 8 <= end) {
        std::uint32_t size = be32(b, at);
        EXPECT_GE(size, 8u);
        EXPECT_LE(at + size, end);
        // The expectations above do not stop the loop. Without this exit a size of 0 would repeat
        // the same box forever.
        if (size < 8 || at + size > end)
            break;
        // The size includes the eight header bytes: a box of 24 bytes at position 100 has 16
        // payload bytes from 108.
        out.emplace(std::string(reinterpret_cast<const char*>(&b[at + 4]), 4), std::pair{at + 8, size - 8});
        at += size;
    }
    EXPECT_EQ(at, end) << "boxes do not fill their parent";
    return out;
}

TEST(ImageFactory, HeifHasBrandMetaBoxesAndJpegAndExifItems)
{
    ImageSpec spec;
    spec.shot = 9;
    spec.format = ImageFormat::Heif;
    GeneratedImage img = makeImage(spec);
    Bytes h = img.bytes();
    auto top = boxes(h, 0, h.size());
    ASSERT_EQ(top.count("ftyp"), 1u);
    EXPECT_EQ(0, std::memcmp(&h[top.find("ftyp")->second.first], "heic", 4));
    ASSERT_EQ(top.count("meta"), 1u);
    ASSERT_EQ(top.count("mdat"), 1u);
    auto [metaAt, metaLen] = top.find("meta")->second;
    // The meta box has four bytes of version and flags before its children, which are skipped
    // here.
    auto meta = boxes(h, metaAt + 4, metaAt + metaLen);
    for (const char* t : {"hdlr", "pitm", "iloc", "iinf", "iref", "iprp"})
        EXPECT_EQ(meta.count(t), 1u) << t;
    // The handler type follows four bytes of version and flags and four reserved bytes.
    EXPECT_EQ(0, std::memcmp(&h[meta.find("hdlr")->second.first + 8], "pict", 4));

    // iinf (version 0): u16 count, then infe version 2 entries: id, protection, type.
    auto [iinfAt, iinfLen] = meta.find("iinf")->second;
    ASSERT_EQ(h[iinfAt], 0);
    auto entries = boxes(h, iinfAt + 6, iinfAt + iinfLen);
    // The stored count must agree with the infe boxes found; the children start at +6, after the
    // version, flags and this count.
    ASSERT_EQ(entries.count("infe"), std::size_t(h[iinfAt + 4] << 8 | h[iinfAt + 5]));
    std::map<std::string, std::uint16_t> itemIds;
    for (auto [it, end] = entries.equal_range("infe"); it != end; ++it) {
        std::size_t p = it->second.first;
        EXPECT_EQ(h[p], 2);
        // Within an infe payload the item's id is at 4, its protection at 6 and its four-letter
        // type at 8.
        itemIds[std::string(reinterpret_cast<const char*>(&h[p + 8]), 4)] = std::uint16_t(h[p + 4] << 8 | h[p + 5]);
    }
    ASSERT_TRUE(itemIds.count("jpeg") && itemIds.count("Exif"));

    // iloc version 0, 4-byte offsets and lengths, no base offset.
    auto [ilocAt, ilocLen] = meta.find("iloc")->second;
    ASSERT_EQ(h[ilocAt], 0);
    // Each half of this byte is a field size, so 0x44 means four-byte offsets and four-byte
    // lengths.
    ASSERT_EQ(h[ilocAt + 4], 0x44);
    ASSERT_EQ(h[ilocAt + 5], 0x00);
    std::map<std::uint16_t, std::pair<std::uint32_t, std::uint32_t>> extents;
    // The entries start after four bytes of version and flags, two bytes of field sizes and a
    // two-byte count.
    std::size_t p = ilocAt + 8;
    // With these field sizes an entry takes 14 bytes: id, data reference and extent count of two
    // bytes each, then a four-byte offset and length. This holds for one extent per item, which is
    // asserted first.
    for (int i = 0, n = h[ilocAt + 6] << 8 | h[ilocAt + 7]; i < n; ++i, p += 14) {
        ASSERT_EQ(h[p + 4] << 8 | h[p + 5], 1);
        extents[std::uint16_t(h[p] << 8 | h[p + 1])] = {be32(h, p + 6), be32(h, p + 10)};
    }
    EXPECT_EQ(p, ilocAt + ilocLen);
    auto [jpegAt, jpegLen] = extents.at(itemIds["jpeg"]);
    expectExifJpeg(slice(h, jpegAt, jpegLen), spec, img.thumbnail());
    auto [exifAt, exifLen] = extents.at(itemIds["Exif"]);
    ASSERT_GT(exifLen, 10u);
    // The Exif item opens with the distance from the end of this field to the TIFF header. It is 6
    // because the identification "Exif" with its two zero bytes lies between them, so the block
    // itself starts at exifAt + 4.
    EXPECT_EQ(be32(h, exifAt), 6u);
    EXPECT_LE(std::uint64_t(exifAt) + exifLen, h.size());
    expectExif(h, exifAt + 4, spec, img.thumbnail());
}

TEST(ImageFactory, PaddingKeepsEachFormatWellFormed)
{
    for (ImageFormat f : {ImageFormat::Jpeg, ImageFormat::Raw, ImageFormat::Heif}) {
        SCOPED_TRACE(int(f));
        ImageSpec spec;
        spec.format = f;
        const Bytes natural = makeImage(spec).bytes();
        spec.padTo = 3 * 1024 * 1024 + 7;
        GeneratedImage img = makeImage(spec);
        ASSERT_EQ(img.size(), spec.padTo);
        Bytes all = img.bytes();
        // In a HEIF the size field of mdat changes with the padding, so its first bytes cannot
        // equal the natural ones as they do in the other two formats.
        if (f == ImageFormat::Heif) {
            boxes(all, 0, all.size());  // mdat grows to cover the padding
        } else {
            EXPECT_EQ(slice(all, 0, natural.size()), natural);
        }
        // Range reads agree with the whole, across the natural/padding boundary; reads past the end fail.
        Bytes part(4096);
        // The read starts 100 bytes before the end of the natural data, so it takes 100 bytes from
        // there and 3996 from the padding.
        ASSERT_TRUE(img.read(img.naturalSize() - 100, part));
        EXPECT_EQ(part, slice(all, img.naturalSize() - 100, part.size()));
        EXPECT_TRUE(img.read(img.size() - 1, std::span(part).first(1)));
        // One byte is left at this position and two are asked for: the read must fail as a whole
        // and not return a short result.
        EXPECT_FALSE(img.read(img.size() - 1, std::span(part).first(2)));
    }
    // 200 MB costs no more than the natural bytes; the HEIF mdat box still ends at the end of the file.
    ImageSpec big;
    big.format = ImageFormat::Heif;
    big.padTo = 200ull << 20;
    GeneratedImage huge = makeImage(big);
    EXPECT_EQ(huge.size(), big.padTo);
    EXPECT_LT(huge.naturalSize(), 1u << 20);
    // Just the natural part is read, as bytes() would build all 200 MB in memory.
    Bytes head(huge.naturalSize());
    ASSERT_TRUE(huge.read(0, head));
    // Steps from box to box by the stored sizes until mdat. Its header lies within the natural
    // part although its end does not.
    std::size_t at = 0;
    while (at + 8 <= head.size() && std::memcmp(&head[at + 4], "mdat", 4) != 0)
        at += be32(head, at);
    ASSERT_LT(at + 8, head.size());
    EXPECT_EQ(at + be32(head, at), big.padTo);

    ImageSpec small;
    small.padTo = 10;  // below the natural size: nothing is cut
    EXPECT_EQ(makeImage(small).bytes(), makeImage(ImageSpec{}).bytes());
}

#ifdef CAMSIM_HAVE_LIBJPEG
// The pixels the system's JPEG library decodes.
RgbImage libjpegPixels(const Bytes& jpeg)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    // The standard error handler ends the whole process on a fatal error; recoverable damage is
    // counted in num_warnings, checked after decoding.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    EXPECT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    // This has to come after the header is read, which sets the default colour space, and before
    // decompression starts.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    RgbImage out{cinfo.output_width, cinfo.output_height, {}};
    out.rgb.resize(std::size_t(out.width) * out.height * 3);
    // Each call reads one row and moves output_scanline on, which ends the loop.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = &out.rgb[std::size_t(cinfo.output_scanline) * out.width * 3];
        jpeg_read_scanlines(&cinfo, &r, 1);
    }
    EXPECT_EQ(jerr.num_warnings, 0);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// Decodes with the system's JPEG library and compares with the pattern the encoder was given.
double meanError(const Bytes& jpeg, const RgbImage& expected)
{
    const RgbImage decoded = libjpegPixels(jpeg);
    EXPECT_EQ(decoded.width, expected.width);
    EXPECT_EQ(decoded.height, expected.height);
    // 255 is the largest possible difference, so a wrong size fails any limit, and the loop below
    // never indexes past the shorter picture.
    if (decoded.rgb.size() != expected.rgb.size())
        return 255;
    double err = 0;
    for (std::size_t i = 0; i < decoded.rgb.size(); ++i)
        err += std::abs(int(decoded.rgb[i]) - int(expected.rgb[i]));
    return err / double(expected.rgb.size());
}

TEST(ImageFactory, StandardDecoderReproducesThePicture)
{
    ImageSpec spec;
    spec.shot = 77;
    spec.width = 203;  // not a multiple of 8: edge blocks
    // The width is 25 blocks and 3 pixels, the height 7 blocks and 5 pixels, so both edges need
    // partly filled blocks.
    spec.height = 61;
    GeneratedImage img = makeImage(spec);
    EXPECT_LT(meanError(img.bytes(), makePattern(77, 203, 61)), 4.0);
    // The thumbnail is compared with the pattern made directly at 160 by 120, not with a
    // scaled-down picture, and gets a wider limit.
    EXPECT_LT(meanError(img.thumbnail(), makePattern(77, 160, 120)), 6.0);
}

TEST(LiveViewScene, FramesCarryPureWhiteAndBlackSquaresWhateverTheExposureZoomAndFocus)
{
    struct Case {
        LiveViewFrameGeometry geometry;
        int exposureBias;
        std::uint32_t zoom;
        std::int64_t focusPosition;
    };
    // The rows combine different picture sizes and margins with under- and overexposure, zoom up
    // to 8 and positions away from the subject's focus, none of which may tint the squares.
    const Case cases[] = {
        {{1024, 768, 172, 172, 44, 44}, 0, 1, kSubjectFocusPosition},
        {{640, 480, 0, 0, 28, 28}, -300, 1, kSubjectFocusPosition},
        {{640, 480, 0, 0, 0, 0}, 300, 4, kSubjectFocusPosition + 400},
        {{320, 240, 54, 54, 14, 14}, 100, 8, 0},
    };
    for (const Case& c : cases) {
        LiveViewScene scene;
        scene.geometry = c.geometry;
        scene.exposureBias = c.exposureBias;
        scene.zoom = c.zoom;
        scene.focusPosition = c.focusPosition;
        scene.whiteBalance = 6;
        const SolidPatches patches = liveViewSolidPatches(c.geometry);
        ASSERT_GE(patches.side, 8u) << c.geometry.width;
        // Inside the picture and its frame line, on whole blocks.
        EXPECT_GE(patches.whiteX, c.geometry.left + kFrameLine);
        EXPECT_LE(patches.blackX + patches.side, c.geometry.width - c.geometry.right - kFrameLine);
        EXPECT_LE(patches.y + patches.side, c.geometry.height - c.geometry.bottom - kFrameLine);
        // Combining the three numbers with OR checks them at once: a low bit set in any of them
        // would leave a remainder. Whole blocks matter because JPEG loss spreads across a block,
        // so a shared one would bring other detail into the squares.
        EXPECT_EQ((patches.whiteX | patches.y | patches.side) % 8, 0u);
        const RgbImage frame = libjpegPixels(renderLiveViewFrame(scene));
        unsigned impure = 0;
        for (unsigned y = patches.y; y < patches.y + patches.side; ++y) {
            for (unsigned x = 0; x < patches.side; ++x) {
                for (int k = 0; k < 3; ++k) {
                    // Each of the three colour values is counted separately, and the total must be
                    // 0: no rounding is tolerated.
                    impure += frame.rgb[(std::size_t(y) * frame.width + patches.whiteX + x) * 3 + k] != 255;
                    impure += frame.rgb[(std::size_t(y) * frame.width + patches.blackX + x) * 3 + k] != 0;
                }
            }
        }
        EXPECT_EQ(impure, 0u) << c.geometry.width << "x" << c.geometry.height << " bias " << c.exposureBias;
    }
    EXPECT_EQ(liveViewSolidPatches({32, 24, 0, 0, 0, 0}).side, 0u) << "no room in a tiny picture";
}
#endif

// Runs a program found through PATH and returns what it wrote to standard output, or nullopt if it
// could not be run. An exit code other than 127 still returns the output, so the caller judges the
// text.
std::optional<std::string> runCapture(std::vector<std::string> args)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // While this process kept a write end open, the read loop below would never see the end of the
    // output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return std::nullopt;
    }
    std::string out;
    char buf[4096];
    ssize_t n;
    // The output is read to its end before waitpid: a child that filled the pipe would block, and
    // waiting for it first would hang both.
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Code 127 is the usual sign that the program could not be started in the child, for systems
    // where posix_spawnp itself reports success.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127)
        return std::nullopt;
    return out;
}

TEST(ImageFactory, ExifToolReadsDateAndModel)
{
    testsupport::TempDir dir;
    ImageSpec spec;
    spec.shot = 8;
    spec.model = "Q-M2";
    Bytes jpeg = makeImage(spec).bytes();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before exiv2 opens it.
    std::ofstream(dir.file("a.jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    auto out = runCapture({"exiv2", "-q", "-Pv", "-K", "Exif.Photo.DateTimeOriginal", "-K", "Exif.Image.Model", "-K",
                           "Exif.Thumbnail.JPEGInterchangeFormatLength", dir.file("a.jpg")});
    if (!out)
        GTEST_SKIP() << "exiv2 is not installed";
    // The values are expected in the order model, date, thumbnail length, which differs from the
    // order of the -K options.
    EXPECT_EQ(*out, "Q-M2\n" + imageDateTime(8) + "\n" + std::to_string(makeImage(spec).thumbnail().size()) + "\n");
}

}  // namespace
}  // namespace camsim
