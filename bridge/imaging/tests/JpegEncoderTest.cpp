#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CodecForms.h"
#include "EncoderImages.h"
#include "imaging/CodecPaths.h"
#include "imaging/IO_Stream.h"
#include "imaging/ImagingResult.h"
#include "imaging/JPEG_Decoder.h"
#include "imaging/JPEG_Encoder.h"
#include "oracle/JpegOracle.h"
#include "oracle/OpenedJpeg.h"

using namespace imaging;
using codec::texturedImage;
using codec::writeJpeg;
using oracle::Bytes;

namespace {

Bytes contents(MemoStream& s) { return Bytes(s.block(), s.block() + s.size()); }

// An encoder with the standard luma tables and a quantisation table of 1, so coefficients code as they are.
struct OneBlock {
    short ones[64];
    MemoStream stream;
    JPEG_WriteBitStream bits{stream};
    JPEG_Encoder encoder;
    OneBlock()
    {
        std::fill(std::begin(ones), std::end(ones), short(1));
        stream.initialize(1024);
        encoder.setQuantizeTable(ones);
        EXPECT_EQ(encoder.setHuffmanTables(JPEG_JIFWriter::defaultHuffmanTableForLumaDC,
                                           JPEG_JIFWriter::defaultHuffmanTableForLumaAC),
                  kOK);
    }
    Bytes flushed()
    {
        EXPECT_EQ(bits.flushBits(), kOK);
        return contents(stream);
    }
    // Our decoder reads the bits back with the same tables.
    void expectDecodesTo(const short* coefficients)
    {
        Bytes data = flushed();
        data.insert(data.end(), {0xFF, 0xD9});
        std::uint32_t size = std::uint32_t(data.size());
        FileStream in;
        in.open(data.data(), &size, false);
        JPEG_ReadBitStream reader(in);
        JPEG_Decoder decoder;
        std::uint16_t q[64];
        std::fill(std::begin(q), std::end(q), std::uint16_t(1));
        decoder.setQuantizeTable(q);
        ASSERT_EQ(decoder.setHuffmanTable(JPEG_JIFWriter::defaultHuffmanTableForLumaDC,
                                          JPEG_JIFWriter::defaultHuffmanTableForLumaAC),
                  kOK);
        short block[64];
        ASSERT_EQ(decoder.dehuffman(reader, block), kOK);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(block[i], coefficients[i]) << i;
    }
};

std::size_t find(const Bytes& b, std::uint8_t code, std::size_t from = 0)
{
    for (std::size_t i = from; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == code)
            return i;
    return b.size();
}

}  // namespace

TEST(JPEG_WriteBitStream, StuffingAndFlush)
{
    MemoStream s;
    s.initialize(64);
    JPEG_WriteBitStream bits(s);
    ASSERT_EQ(bits.writeBits(8, 0xFF), kOK);
    ASSERT_EQ(bits.writeBits(3, 0b101), kOK);
    ASSERT_EQ(bits.flushBits(), kOK);
    EXPECT_EQ(contents(s), (Bytes{0xFF, 0x00, 0xBF}));
    // The buffer reaches the stream only when full and at the flush; a stream that refuses the write fails it.
    MemoStream tiny;
    tiny.initialize(1);
    JPEG_WriteBitStream refused(tiny);
    ASSERT_EQ(refused.writeBits(16, 0x1234), kOK);
    EXPECT_EQ(refused.flushBits(), kNoRoom);
}

TEST(JPEG_Encoder, BlockCoding)
{
    {
        OneBlock b;
        std::uint8_t flat[64];
        std::memset(flat, 128, 64);
        ASSERT_EQ(b.encoder.encodeTo(flat, b.bits), kOK);
        EXPECT_EQ(b.flushed(), (Bytes{0b00101011}));  // DC category 0 "00", EOB "1010", fill
    }
    const struct {
        short dc;
        std::uint8_t byte;
    } dcCases[] = {{-1, 0b01001010}, {1, 0b01011010}};  // category 1 "010", extra bit, EOB
    for (const auto& c : dcCases) {
        OneBlock b;
        short coefficients[64] = {c.dc};
        ASSERT_EQ(b.encoder.encodeTo(coefficients, b.bits), kOK);
        EXPECT_EQ(b.encoder.bitCount(), 8u);
        EXPECT_EQ(b.flushed(), (Bytes{c.byte})) << c.dc;
    }
    {
        // Position 63 non-zero: no EOB after it; the 62 form drops it and writes EOB.
        short last[64] = {};
        last[63] = 5;
        OneBlock full, cut;
        ASSERT_EQ(full.encoder.encodeTo(last, full.bits), kOK);
        EXPECT_EQ(full.encoder.bitCount(), 2u + 3 * 11 + 16 + 3);  // DC, three ZRL, symbol 0xE3, value
        full.expectDecodesTo(last);
        ASSERT_EQ(cut.encoder.encode62To(last, cut.bits), kOK);
        EXPECT_EQ(cut.encoder.bitCount(), 6u);
        const short dcOnly[64] = {};
        cut.expectDecodesTo(dcOnly);
    }
    {
        // Seventeen zeros then a value: one ZRL, then symbol 0x11 (run 1, category 1).
        short run[64] = {};
        run[JPEG_Encoder::zigZag[18]] = -1;
        OneBlock b;
        ASSERT_EQ(b.encoder.encodeTo(run, b.bits), kOK);
        EXPECT_EQ(b.encoder.bitCount(), 2u + 11 + 4 + 1 + 4);
        b.expectDecodesTo(run);
    }
    {
        // A value whose category the table has no code for is refused, not coded as garbage: category 11, and
        // category 16 after 14 zeros, whose symbol would be ZRL's.
        short big[64] = {};
        big[1] = 1500;
        OneBlock b;
        EXPECT_EQ(b.encoder.encodeTo(big, b.bits), kBadHuffmanTable);
        short beyond[64] = {};
        beyond[JPEG_Encoder::zigZag[15]] = -32768;
        OneBlock c;
        EXPECT_EQ(c.encoder.encodeTo(beyond, c.bits), kBadHuffmanTable);
    }
}

TEST(JPEG_JIFWriter, Segments)
{
    MemoStream s;
    s.initialize(4096);
    JPEG_JIFWriter w(s);
    EXPECT_EQ(w.writeQuantizeTable(), kWrongState);
    EXPECT_EQ(w.writeHuffmanTable(), kWrongState);
    EXPECT_EQ(w.writeInterval(), kOK);
    EXPECT_EQ(s.size(), 0u);
    w.addQuantizeTable(0, JPEG_JIFWriter::defaultQuantizeTableForLuma);
    w.addQuantizeTable(1, JPEG_JIFWriter::defaultQuantizeTableForChroma);
    w.addQuantizeTable(2, JPEG_JIFWriter::defaultQuantizeTableForChroma);
    ASSERT_EQ(w.writeQuantizeTable(), kOK);
    EXPECT_EQ((Bytes{s.block()[2], s.block()[3]}), (Bytes{0, 197}));
    s.empty();
    w.addHuffmanTable(0x00, JPEG_JIFWriter::defaultHuffmanTableForLumaDC);
    w.addHuffmanTable(0x10, JPEG_JIFWriter::defaultHuffmanTableForLumaAC);
    w.addHuffmanTable(0x01, JPEG_JIFWriter::defaultHuffmanTableForChromaDC);
    w.addHuffmanTable(0x11, JPEG_JIFWriter::defaultHuffmanTableForChromaAC);
    ASSERT_EQ(w.writeHuffmanTable(), kOK);
    EXPECT_EQ(s.block()[2] * 256 + s.block()[3], 418);
    EXPECT_EQ(s.size(), 420u);
    s.empty();
    w.selectQuantizeTable(0, 1, 1);
    ASSERT_EQ(w.writeFrame(640, 480, 2, 2), kOK);
    EXPECT_EQ(contents(s), (Bytes{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03, 0x01, 0x22, 0x00, 0x02,
                                  0x11, 0x01, 0x03, 0x11, 0x01}));
    EXPECT_EQ(w.writeFrame(640, 480, 3, 2), kBadArgument);
    EXPECT_EQ(w.writeFrame(0, 480, 2, 2), kBadArgument);
    s.empty();
    w.setRestartInterval(4);
    ASSERT_EQ(w.writeInterval(), kOK);
    EXPECT_EQ(contents(s), (Bytes{0xFF, 0xDD, 0x00, 0x04, 0x00, 0x04}));

    // Images the whole-image entry points cannot take.
    Image_YCC narrow(1, 1);
    ASSERT_EQ(narrow.create(20, 16), kOK);
    s.empty();
    EXPECT_EQ(w.writeYCCImage(&narrow), kBadArgument);
    EXPECT_EQ(w.writeYCCImageWithDCT(&narrow, nullptr), kBadArgument);
    EXPECT_EQ(s.size(), 0u);
    Image_YCC image(1, 1);
    ASSERT_EQ(image.create(16, 16), kOK);
    JPEG_JIFWriter empty(s);
    EXPECT_EQ(empty.writeYCCImage(&image), kWrongState);  // no tables
    short zero[64] = {};
    empty.addQuantizeTable(0, zero);
    empty.addHuffmanTable(0x00, JPEG_JIFWriter::defaultHuffmanTableForLumaDC);
    empty.addHuffmanTable(0x10, JPEG_JIFWriter::defaultHuffmanTableForLumaAC);
    EXPECT_EQ(empty.writeYCCImage(&image), kBadArgument);  // quantisation by 0

    // close straight after open keeps the start of image.
    s.empty();
    JPEG_JIFWriter closing(s);
    ASSERT_EQ(closing.open(), kOK);
    ASSERT_EQ(closing.close(), kOK);
    EXPECT_EQ(contents(s), (Bytes{0xFF, 0xD8, 0xFF, 0xD9}));
}

TEST(JPEG_JIFWriter, RestartMarkersAndEndOfImage)
{
    // Interval 4 with 8 MCUs a row and 2 rows: RST0 to RST2 after MCUs 4, 8 and 12; the marker after the last
    // MCU becomes EOI.
    auto image = texturedImage(64, 16, 1, 1);
    Bytes file;
    ASSERT_EQ(writeJpeg(*image, 4, file), kOK);
    const std::size_t scan = find(file, 0xDA);
    std::size_t at = scan;
    for (std::uint8_t m : {0xD0, 0xD1, 0xD2}) {
        at = find(file, m, at);
        ASSERT_LT(at, file.size()) << int(m);
    }
    EXPECT_EQ(find(file, 0xD3, scan), file.size());
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file.back(), 0xD9);
    EXPECT_NE(file[file.size() - 4], 0xFF);
    const oracle::Decoded ref = oracle::readWithLibjpeg(file, false);
    ASSERT_TRUE(ref.ok) << ref.error;
    EXPECT_EQ(ref.warnings, 0);
    // Every data byte 0xFF is followed by 0x00; markers carry none.
    for (std::size_t i = scan + 14; i + 2 < file.size(); ++i) {
        if (file[i] == 0xFF) {
            EXPECT_TRUE(file[i + 1] == 0x00 || (file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7)) << i;
        }
    }
}

TEST(JPEG_JIFWriter, PartialMCUsAtTheRightAndBottomEdges)
{
    // Sides that are multiples of 8 but not of the MCU: the last MCU column (72 wide at 4:2:2) or row (40 high
    // at 4:2:0) is coded with the planes' last column and row repeated, so that libjpeg reads the whole frame.
    // Each image is the top left of a whole-MCU one: every block inside it codes as the larger image's does.
    const struct {
        int width, height;
        short h, v;
        std::uint16_t restart;
    } cases[] = {{72, 48, 2, 1, 0}, {64, 40, 2, 2, 0}, {40, 24, 2, 2, 3}, {24, 8, 2, 2, 0}};
    for (const auto& c : cases) {
        auto large = texturedImage((c.width + 15) / 16 * 16, (c.height + 15) / 16 * 16, c.h, c.v);
        Image_YCC image(c.h, c.v);
        ASSERT_EQ(image.create(c.width, c.height), kOK);
        for (int y = 0; y < c.height; ++y)
            std::memcpy(image.y() + y * c.width, large->y() + y * large->width(), std::size_t(c.width));
        for (int y = 0; y < image.chromaHeight(); ++y) {
            std::memcpy(image.cb() + y * image.chromaWidth(), large->cb() + y * large->chromaWidth(),
                        std::size_t(image.chromaWidth()));
            std::memcpy(image.cr() + y * image.chromaWidth(), large->cr() + y * large->chromaWidth(),
                        std::size_t(image.chromaWidth()));
        }
        Bytes file, reference;
        ASSERT_EQ(writeJpeg(image, c.restart, file), kOK) << c.width << "x" << c.height;
        ASSERT_EQ(writeJpeg(*large, c.restart, reference), kOK);
        const oracle::Decoded ours = oracle::readWithLibjpeg(file, true),
                              whole = oracle::readWithLibjpeg(reference, false);
        ASSERT_TRUE(ours.ok && whole.ok) << ours.error;
        EXPECT_EQ(ours.warnings, 0) << c.width << "x" << c.height;
        for (int comp = 0; comp < 3; ++comp) {
            const auto& a = ours.components[std::size_t(comp)];
            const auto& b = whole.components[std::size_t(comp)];
            int differ = 0;
            for (int by = 0; by < a.height / 8; ++by)
                for (int bx = 0; bx < a.width / 8; ++bx)
                    differ += !std::equal(a.coefficients.begin() + (by * a.blocksWide + bx) * 64,
                                          a.coefficients.begin() + (by * a.blocksWide + bx + 1) * 64,
                                          b.coefficients.begin() + (by * b.blocksWide + bx) * 64);
            EXPECT_EQ(differ, 0) << c.width << "x" << c.height << " component " << comp;
        }
        double error = 0;
        for (int i = 0; i < c.width * c.height; ++i)
            error += std::abs(int(image.y()[i]) - int(ours.components[0].plane[std::size_t(i)]));
        EXPECT_LT(error / (c.width * c.height), 6.0) << c.width << "x" << c.height;

        // Coefficient arrays hold whole MCUs only: such an image has none and is refused.
        EXPECT_EQ(JPEG_Encoder::forwardDCT(&image), nullptr);
        std::unique_ptr<short[]> plenty(new short[64 * 6 * 64]());
        MemoStream stream;
        stream.initialize(1 << 16);
        JPEG_JIFWriter w(stream);
        EXPECT_EQ(w.writeYCCImageWithDCT(&image, plenty.get()), kBadArgument);
        EXPECT_EQ(stream.size(), 0u);
    }
}

namespace {

struct EncodeCase {
    int width, height;
    short h, v;
    std::uint16_t restart;
    bool withDCT;
};

class EncoderOracle : public ::testing::TestWithParam<EncodeCase> {};

int quantized(int c, int q) { return c < 0 ? -((-c + q / 2) / q) : (c + q / 2) / q; }

}  // namespace

TEST_P(EncoderOracle, LibjpegReadsOurCoefficients)
{
    const EncodeCase c = GetParam();
    auto image = texturedImage(c.width, c.height, c.h, c.v);
    ASSERT_TRUE(image);
    Bytes file;
    std::uint32_t sizes[3] = {};
    ASSERT_EQ(writeJpeg(*image, c.restart, file, c.withDCT, sizes), kOK);
    const oracle::Decoded ref = oracle::readWithLibjpeg(file, true);
    ASSERT_TRUE(ref.ok) << ref.error;
    EXPECT_EQ(ref.warnings, 0);
    ASSERT_EQ(ref.components.size(), 3u);

    // Our transform, quantised by rounding half away from zero, is what libjpeg reads, block for block.
    std::unique_ptr<short[]> dct(JPEG_Encoder::forwardDCT(image.get()));
    const short* tables[3] = {JPEG_JIFWriter::defaultQuantizeTableForLuma,
                              JPEG_JIFWriter::defaultQuantizeTableForChroma,
                              JPEG_JIFWriter::defaultQuantizeTableForChroma};
    const int cols = c.width / (8 * c.h), rows = c.height / (8 * c.v);
    const short* next = dct.get();
    int mismatches = 0;
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < cols; ++col)
            for (int comp = 0; comp < 3; ++comp) {
                const int bh = comp ? 1 : c.h, bv = comp ? 1 : c.v;
                const auto& rc = ref.components[std::size_t(comp)];
                for (int i = 0; i < bv; ++i)
                    for (int j = 0; j < bh; ++j, next += 64) {
                        const int bx = col * bh + j, by = r * bv + i;
                        for (int k = 0; k < 64; ++k) {
                            const int natural = JPEG_Encoder::zigZag[k];
                            const int q = tables[comp][k];
                            int expected = quantized(next[natural], q) * q;
                            if (comp && k >= 62)
                                expected = 0;  // chroma codes zig-zag positions up to 61
                            const int got =
                                rc.coefficients[std::size_t(by * rc.blocksWide + bx) * 64 + std::size_t(natural)];
                            if (got != expected && mismatches++ < 5)
                                ADD_FAILURE() << "component " << comp << " block " << bx << "," << by << " k " << k;
                        }
                    }
            }
    EXPECT_EQ(mismatches, 0);
    // The decoded planes stay close to the source at the default quality.
    double error = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            error += std::abs(int(image->y()[y * c.width + x]) -
                              int(ref.components[0].plane[std::size_t(y * c.width + x)]));
    EXPECT_LT(error / (c.width * c.height), 6.0);
    if (c.withDCT) {
        // The coded sizes add up to the entropy-coded data, give or take stuffed bytes and the last fill.
        const std::size_t data = file.size() - (find(file, 0xDA) + 14) - 2;
        const std::uint32_t sum = sizes[0] + sizes[1] + sizes[2];
        EXPECT_LE(sum, data + 2);
        EXPECT_GE(sum + sum / 50 + 3, data);
    }
}

INSTANTIATE_TEST_SUITE_P(Samplings, EncoderOracle,
                         ::testing::Values(EncodeCase{64, 48, 1, 1, 0, false}, EncodeCase{96, 32, 2, 1, 0, false},
                                           EncodeCase{96, 64, 2, 2, 0, false}, EncodeCase{128, 32, 2, 2, 2, false},
                                           EncodeCase{48, 48, 2, 2, 2, false}, EncodeCase{64, 32, 2, 2, 0, true},
                                           EncodeCase{40, 24, 1, 1, 0, true}));
