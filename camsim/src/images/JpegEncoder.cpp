// A small baseline JPEG encoder: 8-bit YCbCr without subsampling, the example quantisation tables scaled by
// quality and the standard Huffman tables. Enough to give the simulator's pictures real, decodable scan data.
#include "camsim/ImageFactory.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace camsim {
namespace {

// Maps a position in zigzag order to a row-major index: position 2 is index 8, the first
// coefficient of the second row. The quantisation tables in the header and the coefficients in
// encodeBlock must both use this order.
constexpr std::array<std::uint8_t, 64> kZigzag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Both base tables are in row-major order, matching the v * 8 + u index in encodeBlock; encodeJpeg
// reorders them only when writing them to the header.
constexpr std::array<std::uint8_t, 64> kLumaQuant = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};

constexpr std::array<std::uint8_t, 64> kChromaQuant = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                                       24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                                       99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// bits[i] is the number of codes of length i + 1, and values lists the symbols in order of
// increasing code. The counts must add up to values.size(), because buildCodes walks the values by
// those counts alone.
struct HuffSpec {
    std::array<std::uint8_t, 16> bits;
    std::vector<std::uint8_t> values;
};

const HuffSpec kDcLuma = {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffSpec kDcChroma = {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffSpec kAcLuma = {
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
     0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
     0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
     0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
     0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
     0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
     0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
     0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
const HuffSpec kAcChroma = {
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
     0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
     0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
     0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
     0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
     0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
     0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
     0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

// Indexed by symbol. A length of 0 marks a symbol that has no code in the table, and
// BitWriter::put would write nothing for it.
struct HuffCode {
    std::uint16_t code = 0;
    std::uint8_t length = 0;
};

// Canonical codes from the bit counts (Annex C of the standard).
std::array<HuffCode, 256> buildCodes(const HuffSpec& spec)
{
    // Codes of one length are consecutive, and moving to the next length appends a zero bit. For
    // kDcLuma, symbol 0 gets 00; the counter goes to 1 and is doubled to 2, so symbols 1 to 5 get
    // 010 to 110, and symbol 6 gets 1110. A decoder rebuilds the same codes from the counts and
    // values in the header, so this order cannot change.
    std::array<HuffCode, 256> codes{};
    std::uint16_t code = 0;
    std::size_t k = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < spec.bits[len - 1]; ++i) {
            codes[spec.values[k++]] = {code, static_cast<std::uint8_t>(len)};
            ++code;
        }
        code <<= 1;
    }
    return codes;
}

// Quality 50 keeps the base table, higher values shrink the divisors and lower ones enlarge them.
// At quality 90 the scale is 20, so a base of 16 becomes (320 + 50) / 100 = 3. The lower clamp of
// 1 prevents a division by zero in encodeBlock, and the upper one keeps each entry within the
// single byte the header gives it.
std::array<std::uint8_t, 64> scaledQuant(const std::array<std::uint8_t, 64>& base, int quality)
{
    quality = std::clamp(quality, 1, 100);
    int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    std::array<std::uint8_t, 64> out{};
    for (std::size_t i = 0; i < 64; ++i)
        out[i] = static_cast<std::uint8_t>(std::clamp((base[i] * scale + 50) / 100, 1, 255));
    return out;
}

// Packs codes of varying length into bytes, most significant bit first, appending straight to the
// caller's vector. Up to 7 bits wait in m_acc, so nothing else may be appended to that vector
// between the first put and finish.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : m_out(out) {}
    void put(std::uint32_t bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_acc = static_cast<std::uint8_t>((m_acc << 1) | ((bits >> i) & 1));
            if (++m_n == 8)
                flushByte();
        }
    }
    // Adds nothing when the data already ends on a byte boundary. The padding goes through put, so
    // a last byte that becomes 0xFF is stuffed as well.
    void finish()
    {
        while (m_n != 0)
            put(1, 1);  // pad the last byte with ones
    }

private:
    void flushByte()
    {
        m_out.push_back(m_acc);
        // A decoder takes 0xFF as the start of a marker unless a zero follows it.
        if (m_acc == 0xFF)
            m_out.push_back(0x00);  // byte stuffing inside entropy-coded data
        m_acc = 0;
        m_n = 0;
    }
    std::vector<std::uint8_t>& m_out;
    std::uint8_t m_acc = 0;
    int m_n = 0;
};

// The number of bits needed for the absolute value: 0 gives 0, 1 and -1 give 1, and 5 or -5 gives
// 3. This is the size that the Huffman symbol carries ahead of the raw bits.
int magnitudeCategory(int v)
{
    v = std::abs(v);
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// Negative values are shifted up so that their top bit is 0, which is how a decoder tells the
// sign. In category 2, the value 3 becomes 11, -2 becomes 01 and -3 becomes 00.
std::uint32_t magnitudeBits(int v, int cat) { return static_cast<std::uint32_t>(v >= 0 ? v : v + (1 << cat) - 1); }

// The tables are borrowed pointers and must outlive the scan. previousDc carries over from block
// to block, so each colour component needs its own instance, starting at 0.
struct Component {
    const std::array<std::uint8_t, 64>* quant;
    const std::array<HuffCode, 256>* dc;
    const std::array<HuffCode, 256>* ac;
    int previousDc = 0;
};

// Transforms one level-shifted 8 x 8 block, quantises it and writes its codes. The transform is
// the direct double sum, 64 products for each of 64 coefficients, with the cosines computed once
// on the first call.
void encodeBlock(const float (&block)[64], Component& c, BitWriter& bw)
{
    static const auto cosTable = [] {
        std::array<float, 64> t{};
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u)
                t[x * 8 + u] = static_cast<float>(std::cos((2 * x + 1) * u * M_PI / 16.0));
        return t;
    }();
    int quantised[64];
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            float sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    sum += block[y * 8 + x] * cosTable[x * 8 + u] * cosTable[y * 8 + v];
            float cu = u == 0 ? static_cast<float>(M_SQRT1_2) : 1.0f;
            float cv = v == 0 ? static_cast<float>(M_SQRT1_2) : 1.0f;
            float coeff = 0.25f * cu * cv * sum;
            int idx = v * 8 + u;
            // Dividing and rounding to the nearest integer is where detail is lost; small
            // coefficients become 0 and feed the zero runs below.
            quantised[idx] = static_cast<int>(std::lround(coeff / (*c.quant)[idx]));
        }
    }
    // DC difference, then run-length coded AC coefficients in zigzag order.
    int dc = quantised[0];
    // Only the change from the component's previous block is coded. With a previous value of 10
    // and a current one of 13, the difference 3 is written as category 2 followed by the bits 11.
    int diff = dc - c.previousDc;
    c.previousDc = dc;
    int cat = magnitudeCategory(diff);
    bw.put((*c.dc)[cat].code, (*c.dc)[cat].length);
    if (cat)
        bw.put(magnitudeBits(diff, cat), cat);
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        int v = quantised[kZigzag[k]];
        if (v == 0) {
            ++run;
            continue;
        }
        // The symbol has four bits for the run, so each full 16 zeros takes the special symbol
        // 0xF0. Twenty zeros before the value 3 give one 0xF0, then run 4 and category 2, symbol
        // 0x42. This waits for a nonzero value, so trailing zeros never produce it.
        while (run > 15) {
            bw.put((*c.ac)[0xF0].code, (*c.ac)[0xF0].length);
            run -= 16;
        }
        int ac = magnitudeCategory(v);
        int symbol = (run << 4) | ac;
        bw.put((*c.ac)[symbol].code, (*c.ac)[symbol].length);
        bw.put(magnitudeBits(v, ac), ac);
        run = 0;
    }
    // End of block stands for all remaining zeros. It is left out when the last coefficient is
    // nonzero, because the decoder has then already counted 64.
    if (run)
        bw.put((*c.ac)[0x00].code, (*c.ac)[0x00].length);
}

void putU16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The length field counts its own two bytes but not the marker. It is 16 bits wide, so the payload
// may be at most 65533 bytes.
void putMarker(std::vector<std::uint8_t>& out, std::uint8_t marker, std::size_t payloadLength)
{
    out.push_back(0xFF);
    out.push_back(marker);
    putU16(out, static_cast<unsigned>(payloadLength + 2));
}

// The high half of classAndId is 0 for DC and 1 for AC, and the low half is the table number that
// the scan header refers to.
void putHuffTable(std::vector<std::uint8_t>& out, std::uint8_t classAndId, const HuffSpec& spec)
{
    out.push_back(classAndId);
    out.insert(out.end(), spec.bits.begin(), spec.bits.end());
    out.insert(out.end(), spec.values.begin(), spec.values.end());
}

}  // namespace

// Writes the segments in the order a decoder needs them: tables and frame header first, then the
// scan that uses them. An empty app1 leaves its segment out.
std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, int quality, std::span<const std::uint8_t> app1)
{
    std::vector<std::uint8_t> out;
    out.reserve(image.width * image.height / 2 + app1.size() + 1024);
    out.push_back(0xFF);
    out.push_back(0xD8);
    if (!app1.empty()) {
        putMarker(out, 0xE1, app1.size());
        out.insert(out.end(), app1.begin(), app1.end());
    }
    const auto qLuma = scaledQuant(kLumaQuant, quality);
    const auto qChroma = scaledQuant(kChromaQuant, quality);
    // Each table takes 65 bytes, one for its number and 64 for its entries.
    putMarker(out, 0xDB, 2 * 65);
    out.push_back(0x00);
    for (std::size_t k = 0; k < 64; ++k)
        out.push_back(qLuma[kZigzag[k]]);
    out.push_back(0x01);
    for (std::size_t k = 0; k < 64; ++k)
        out.push_back(qChroma[kZigzag[k]]);

    // Six bytes of precision, height, width and component count, then three per component. Height
    // comes before width.
    putMarker(out, 0xC0, 6 + 3 * 3);
    out.push_back(8);
    putU16(out, image.height);
    putU16(out, image.width);
    out.push_back(3);
    for (std::uint8_t id = 1; id <= 3; ++id) {
        out.push_back(id);
        // Sampling factors of 1 x 1 for every component mean that no chroma is subsampled, so each
        // 8 x 8 area yields exactly three blocks.
        out.push_back(0x11);
        out.push_back(id == 1 ? 0 : 1);
    }

    std::vector<std::uint8_t> dht;
    putHuffTable(dht, 0x00, kDcLuma);
    putHuffTable(dht, 0x10, kAcLuma);
    putHuffTable(dht, 0x01, kDcChroma);
    putHuffTable(dht, 0x11, kAcChroma);
    putMarker(out, 0xC4, dht.size());
    out.insert(out.end(), dht.begin(), dht.end());

    putMarker(out, 0xDA, 1 + 3 * 2 + 3);
    out.push_back(3);
    for (std::uint8_t id = 1; id <= 3; ++id) {
        out.push_back(id);
        out.push_back(id == 1 ? 0x00 : 0x11);
    }
    out.push_back(0);
    out.push_back(63);
    out.push_back(0);

    static const auto dcL = buildCodes(kDcLuma), acL = buildCodes(kAcLuma);
    static const auto dcC = buildCodes(kDcChroma), acC = buildCodes(kAcChroma);
    // Cb and Cr share tables but not a Component, since each has to predict from its own previous
    // DC value.
    Component comps[3] = {{&qLuma, &dcL, &acL}, {&qChroma, &dcC, &acC}, {&qChroma, &dcC, &acC}};
    BitWriter bw(out);
    for (unsigned by = 0; by < image.height; by += 8) {
        for (unsigned bx = 0; bx < image.width; bx += 8) {
            float blocks[3][64];
            for (unsigned y = 0; y < 8; ++y) {
                for (unsigned x = 0; x < 8; ++x) {
                    // Edge blocks repeat the last row and column.
                    unsigned px = std::min(bx + x, image.width - 1), py = std::min(by + y, image.height - 1);
                    const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(py) * image.width + px) * 3];
                    float r = p[0], g = p[1], b = p[2];
                    // Luma is shifted by 128 to centre it on zero. The chroma formulas omit their
                    // usual +128, which the same shift would cancel.
                    blocks[0][y * 8 + x] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
                    blocks[1][y * 8 + x] = -0.168736f * r - 0.331264f * g + 0.5f * b;
                    blocks[2][y * 8 + x] = 0.5f * r - 0.418688f * g - 0.081312f * b;
                }
            }
            // The blocks must go out interleaved as Y, Cb, Cr for each area, because the single
            // scan header lists all three components.
            for (int c = 0; c < 3; ++c)
                encodeBlock(blocks[c], comps[c], bw);
        }
    }
    // The last partial byte has to be flushed before the end marker is appended.
    bw.finish();
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

}  // namespace camsim
