// The vectorised encoder against the plain one: the same bytes, on every road and with every kind of table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "CodecForms.h"
#include "EncoderImages.h"
#include "JpegTransforms.h"
#include "imaging/CodecPaths.h"
#include "imaging/Exif_CompWriter.h"
#include "imaging/IO_Stream.h"
#include "imaging/ImagingResult.h"
#include "imaging/JPEG_Encoder.h"
#include "oracle/JpegOracle.h"

using namespace imaging;
using codec::photoImage;
using codec::PlainCodec;
using codec::tableFor;
using codec::texturedImage;
using codec::writeJpeg;
using oracle::Bytes;

namespace {

Bytes contents(MemoStream& s) { return Bytes(s.block(), s.block() + s.size()); }

struct Written {
    short rc;
    Bytes file;
};

// The result of both forms, which must be the same (a failure is added where they differ): the vectorised
// forms' file.
Written bothWays(const Image_YCC& image, std::uint16_t restart, bool withDCT, const short* luma, const short* chroma,
                 const std::string& what, const std::uint8_t* lumaDC = JPEG_JIFWriter::defaultHuffmanTableForLumaDC,
                 const std::uint8_t* lumaAC = JPEG_JIFWriter::defaultHuffmanTableForLumaAC)
{
    Bytes vector, plain;
    std::uint32_t vectorSizes[3] = {}, plainSizes[3] = {};
    const short rc = writeJpeg(image, restart, vector, withDCT, vectorSizes, luma, chroma, lumaDC, lumaAC);
    {
        PlainCodec plainForms;
        EXPECT_EQ(writeJpeg(image, restart, plain, withDCT, plainSizes, luma, chroma, lumaDC, lumaAC), rc) << what;
    }
    EXPECT_EQ(vector, plain) << what;
    EXPECT_TRUE(std::equal(vectorSizes, vectorSizes + 3, plainSizes)) << what;
    return {rc, vector};
}

// The file of both forms; empty when they differ or the write fails.
Bytes sameBothWays(const Image_YCC& image, std::uint16_t restart, bool withDCT, const short* luma, const short* chroma,
                   const std::string& what)
{
    Written w = bothWays(image, restart, withDCT, luma, chroma, what);
    return w.rc ? Bytes{} : w.file;
}

}  // namespace

TEST(VectorEncoder, QuantiserDividesExactlyByEveryEntry)
{
    if (!vectorCodec())
        GTEST_SKIP() << "no AVX2";
    // Every coefficient value against the division, rounded half away from zero, for each entry 1 to 255: the
    // value in zig-zag order, its bit in the mask, its category, and whether the block stays within -1023 to 1023.
    alignas(32) std::uint16_t divisors[jpeg::kDivisorCount];
    alignas(32) short coefficients[64];
    jpeg::ZigZagBlock block;
    int wrong = 0;
    for (int q = 1; q <= 255; ++q) {
        std::vector<short> table(64, short(q));
        ASSERT_TRUE(jpeg::makeDivisors(table.data(), divisors));
        for (int base = -32768; base < 32768; base += 64) {
            for (int i = 0; i < 64; ++i)
                coefficients[i] = short(base + i);
            jpeg::quantizeAVX2(coefficients, divisors, block);
            bool small = true;
            for (int k = 0; k < 64; ++k) {
                const int c = base + JPEG_Encoder::zigZag[k], m = (std::abs(c) + q / 2) / q, expected = c < 0 ? -m : m;
                small = small && m < 1024;
                const int category = m < 256 ? JPEG_Encoder::bitLength[m] : JPEG_Encoder::bitLength[m >> 8] + 8;
                if ((block.values[k] != short(expected) || ((block.mask >> k & 1) != 0) != (expected != 0) ||
                     (m < 1024 && block.bits[k] != category)) &&
                    wrong++ < 5)
                    ADD_FAILURE() << "q " << q << " c " << c << ": " << block.values[k] << " vs " << expected;
            }
            if (block.small != small && wrong++ < 5)
                ADD_FAILURE() << "q " << q << " from " << base << ": small " << block.small;
        }
    }
    EXPECT_EQ(wrong, 0);
    std::vector<short> wide(64, 300);
    EXPECT_FALSE(jpeg::makeDivisors(wide.data(), divisors));  // such a table is divided plainly
}

TEST(VectorEncoder, TransformOfExtremeBlocksEqualsThePlainOne)
{
    // Blocks that drive each frequency to its extreme (samples 0 and 255 along the signs of its basis
    // function), flat, checkered and noisy ones: the 16-bit lanes hold every intermediate value.
    std::vector<std::array<std::uint8_t, 64>> blocks;
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            for (int flip = 0; flip < 2; ++flip) {
                std::array<std::uint8_t, 64> b;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        const double basis = std::cos((2 * x + 1) * u * M_PI / 16) *
                                             std::cos((2 * y + 1) * v * M_PI / 16);
                        b[std::size_t(8 * y + x)] = (basis >= 0) != bool(flip) ? 255 : 0;
                    }
                blocks.push_back(b);
            }
    unsigned state = 7;
    for (int i = 0; i < 64; ++i) {
        std::array<std::uint8_t, 64> b;
        for (auto& sample : b)
            sample = std::uint8_t((state = state * 1103515245u + 12345u) >> 23);
        blocks.push_back(b);
    }
    // A 4:4:4 image holding the blocks side by side: its coefficients both ways.
    const int n = int(blocks.size());
    Image_YCC image(1, 1);
    ASSERT_EQ(image.create(8 * n, 8), kOK);
    for (int i = 0; i < n; ++i)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const std::uint8_t sample = blocks[std::size_t(i)][std::size_t(8 * y + x)];
                image.y()[y * 8 * n + 8 * i + x] = sample;
                image.cb()[y * 8 * n + 8 * i + x] = std::uint8_t(255 - sample);
                image.cr()[y * 8 * n + 8 * i + x] = sample;
            }
    std::unique_ptr<short[]> vector(JPEG_Encoder::forwardDCT(&image));
    std::unique_ptr<short[]> plain;
    {
        PlainCodec plainForms;
        plain.reset(JPEG_Encoder::forwardDCT(&image));
    }
    ASSERT_TRUE(vector && plain);
    EXPECT_TRUE(std::equal(vector.get(), vector.get() + 3 * 64 * n, plain.get()));
    EXPECT_EQ(plain[0], 1016);  // the first block: every sample 255
}

TEST(VectorEncoder, SameFilesAsThePlainEncoder)
{
    // The sampling kinds, sizes with partial MCUs, restart intervals and both entries.
    const struct {
        int width, height;
        short h, v;
    } layouts[] = {{40, 24, 1, 1}, {48, 16, 2, 1}, {24, 32, 1, 2}, {48, 48, 2, 2}, {56, 40, 2, 2}, {8, 8, 2, 2}};
    for (const auto& l : layouts)
        for (std::uint16_t restart : {0, 1, 3, 7}) {
            auto image = texturedImage(l.width, l.height, l.h, l.v);
            const std::string what = std::to_string(l.width) + "x" + std::to_string(l.height) + " " +
                                     std::to_string(l.h) + std::to_string(l.v) + " restart " + std::to_string(restart);
            EXPECT_FALSE(sameBothWays(*image, restart, false, JPEG_JIFWriter::defaultQuantizeTableForLuma,
                                      JPEG_JIFWriter::defaultQuantizeTableForChroma, what)
                             .empty());
            if (restart == 0 && l.width % (8 * l.h) == 0 && l.height % (8 * l.v) == 0)
                sameBothWays(*image, 0, true, JPEG_JIFWriter::defaultQuantizeTableForLuma,
                             JPEG_JIFWriter::defaultQuantizeTableForChroma, what + " coefficients");
        }
    // Every quality from 1 to 100 on a small noisy image, and a table beyond 8 bits (divided plainly).
    auto small = texturedImage(32, 16, 2, 2);
    for (int quality = 1; quality <= 100; ++quality) {
        const auto luma = tableFor(JPEG_JIFWriter::defaultQuantizeTableForLuma, quality);
        const auto chroma = tableFor(JPEG_JIFWriter::defaultQuantizeTableForChroma, quality);
        sameBothWays(*small, 0, false, luma.data(), chroma.data(), "quality " + std::to_string(quality));
    }
    std::vector<short> wide(64, 300);
    sameBothWays(*small, 2, false, wide.data(), JPEG_JIFWriter::defaultQuantizeTableForChroma, "entries of 300");
}

namespace {

// The JPEG Exif writer's road from an RGB raster (width x height triplets): centred 4:2:0, converted and coded in
// strips of one MCU row, with the given tables.
short writeExifJpeg(const std::vector<std::uint8_t>& rgb, int w, int h, const short* luma, const short* chroma,
                    Bytes& out)
{
    Image_RGB raster;
    if (short rc = raster.attach(const_cast<std::uint8_t*>(rgb.data()), w, h, Image_RGB::kRGB))
        return rc;
    MemoStream stream;
    stream.initialize(4 << 20);
    Exif_CompWriter writer(stream);
    short rc = writer.open();
    writer.jifWriter().addQuantizeTable(0, luma);
    writer.jifWriter().addQuantizeTable(1, chroma);
    writer.jifWriter().addQuantizeTable(2, chroma);
    if (!rc)
        rc = writer.setYCCParams(2, 2, 1, nullptr);
    if (!rc)
        rc = writer.writeSubfiles();
    if (!rc)
        rc = writer.writeRGB(&raster);
    const short closed = writer.close();
    raster.detach();
    out = contents(stream);
    return rc ? rc : closed;
}

void expectLibjpegReads(const Bytes& file, const std::string& what)
{
    const oracle::Decoded d = oracle::readWithLibjpeg(file, false);
    EXPECT_TRUE(d.ok) << what << ": " << d.error;
    EXPECT_EQ(d.warnings, 0) << what;
}

// A DHT table's counts and symbols with the given symbols left out; the rest keep their order and get canonical codes.
std::vector<std::uint8_t> without(const std::uint8_t* spec, std::initializer_list<std::uint8_t> symbols)
{
    std::vector<std::uint8_t> counts(spec, spec + 16), values;
    const std::uint8_t* symbol = spec + 16;
    for (int length = 0; length < 16; ++length)
        for (int i = 0; i < spec[length]; ++i, ++symbol) {
            if (std::find(symbols.begin(), symbols.end(), *symbol) != symbols.end())
                --counts[std::size_t(length)];
            else
                values.push_back(*symbol);
        }
    counts.insert(counts.end(), values.begin(), values.end());
    return counts;
}

}  // namespace

TEST(VectorEncoder, PhotoLikePictureAtQuality90)
{
    // The quality people use on a picture as dense as a photograph, through every road: the JIF writer from
    // planes (with partial MCUs at the edges, with restart markers, from coefficients) and the JPEG Exif writer
    // from the raster in strips (of any size). Both forms write the same bytes, and libjpeg reads them without a
    // warning.
    const auto luma = tableFor(JPEG_JIFWriter::defaultQuantizeTableForLuma, 90);
    const auto chroma = tableFor(JPEG_JIFWriter::defaultQuantizeTableForChroma, 90);
    const struct {
        int width, height;
    } sizes[] = {{248, 168}, {256, 176}, {250, 170}};
    for (const auto& size : sizes) {
        const std::vector<std::uint8_t> rgb = fixtures::photoPicture(size.width, size.height);
        const auto image = codec::asYCC(rgb, size.width, size.height, 2, 2);
        ASSERT_TRUE(image);
        const bool wholeMCUs = size.width % 16 == 0 && size.height % 16 == 0;
        const bool wholeBlocks = size.width % 8 == 0 && size.height % 8 == 0;  // what the JIF writer takes
        for (std::uint16_t restart : {0, 5})
            for (bool withDCT : {false, true}) {
                if (!wholeBlocks || (withDCT && (restart || !wholeMCUs)))
                    continue;
                const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) + " restart " +
                                         std::to_string(restart) + (withDCT ? " coefficients" : "");
                const Written w = bothWays(*image, restart, withDCT, luma.data(), chroma.data(), what);
                EXPECT_EQ(w.rc, kOK) << what;
                expectLibjpegReads(w.file, what);
            }
        Bytes vector, plain;
        const short rc = writeExifJpeg(rgb, size.width, size.height, luma.data(), chroma.data(), vector);
        {
            PlainCodec plainForms;
            EXPECT_EQ(writeExifJpeg(rgb, size.width, size.height, luma.data(), chroma.data(), plain), rc);
        }
        EXPECT_EQ(rc, kOK);
        EXPECT_EQ(vector, plain) << "JPEG Exif writer " << size.width << "x" << size.height;
        expectLibjpegReads(vector, "JPEG Exif writer");
    }
}

TEST(VectorEncoder, IncompleteTablesTakeThePlainPath)
{
    // Huffman tables that lack a code the vectorised coder could look up go to the plain coder. One that lacks
    // only symbols the picture does not need still codes it, to the coefficients of the standard tables; one
    // that lacks a symbol the picture needs is refused alike both ways.
    const auto image = photoImage(256, 176, 2, 2);
    ASSERT_TRUE(image);
    const auto luma = tableFor(JPEG_JIFWriter::defaultQuantizeTableForLuma, 90);
    const auto chroma = tableFor(JPEG_JIFWriter::defaultQuantizeTableForChroma, 90);
    const std::uint8_t* dc = JPEG_JIFWriter::defaultHuffmanTableForLumaDC;
    const std::uint8_t* ac = JPEG_JIFWriter::defaultHuffmanTableForLumaAC;
    const auto noLongRuns = without(ac, {0xF9, 0xFA});  // run 15 with categories 9 and 10
    const auto noCategory11 = without(dc, {11});
    const auto noSmallValues = without(ac, {0x01});  // run 0, category 1: in nearly every block
    const struct {
        const char* what;
        const std::uint8_t* dc;
        const std::uint8_t* ac;
        short rc;
    } cases[] = {
        {"standard tables", dc, ac, kOK},
        {"AC without 0xF9 and 0xFA", dc, noLongRuns.data(), kOK},
        {"DC without category 11", noCategory11.data(), ac, kOK},
        {"AC without 0x01", dc, noSmallValues.data(), kBadHuffmanTable},
    };
    oracle::Decoded standard;
    for (const auto& c : cases) {
        const Written w = bothWays(*image, 0, false, luma.data(), chroma.data(), c.what, c.dc, c.ac);
        EXPECT_EQ(w.rc, c.rc) << c.what;
        if (c.rc != kOK)
            continue;
        const oracle::Decoded d = oracle::readWithLibjpeg(w.file, false);
        ASSERT_TRUE(d.ok) << c.what << ": " << d.error;
        EXPECT_EQ(d.warnings, 0) << c.what;
        if (standard.components.empty()) {
            standard = d;
            continue;
        }
        ASSERT_EQ(d.components.size(), standard.components.size());
        for (std::size_t i = 0; i < d.components.size(); ++i)
            EXPECT_EQ(d.components[i].coefficients, standard.components[i].coefficients) << c.what << ", " << i;
    }
}

TEST(VectorEncoder, BlocksBeyondItsCategoriesTakeThePlainCoder)
{
    // Coefficient input can hold what samples never give: a value of 1024 or more (AC categories above 10, DC
    // differences above 11). Such a block goes to the plain coder, and so does a block of samples after one whose
    // DC took the predictor far away, one at a time and in the compressor's strips; a DC table with categories up
    // to 15 codes them, and the bits are the plain coder's either way.
    std::vector<std::uint8_t> dc(16, 0);
    dc[3] = 15;  // fifteen codes of 4 bits and one of 5 for categories 0 to 15
    dc[4] = 1;
    for (std::uint8_t s = 0; s < 16; ++s)
        dc.push_back(s);
    short ones[64];
    std::fill(std::begin(ones), std::end(ones), short(1));
    short far[64] = {20000, 3};
    short near[64] = {5, 3, -2, 0, 0, 0, 0, 0, 0, 1};
    std::uint8_t flat[64];
    std::memset(flat, 128, sizeof flat);
    const auto image = photoImage(32, 32, 2, 2);
    ASSERT_TRUE(image);
    std::vector<short> coefficients(4 * 6 * 64, 0);  // four MCUs of six blocks, the last Cr block's DC far away
    coefficients[coefficients.size() - 64] = -25000;
    coefficients[0] = 20000;

    auto code = [&] {
        MemoStream stream;
        stream.initialize(1 << 16);
        JPEG_WriteBitStream bits(stream);
        JPEG_Encoder e;
        e.setQuantizeTable(ones);
        EXPECT_EQ(e.setHuffmanTables(dc.data(), JPEG_JIFWriter::defaultHuffmanTableForLumaAC), kOK);
        EXPECT_EQ(e.encodeTo(far, bits), kOK);   // DC category 15
        EXPECT_EQ(e.encodeTo(flat, bits), kOK);  // difference -20000: category 15
        EXPECT_EQ(e.encodeTo(near, bits), kOK);  // the vectorised coder's again
        EXPECT_EQ(e.encode62To(near, bits), kOK);
        EXPECT_EQ(bits.flushBits(), kOK);
        Bytes single = contents(stream);

        MemoStream strips;
        strips.initialize(1 << 16);
        JPEG_JIFWriter w(strips);
        for (std::uint16_t slot = 0; slot < 2; ++slot) {
            w.addQuantizeTable(slot, ones);
            w.addHuffmanTable(std::uint16_t(0x00 | slot), dc.data());
        }
        w.addHuffmanTable(0x10, JPEG_JIFWriter::defaultHuffmanTableForLumaAC);
        w.addHuffmanTable(0x11, JPEG_JIFWriter::defaultHuffmanTableForChromaAC);
        w.selectQuantizeTable(0, 1, 1);
        w.selectHuffmanTable(0x00, 0x11, 0x11);
        JPEG_YCCInterleavedCompressor compressor(strips);
        EXPECT_EQ(w.initializeCompressor(compressor), kOK);
        EXPECT_EQ(compressor.compress(image.get(), coefficients.data()), kOK);
        EXPECT_EQ(compressor.compress(image.get()), kOK);  // every predictor far from the samples' DC
        EXPECT_EQ(compressor.flush(), kOK);
        return std::tuple{single, e.bitCount(), contents(strips)};
    };
    const auto vector = code();
    std::tuple<Bytes, std::uint32_t, Bytes> plain;
    {
        PlainCodec plainForms;
        plain = code();
    }
    EXPECT_EQ(vector, plain);
    EXPECT_GT(std::get<0>(vector).size(), 8u);
    EXPECT_GT(std::get<2>(vector).size(), 100u);
}
