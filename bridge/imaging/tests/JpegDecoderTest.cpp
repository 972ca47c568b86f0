#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "CodecForms.h"
#include "imaging/CodecPaths.h"
#include "imaging/IO_Stream.h"
#include "imaging/Image_Layouts.h"
#include "imaging/ImagingResult.h"
#include "imaging/JPEG_Decoder.h"
#include "imaging/JPEG_Encoder.h"
#include "imaging/JPEG_JIFReader.h"
#include "oracle/JpegOracle.h"
#include "oracle/OpenedJpeg.h"

using namespace imaging;
using oracle::Bytes;

namespace {

void segment(Bytes& out, std::uint8_t code, const Bytes& payload)
{
    out.insert(out.end(), {0xFF, code, std::uint8_t((payload.size() + 2) >> 8), std::uint8_t(payload.size() + 2)});
    out.insert(out.end(), payload.begin(), payload.end());
}

// A DHT payload part: class/id byte, 16 counts, symbols.
Bytes huffman(std::uint8_t id, std::initializer_list<std::pair<int, std::vector<std::uint8_t>>> lengths)
{
    Bytes out = {id};
    Bytes counts(16, 0), symbols;
    for (const auto& [length, syms] : lengths) {
        counts[std::size_t(length - 1)] = std::uint8_t(syms.size());
        symbols.insert(symbols.end(), syms.begin(), syms.end());
    }
    out.insert(out.end(), counts.begin(), counts.end());
    out.insert(out.end(), symbols.begin(), symbols.end());
    return out;
}

// Bits written high first, completed with 1-bits; 0xFF is stuffed with 0x00 unless raw.
struct Bits {
    Bytes bytes;
    std::uint32_t acc = 0;
    int n = 0;
    Bits& put(const std::string& bits)
    {
        for (char c : bits) {
            acc = (acc << 1) | (c == '1');
            if (++n == 8)
                flushByte();
        }
        return *this;
    }
    void flushByte()
    {
        bytes.push_back(std::uint8_t(acc));
        if (std::uint8_t(acc) == 0xFF)
            bytes.push_back(0x00);
        acc = 0;
        n = 0;
    }
    Bits& align()
    {
        while (n)
            put("1");
        return *this;
    }
    Bits& marker(std::uint8_t code)
    {
        align();
        bytes.insert(bytes.end(), {0xFF, code});
        return *this;
    }
};

// Grey (1 component) or 3-component files with a DC table of '0' = difference 0, '1' = category 7, '01'...
// given by the caller, quantisation 1 everywhere and the scan data given.
struct Crafted {
    int width = 8, height = 8, components = 1;
    std::uint8_t lumaSampling = 0x11;
    Bytes dht = [] {
        Bytes t = huffman(0x00, {{1, {0, 7}}});
        Bytes ac = huffman(0x10, {{1, {0x00}}});
        t.insert(t.end(), ac.begin(), ac.end());
        return t;
    }();
    std::uint16_t restart = 0;
    std::uint8_t quantize = 1;  // every entry of the one table
    Bytes scan;

    Bytes build() const
    {
        Bytes out = {0xFF, 0xD8};
        Bytes dqt(65, quantize);
        dqt[0] = 0;
        segment(out, 0xDB, dqt);
        Bytes sof = {8,
                     std::uint8_t(height >> 8),
                     std::uint8_t(height),
                     std::uint8_t(width >> 8),
                     std::uint8_t(width),
                     std::uint8_t(components)};
        for (int c = 0; c < components; ++c)
            sof.insert(sof.end(), {std::uint8_t(c + 1), c == 0 ? lumaSampling : std::uint8_t(0x11), 0});
        segment(out, 0xC0, sof);
        segment(out, 0xC4, dht);
        if (restart)
            segment(out, 0xDD, {std::uint8_t(restart >> 8), std::uint8_t(restart)});
        Bytes sos = {std::uint8_t(components)};
        for (int c = 0; c < components; ++c)
            sos.insert(sos.end(), {std::uint8_t(c + 1), 0x00});
        sos.insert(sos.end(), {0, 63, 0});
        segment(out, 0xDA, sos);
        out.insert(out.end(), scan.begin(), scan.end());
        out.insert(out.end(), {0xFF, 0xD9});
        return out;
    }
};

// Decodes to YCbCr; the code, and the image on success.
short decode(const Bytes& file, std::unique_ptr<Image_YCC>& out)
{
    OpenedJpeg o(file);
    if (short rc = o.reader.analyze())
        return rc;
    Image_YCC* image = nullptr;
    const short rc = o.reader.readYCC(image);
    out.reset(image);
    EXPECT_EQ(rc != 0, image == nullptr);
    return rc;
}

}  // namespace

TEST(JPEG_Decoder, CraftedScans)
{
    // DC only: difference 64 (category 7, bits 1000000) then EOB gives 128 + ((64 x 4 + 16) >> 5) = 136.
    Crafted dcOnly;
    dcOnly.scan = Bits()
                      .put("1"
                           "1000000"
                           "0")
                      .align()
                      .bytes;
    std::unique_ptr<Image_YCC> image;
    ASSERT_EQ(decode(dcOnly.build(), image), kOK);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(image->y()[i], 136) << i;
    EXPECT_EQ(image->cb()[0], 128);

    // 0xFF 0x00 reads as one 0xFF: block 1 has difference 127, block 2 another 127 (DC 254). Without the
    // stuffing rule the zero byte would end block 1 and give block 2 a difference of 0.
    Crafted stuffed;
    stuffed.width = 16;
    stuffed.scan = Bits()
                       .put("1"
                            "1111111"
                            "0"
                            "1"
                            "1111111"
                            "0")
                       .align()
                       .bytes;
    ASSERT_EQ(stuffed.scan[0], 0xFF);
    ASSERT_EQ(stuffed.scan[1], 0x00);
    ASSERT_EQ(decode(stuffed.build(), image), kOK);
    EXPECT_EQ(image->y()[0], 128 + ((127 * 4 + 16) >> 5));
    EXPECT_EQ(image->y()[8], 128 + ((254 * 4 + 16) >> 5));
}

TEST(JPEG_Decoder, RestartMarkers)
{
    // Eight MCUs, interval 2: each pair is a difference of 64 then 0, so the predictor reset shows as every
    // pair starting again at 64.
    // fillBytes: 0xFF fill bytes before each marker, which the standard allows.
    auto build = [](std::initializer_list<std::uint8_t> markers, int fillBytes = 0) {
        Crafted c;
        c.width = 64;
        c.restart = 2;
        Bits bits;
        bits.put("1"
                 "1000000"
                 "0"
                 "0"
                 "0");
        for (std::uint8_t m : markers) {
            bits.align().bytes.insert(bits.bytes.end(), std::size_t(fillBytes), 0xFF);
            bits.marker(m).put("1"
                               "1000000"
                               "0"
                               "0"
                               "0");
        }
        c.scan = bits.align().bytes;
        return c.build();
    };
    std::unique_ptr<Image_YCC> image;
    for (int fill : {0, 1, 3}) {
        ASSERT_EQ(decode(build({0xD0, 0xD1, 0xD2}, fill), image), kOK) << fill;
        for (int x = 0; x < 64; x += 8)
            EXPECT_EQ(image->y()[x], 136) << x;
    }
    EXPECT_EQ(decode(build({0xD0, 0xD2, 0xD3}), image), kRestartOrder);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(decode(build({0xD0, 0xD1}), image), kRestartOrder);  // EOI where RST2 belongs
}

TEST(JPEG_Decoder, MalformedScansAreRefused)
{
    Crafted zeroCounts;
    zeroCounts.dht = huffman(0x00, {});
    Bytes ac = huffman(0x10, {{1, {0x00}}});
    zeroCounts.dht.insert(zeroCounts.dht.end(), ac.begin(), ac.end());
    zeroCounts.scan = {0x00};

    Crafted bigCategory;  // DC category 12 does not exist for 8-bit samples
    bigCategory.dht = huffman(0x00, {{1, {12}}});
    bigCategory.dht.insert(bigCategory.dht.end(), ac.begin(), ac.end());
    bigCategory.scan = Bits()
                           .put("0"
                                "111111111111"
                                "0")
                           .align()
                           .bytes;

    Crafted overrun;  // an AC run of 15 zeros four times and more passes position 63
    overrun.dht = huffman(0x00, {{1, {0, 7}}});
    Bytes acRun = huffman(0x10, {{1, {0x00, 0xF1}}});
    overrun.dht.insert(overrun.dht.end(), acRun.begin(), acRun.end());
    overrun.scan = Bits()
                       .put("0"
                            "11"
                            "11"
                            "11"
                            "11"
                            "11")
                       .align()
                       .bytes;

    Crafted badCode;  // '1' is no code of the AC table
    badCode.scan = Bits()
                       .put("0"
                            "1")
                       .align()
                       .bytes;

    Crafted truncated;
    truncated.width = 64;
    truncated.scan = Bits().put("00").align().bytes;

    Crafted subsampledChroma;
    subsampledChroma.components = 3;
    subsampledChroma.lumaSampling = 0x11;
    subsampledChroma.scan = {0x00};

    const struct {
        const char* name;
        Bytes file;
        short expected;
    } cases[] = {
        {"all code counts zero", zeroCounts.build(), kBadHuffmanTable},
        {"DC category above 11", bigCategory.build(), kBadHuffmanCode},
        {"AC run past the block", overrun.build(), kBadHuffmanCode},
        {"unused code", badCode.build(), kBadHuffmanCode},
        {"data ends inside the scan", truncated.build(), kBadHuffmanCode},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Image_YCC> image;
        EXPECT_EQ(decode(c.file, image), c.expected) << c.name;
        EXPECT_EQ(image, nullptr) << c.name;
    }

    // A chroma component larger than 1 x 1 is refused.
    Bytes file = subsampledChroma.build();
    for (std::size_t i = 2; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            file[i + 2 + 2 + 6 + 3 + 1] = 0x21;  // the second component's sampling byte
            break;
        }
    std::unique_ptr<Image_YCC> image;
    EXPECT_EQ(decode(file, image), kUnsupported);
}

TEST(JPEG_Decoder, ReaderStateAndBands)
{
    if (!oracle::haveCjpeg())
        GTEST_SKIP() << "cjpeg is not installed";
    // 17 x 9 with 2 x 2 sampling: an 18 x 10 image whose column 17 and row 9 repeat column 16 and row 8.
    const Bytes odd = oracle::cjpeg(oracle::testPicture(17, 9), "-sample 2x2");
    std::unique_ptr<Image_YCC> image;
    ASSERT_EQ(decode(odd, image), kOK);
    ASSERT_EQ(image->width(), 18);
    ASSERT_EQ(image->height(), 10);
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(image->y()[r * 18 + 17], image->y()[r * 18 + 16]) << r;
    EXPECT_EQ(std::memcmp(image->y() + 9 * 18, image->y() + 8 * 18, 18), 0);

    // Processes other than the baseline one are refused.
    for (const char* options : {"-progressive", "-arithmetic", "-quality 20"})  // 16-bit tables: extended
        EXPECT_EQ(decode(oracle::cjpeg(oracle::testPicture(24, 24), options), image), kNotBaselineJpeg) << options;

    OpenedJpeg o(oracle::cjpeg(oracle::testPicture(40, 40), "-sample 2x2"));
    Image_YCC* band = nullptr;
    EXPECT_EQ(o.reader.readYCC(band), kWrongState);  // nothing analysed yet
    ASSERT_EQ(o.reader.analyze(), kOK);
    EXPECT_EQ(o.reader.readYCCLines(band, 4), kBadArgument);  // a band holds at least one MCU row of 16
    EXPECT_EQ(band, nullptr);
    // Bands of 16, 16 and the remaining 8 rows equal the whole image.
    std::unique_ptr<Image_YCC> whole;
    {
        Image_YCC* w = nullptr;
        ASSERT_EQ(o.reader.readYCC(w), kOK);
        whole.reset(w);
    }
    int row = 0;
    for (int expected : {16, 16, 8}) {
        ASSERT_EQ(o.reader.readYCCLines(band, 20), kOK);
        std::unique_ptr<Image_YCC> b(band);
        ASSERT_EQ(b->height(), expected);
        EXPECT_EQ(std::memcmp(b->y(), whole->y() + row * 40, std::size_t(40 * expected)), 0) << row;
        EXPECT_EQ(std::memcmp(b->cb(), whole->cb() + row / 2 * 20, std::size_t(20 * expected / 2)), 0) << row;
        row += expected;
    }
    EXPECT_FALSE(o.reader.decompressing());

    // A reader used for a second file keeps nothing of the first: a grey file after a colour one.
    const Bytes grey = oracle::cjpeg(oracle::testPicture(16, 16), "-grayscale");
    OpenedJpeg again(oracle::cjpeg(oracle::testPicture(16, 16), "-sample 2x1"));
    ASSERT_EQ(again.reader.analyze(), kOK);
    EXPECT_EQ(again.reader.frameComponentCount(), 3);
    again.bytes = grey;
    again.size = std::uint32_t(grey.size());
    again.stream.open(again.bytes.data(), &again.size, false);
    ASSERT_EQ(again.reader.analyze(), kOK);
    EXPECT_EQ(again.reader.frameComponentCount(), 1);
    EXPECT_EQ(again.reader.maxH(), 1);
    Image_YCC* g = nullptr;
    ASSERT_EQ(again.reader.readYCC(g), kOK);
    std::unique_ptr<Image_YCC> greyImage(g);
    EXPECT_EQ(greyImage->cr()[0], 128);
}

TEST(JPEG_Decoder, RasterForms)
{
    if (!oracle::haveCjpeg())
        GTEST_SKIP() << "cjpeg is not installed";
    const Bytes file = oracle::cjpeg(oracle::testPicture(21, 13), "-sample 2x2");
    OpenedJpeg o(file);
    ASSERT_EQ(o.reader.analyze(), kOK);
    Image_RGB* rgb = nullptr;
    ASSERT_EQ(o.reader.readRGB(rgb), kOK);
    std::unique_ptr<Image_RGB> raster(rgb);
    ASSERT_EQ(raster->width(), 21);

    // The DIB holds the same pixels bottom-up in B, G, R; too small a block is refused.
    const std::uint64_t need = dibBytes(21, 13);
    EXPECT_EQ(need, 40u + 13 * 64);
    Bytes dib(need);
    EXPECT_EQ(o.reader.readDIB(dib.data(), std::uint32_t(need - 1)), kBadArgument);
    ASSERT_EQ(o.reader.readDIB(dib.data(), std::uint32_t(need)), kOK);
    EXPECT_EQ(dib[0], 40);
    EXPECT_EQ(dib[14], 24);
    const std::uint8_t* bottom = dib.data() + 40;
    const std::uint8_t* lastRow = raster->row(12);
    EXPECT_EQ(bottom[0], lastRow[2]);
    EXPECT_EQ(bottom[2], lastRow[0]);

    // The pixel map: its record must describe a block that holds the image.
    Bytes pixels(13 * 96, 0xEE);
    auto record = pixMapRecord(pixels.data(), 0x8000 | 96, 13, 21);  // the top bits are flags, not stride
    ASSERT_EQ(o.reader.readPixMap(record.data()), kOK);
    EXPECT_EQ(pixels[96], 0);
    EXPECT_EQ(pixels[96 + 1], raster->row(1)[0]);
    EXPECT_EQ(pixels[96 + 3], raster->row(1)[2]);
    record = pixMapRecord(pixels.data(), 96, 12, 21);
    EXPECT_EQ(o.reader.readPixMap(record.data()), kBadArgument);
    record = pixMapRecord(pixels.data(), 96, 13, 21);
    const std::uint16_t pixelSize = 24;
    std::memcpy(record.data() + 38, &pixelSize, 2);
    EXPECT_EQ(o.reader.readPixMap(record.data()), kBadArgument);
}

// ---------------------------------------------------------------------------------------------------------------
// The vectorised decoder against the plain one: the same planes, pixels and results.

namespace {

// The result of readYCC and readRGB, with the planes and pixels.
struct Decoding {
    short yccResult = 0, rgbResult = 0;
    Bytes planes, pixels;
    bool operator==(const Decoding&) const = default;
};

Decoding decodeBoth(const Bytes& file)
{
    Decoding d;
    OpenedJpeg o(file);
    if ((d.yccResult = o.reader.analyze()))
        return d;
    Image_YCC* ycc = nullptr;
    if (!(d.yccResult = o.reader.readYCC(ycc))) {
        const std::size_t chroma = std::size_t(ycc->chromaWidth()) * ycc->chromaHeight();
        d.planes.assign(ycc->y(), ycc->y() + std::size_t(ycc->width()) * ycc->height() + 2 * chroma);
        delete ycc;
    }
    Image_RGB* rgb = nullptr;
    if (!(d.rgbResult = o.reader.readRGB(rgb))) {
        d.pixels.assign(rgb->data(), rgb->data() + std::size_t(rgb->rowBytes()) * rgb->height());
        delete rgb;
    }
    return d;
}

void expectSameBothWays(const Bytes& file, const std::string& what)
{
    const Decoding vector = decodeBoth(file);
    Decoding plain;
    {
        codec::PlainCodec plainForms;
        plain = decodeBoth(file);
    }
    EXPECT_EQ(vector.yccResult, plain.yccResult) << what;
    EXPECT_EQ(vector.rgbResult, plain.rgbResult) << what;
    EXPECT_TRUE(vector.planes == plain.planes) << what;
    EXPECT_TRUE(vector.pixels == plain.pixels) << what;
}

}  // namespace

TEST(VectorDecoder, SamePlanesAndPixelsAsThePlainDecoder)
{
    if (!oracle::haveCjpeg())
        GTEST_SKIP() << "cjpeg is not installed";
    // The sampling kinds, odd sizes (partial blocks and MCUs), restart intervals, grey, extreme qualities.
    for (const char* options : {"-sample 1x1", "-sample 2x1", "-sample 1x2", "-sample 2x2", "-grayscale",
                                "-sample 2x2 -restart 1", "-sample 2x1 -restart 3B", "-sample 1x1 -quality 100",
                                "-sample 2x2 -quality 2 -baseline", "-sample 2x2 -optimize"})
        for (const auto& [w, h] : {std::pair{61, 43}, std::pair{17, 9}, std::pair{128, 64}, std::pair{8, 8}})
            expectSameBothWays(oracle::cjpeg(oracle::testPicture(w, h, 5), options),
                               std::string(options) + " " + std::to_string(w) + "x" + std::to_string(h));

    // Every quality from 1 to 100, through our encoder.
    const oracle::Picture p = oracle::testPicture(40, 24, 9);
    Image_RGB raster;
    ASSERT_EQ(raster.attach(const_cast<std::uint8_t*>(p.rgb.data()), 40, 24, Image_RGB::kRGB), kOK);
    std::unique_ptr<Image_YCC> image(raster.asYCC(2, 2));
    raster.detach();
    for (int quality = 1; quality <= 100; ++quality) {
        const auto luma = codec::tableFor(JPEG_JIFWriter::defaultQuantizeTableForLuma, quality);
        const auto chroma = codec::tableFor(JPEG_JIFWriter::defaultQuantizeTableForChroma, quality);
        Bytes file;
        ASSERT_EQ(codec::writeJpeg(*image, 0, file, false, nullptr, luma.data(), chroma.data()), kOK);
        expectSameBothWays(file, "quality " + std::to_string(quality));
    }
}

TEST(VectorDecoder, MalformedScansDecodeAlikeBothWays)
{
    if (!oracle::haveCjpeg())
        GTEST_SKIP() << "cjpeg is not installed";
    // Scan bytes replaced by noise: codes run past blocks, coefficients overflow the 16-bit products and the
    // first pass's outputs (which saturate in both forms), data ends early.
    const Bytes clean = oracle::cjpeg(oracle::testPicture(48, 32, 3), "-sample 2x2 -quality 100");
    OpenedJpeg o(clean);
    ASSERT_EQ(o.reader.analyze(), kOK);
    const std::size_t scan = o.reader.scanPosition() + 12;
    unsigned state = 99;
    for (int round = 0; round < 200; ++round) {
        Bytes file = clean;
        for (std::size_t i = scan + std::size_t(round % 7); i + 2 < file.size(); i += 1 + std::size_t(round % 3)) {
            state = state * 1103515245u + 12345u;
            file[i] = std::uint8_t(state >> 24);
            if (file[i] == 0xFF)
                file[i] = 0xFE;
        }
        expectSameBothWays(file, "round " + std::to_string(round));
    }

    // Dequantised coefficients of 127 x 255 in both the DC and the first AC position: the first pass's outputs
    // pass 16 bits and saturate.
    Crafted large;
    large.quantize = 255;
    large.dht = huffman(0x00, {{1, {0, 7}}});
    const Bytes ac = huffman(0x10, {{1, {0x00, 0x07}}});
    large.dht.insert(large.dht.end(), ac.begin(), ac.end());
    large.width = 16;
    large.scan = Bits()
                     .put("1"
                          "1111111"
                          "1"
                          "1111111"
                          "0"
                          "1"
                          "0000000"
                          "1"
                          "1000000"
                          "0")
                     .align()
                     .bytes;
    std::unique_ptr<Image_YCC> image;
    ASSERT_EQ(decode(large.build(), image), kOK);
    expectSameBothWays(large.build(), "saturating coefficients");
}
