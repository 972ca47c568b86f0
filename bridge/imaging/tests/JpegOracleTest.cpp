// The decoder against libjpeg on files made by cjpeg: the same quantised coefficients, block for block, and
// planes within 1 of libjpeg's integer inverse DCT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "imaging/IO_Stream.h"
#include "imaging/ImagingResult.h"
#include "imaging/JPEG_Decoder.h"
#include "imaging/JPEG_JIFReader.h"
#include "oracle/JpegOracle.h"
#include "oracle/OpenedJpeg.h"

using namespace imaging;
using oracle::Bytes;

namespace {

// Our entropy decoder walked over the scan: per frame component, the dequantised blocks on the MCU grid.
std::vector<std::vector<short>> ourCoefficients(OpenedJpeg& o, std::vector<int>& blocksWide)
{
    JPEG_JIFReader& r = o.reader;
    EXPECT_EQ(o.stream.movePosition(r.scanPosition()), kOK);
    EXPECT_EQ(r.startOfScan(), kOK);
    const int n = r.scanComponentCount();
    JPEG_InterleavedDecompressor d(o.stream, r.restartInterval());
    EXPECT_EQ(d.initialize(std::uint16_t(n)), kOK);
    for (int i = 0; i < n; ++i) {
        // Tables are chosen from two places: the quantisation table by the frame component, the
        // Huffman tables by the scan component. frameIndex joins the two, so results are stored in
        // frame order whatever order the scan lists.
        const auto& frame = r.frameComponent(r.scanComponent(i).frameIndex);
        d.decoder(std::uint16_t(i)).setQuantizeTable(r.quantizeTable(frame.quantizeTable));
        // DC and AC tables share one number space, AC ones from 0x10 up: acTable 1 is looked up as
        // 0x11.
        EXPECT_EQ(d.decoder(std::uint16_t(i))
                      .setHuffmanTable(r.huffmanTable(r.scanComponent(i).dcTable),
                                       r.huffmanTable(std::uint16_t(0x10 | r.scanComponent(i).acTable))),
                  kOK);
    }
    d.resetRestart(0);
    JPEG_ReadBitStream bits(o.stream);
    // A scan of one component is not interleaved, so its MCU is a single block whatever its
    // sampling factors. Otherwise partial MCUs round up: 61x43 at 2x2 gives 76 / 16 = 4 columns
    // and 58 / 16 = 3 rows.
    const int maxH = n == 1 ? 1 : r.maxH(), maxV = n == 1 ? 1 : r.maxV();
    const int cols = (r.frameWidth() + 8 * maxH - 1) / (8 * maxH), rows = (r.frameHeight() + 8 * maxV - 1) / (8 * maxV);
    // Frame components that the scan does not carry keep an empty vector and a width of 0.
    std::vector<std::vector<short>> out(std::size_t(r.frameComponentCount()));
    blocksWide.assign(out.size(), 0);
    for (int i = 0; i < n; ++i) {
        const auto& f = r.frameComponent(r.scanComponent(i).frameIndex);
        const int h = n == 1 ? 1 : f.h, v = n == 1 ? 1 : f.v;
        blocksWide[r.scanComponent(i).frameIndex] = cols * h;
        out[r.scanComponent(i).frameIndex].assign(std::size_t(cols * h) * rows * v * 64, 0);
    }
    short block[64];
    for (int mr = 0; mr < rows; ++mr)
        for (int mc = 0; mc < cols; ++mc) {
            // Restart intervals count MCUs, not blocks, so this runs once per MCU, ahead of its
            // first block.
            EXPECT_EQ(d.checkInterval(bits), kOK);
            for (int i = 0; i < n; ++i) {
                const int fi = r.scanComponent(i).frameIndex;
                const auto& f = r.frameComponent(fi);
                const int h = n == 1 ? 1 : f.h, v = n == 1 ? 1 : f.v;
                for (int bi = 0; bi < v; ++bi)
                    for (int bj = 0; bj < h; ++bj) {
                        // Entropy-coded blocks have no boundaries to resume from, so the walk
                        // stops at the first failure. The arrays already have full size, so the
                        // caller can still index them; blocks not reached stay zero. A fatal
                        // ASSERT cannot be used in a function that returns a value.
                        if (d.decoder(std::uint16_t(i)).dehuffman(bits, block) != kOK) {
                            ADD_FAILURE() << "block at MCU " << mr << "," << mc;
                            return out;
                        }
                        // At 2x2 with 8 luma blocks a row, MCU row 1, column 2, bi 1, bj 0 is
                        // block (2 + 1) * 8 + 4 = 28.
                        const std::size_t index = std::size_t((mr * v + bi) * blocksWide[fi] + mc * h + bj) * 64;
                        std::copy(block, block + 64, out[std::size_t(fi)].begin() + long(index));
                    }
            }
        }
    return out;
}

struct Case {
    const char* options;
    int width, height;
};

class JpegOracle : public ::testing::TestWithParam<Case> {};

}  // namespace

// Coefficients are compared before samples: a difference there points to entropy decoding or
// tables, one in the planes alone to the inverse DCT or plane layout.
TEST_P(JpegOracle, CoefficientsAndPlanesMatchLibjpeg)
{
    if (!oracle::haveCjpeg())
        GTEST_SKIP() << "cjpeg is not installed";
    const Case c = GetParam();
    const Bytes file = oracle::cjpeg(oracle::testPicture(c.width, c.height, 7), c.options);
    ASSERT_FALSE(file.empty());
    const oracle::Decoded ref = oracle::readWithLibjpeg(file, true);
    ASSERT_TRUE(ref.ok) << ref.error;

    OpenedJpeg o(file);
    ASSERT_EQ(o.reader.analyze(), kOK);
    std::vector<int> ourWide;
    const auto ours = ourCoefficients(o, ourWide);
    ASSERT_EQ(ours.size(), ref.components.size());
    for (std::size_t ci = 0; ci < ours.size(); ++ci) {
        const auto& rc = ref.components[ci];
        int mismatches = 0;
        for (int by = 0; by < rc.blocksHigh; ++by)
            for (int bx = 0; bx < rc.blocksWide; ++bx)
                for (int k = 0; k < 64; ++k) {
                    // Each side is indexed by its own row width. Ours includes the blocks that
                    // fill the last MCU: 97 samples at 2x2 need 13 luma blocks but take 14.
                    const short a = ours[ci][std::size_t(by * ourWide[ci] + bx) * 64 + std::size_t(k)];
                    const short b = rc.coefficients[std::size_t(by * rc.blocksWide + bx) * 64 + std::size_t(k)];
                    // The count rises for every difference, but only the first five are printed.
                    if (a != b && mismatches++ < 5)
                        ADD_FAILURE() << "component " << ci << " block " << bx << "," << by << " k " << k << ": " << a
                                      << " vs " << b;
                }
        EXPECT_EQ(mismatches, 0) << "component " << ci;
    }

    // The coefficient walk has moved the first stream, so the image is read from a fresh opening.
    OpenedJpeg again(file);
    ASSERT_EQ(again.reader.analyze(), kOK);
    Image_YCC* decoded = nullptr;
    ASSERT_EQ(again.reader.readYCC(decoded), kOK);
    // The caller owns the image that readYCC hands back.
    std::unique_ptr<Image_YCC> image(decoded);
    std::uint8_t* planes[3] = {image->y(), image->cb(), image->cr()};
    const int strides[3] = {image->width(), image->chromaWidth(), image->chromaWidth()};
    int worst = 0;
    // Grayscale files have one reference component, so the chroma pointers are not read for them.
    for (std::size_t ci = 0; ci < ref.components.size(); ++ci) {
        const auto& rc = ref.components[ci];
        for (int y = 0; y < rc.height; ++y)
            for (int x = 0; x < rc.width; ++x)
                worst = std::max(worst, std::abs(int(planes[ci][y * strides[ci] + x]) -
                                                 int(rc.plane[std::size_t(y * rc.width + x)])));
    }
    EXPECT_LE(worst, 1);
}

// Most sizes leave partial MCUs at the edges. A restart value ending in B counts MCUs, otherwise
// MCU rows: 123x37 at 2x1 has 40 MCUs, so 3B restarts in mid-row and its 13 markers wrap past
// RST7. With -optimize the file carries its own Huffman tables instead of the standard ones.
INSTANTIATE_TEST_SUITE_P(
    Cjpeg, JpegOracle,
    ::testing::Values(Case{"-sample 1x1", 61, 43}, Case{"-sample 2x1", 61, 43}, Case{"-sample 2x2", 61, 43},
                      Case{"-sample 2x2 -restart 1", 80, 50}, Case{"-sample 2x1 -restart 3B", 123, 37},
                      Case{"-sample 2x2 -optimize", 97, 65}, Case{"-sample 1x1 -optimize -restart 2B", 33, 70},
                      Case{"-grayscale", 45, 29}, Case{"-grayscale -restart 1B -optimize", 45, 29},
                      Case{"-quality 100 -sample 2x2", 64, 64}, Case{"-quality 20 -baseline -sample 2x1", 30, 30}));
