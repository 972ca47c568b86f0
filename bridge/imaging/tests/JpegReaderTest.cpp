/*
 * Damages a generated baseline JPEG in one place and checks which result code JPEG_JIFReader gives
 * for it. A Parsed holds the bytes and opens the stream before the reader is used. analyze() then
 * walks the segments and leaves the frame values, the tables and the scan position for the
 * getters. startOfScan() has an order to keep: analyze() must have succeeded, and the stream must
 * have been moved to scanPosition().
 */
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "imaging/ImagingResult.h"
#include "imaging/JPEG_JIFReader.h"

using namespace imaging;
using fixtures::Bytes;

namespace {

Bytes baseline() { return fixtures::buildJpeg({}); }

// Position of the first marker FF code at or after 2.
std::size_t find(const Bytes& b, std::uint8_t code)
{
    // The search begins behind the two SOI bytes and compares byte pairs without following segment
    // lengths. The bound i + 1 keeps the second byte of a pair inside the data.
    for (std::size_t i = 2; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == code)
            return i;
    // Without a match the result is the size, so insertSegment appends, while code that indexes
    // from the result needs the marker to exist.
    return b.size();
}

Bytes insertSegment(Bytes b, std::uint8_t beforeCode, Bytes segment)
{
    b.insert(b.begin() + long(find(b, beforeCode)), segment.begin(), segment.end());
    return b;
}

// Member order matters: size is computed from bytes, and reader is bound to stream. The stream
// gets pointers to bytes and size, so both live here with it.
struct Parsed {
    Bytes bytes;
    std::uint32_t size;
    FileStream stream;
    JPEG_JIFReader reader{stream};
    explicit Parsed(Bytes b) : bytes(std::move(b)), size(std::uint32_t(bytes.size()))
    {
        stream.open(bytes.data(), &size, false);
    }
};

}  // namespace

TEST(JPEG_JIFReader, AnalyzeReadsTheFrameAndTables)
{
    Parsed r(baseline());
    ASSERT_EQ(r.reader.analyze(), kOK);
    EXPECT_EQ(r.reader.frameWidth(), 64);
    EXPECT_EQ(r.reader.frameHeight(), 48);
    EXPECT_EQ(r.reader.frameComponentCount(), 3);
    EXPECT_EQ(r.reader.maxH(), 2);
    EXPECT_NE(r.reader.quantizeTable(0), nullptr);
    EXPECT_NE(r.reader.huffmanTable(0x10), nullptr);
    EXPECT_EQ(r.reader.huffmanTable(0x11), nullptr);
    // The scan position lies just behind the SOS marker, on the segment's length field.
    EXPECT_EQ(r.bytes[r.reader.scanPosition() - 1], 0xDA);
}

TEST(JPEG_JIFReader, MalformedStructures)
{
    Bytes progressive = baseline();
    progressive[find(progressive, 0xC0) + 1] = 0xC2;
    Bytes dqt16 = baseline();
    // Offset 4 follows the marker and the length. Its high nibble is the precision, so 0x10
    // declares 16-bit values for table 0.
    dqt16[find(dqt16, 0xDB) + 4] = 0x10;
    Bytes endsInFill = baseline();
    endsInFill.resize(find(endsInFill, 0xC4));
    endsInFill.insert(endsInFill.end(), {0xFF, 0xFF, 0xFF, 0xC4, 0x00});
    // A DHT segment that ends right after its 16 counts, although the counts announce 5 symbols.
    Bytes dht = {0xFF, 0xC4, 0x00, 0x13, 0x01, 0x05};
    // The length 0x13 is 19: 2 length bytes, 1 table byte and 16 counts, which leaves no room for
    // symbols.
    dht.insert(dht.end(), 15, 0);
    Bytes shortHuffman = insertSegment(baseline(), 0xDA, dht);
    Bytes lengthOne = insertSegment(baseline(), 0xC0, {0xFF, 0xE5, 0x00, 0x01});
    Bytes missingTable = baseline();
    // Counted from the marker: 2 marker, 2 length, 1 precision, 4 size and 1 count byte, then id
    // and sampling put the table number at 12.
    missingTable[find(missingTable, 0xC0) + 12] = 2;  // the first component uses table 2
    Bytes twoComponents = baseline();
    twoComponents[find(twoComponents, 0xC0) + 9] = 2;
    const struct {
        const char* name;
        Bytes bytes;
        short checkFormat;
        short analyze;
    } cases[] = {
        {"no start of image", Bytes{0x00, 0xD8, 0xFF, 0xD9}, kNotBaselineJpeg, kNotBaselineJpeg},
        {"progressive frame only", progressive, kNotBaselineJpeg, kNotBaselineJpeg},
        {"16-bit quantisation table", dqt16, kOK, kBadJpegSegment},
        {"restart interval of length 5", insertSegment(baseline(), 0xC0, {0xFF, 0xDD, 0, 5, 0, 4, 0}), kOK,
         kBadJpegSegment},
        {"fill bytes before the frame", fixtures::buildJpeg({.fillBytesBeforeFrame = true}), kOK, kOK},
        {"ends in fill bytes before any scan", endsInFill, kNotBaselineJpeg, kNotBaselineJpeg},
        {"Huffman counts larger than the segment", shortHuffman, kOK, kBadJpegSegment},
        {"segment length 1", lengthOne, kNotBaselineJpeg, kNotBaselineJpeg},
        {"quantisation table never defined", missingTable, kOK, kBadJpegSegment},
        {"two-component frame", twoComponents, kOK, kUnsupported},
    };
    for (const auto& c : cases) {
        // checkFormat() and analyze() get separate readers, so neither starts from what the other
        // left behind.
        Parsed check(c.bytes);
        EXPECT_EQ(check.reader.checkFormat(), c.checkFormat) << c.name;
        Parsed full(c.bytes);
        EXPECT_EQ(full.reader.analyze(), c.analyze) << c.name;
        if (c.analyze) {
            EXPECT_EQ(full.reader.quantizeTable(0), nullptr) << c.name << ": a failed analysis keeps no table";
        }
    }
}

TEST(JPEG_JIFReader, ScanMustCarryEveryFrameComponent)
{
    Bytes b = baseline();
    const std::size_t sos = find(b, 0xDA);
    // Rewrite the scan header to name only the luma component.
    const Bytes lumaOnly = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
    // The old header is 2 marker bytes plus a length of 12, which is 6 + 2 x 3 components; the new
    // length is 6 + 2 x 1 = 8.
    b.erase(b.begin() + long(sos), b.begin() + long(sos) + 2 + 12);
    b.insert(b.begin() + long(sos), lumaOnly.begin(), lumaOnly.end());
    Parsed r(b);
    ASSERT_EQ(r.reader.analyze(), kOK);
    r.stream.movePosition(r.reader.scanPosition());
    EXPECT_EQ(r.reader.startOfScan(), kUnsupported);

    Parsed good(baseline());
    ASSERT_EQ(good.reader.analyze(), kOK);
    good.stream.movePosition(good.reader.scanPosition());
    EXPECT_EQ(good.reader.startOfScan(), kOK);
    EXPECT_EQ(good.reader.scanComponent(2).frameIndex, 2);
}
