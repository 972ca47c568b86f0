// The encoder's vectorised block path: blocks transformed two at a time and quantised by multiplications into
// zig-zag order with the categories of their values and the mask of the non-zero ones, and a Huffman coder that
// visits only those, takes each symbol's code word from tables checked and prepared once when they were set, and
// keeps its bits in one 64-bit register across the blocks of a strip. It writes the bytes of the plain coder
// (JPEG_Encoder::code); the blocks and tables it cannot take go there.
#include <immintrin.h>

#include "CpuFeatures.h"
#include "JpegEntropyWriter.h"
#include "JpegTables.h"
#include "JpegTransforms.h"
#include "imaging/JPEG_Encoder.h"

using namespace imaging;
using namespace imaging::jpeg;

namespace {

// A block the vectorised coder leaves to the plain one, before it has coded anything of it: a value beyond AC
// category 10 or a DC difference beyond category 11, which only coefficient input gives.
constexpr short kPlainPath = -1;

constexpr int kDCCategories = 12;  // 0 to 11
constexpr int kACCategories = 10;  // 1 to 10
constexpr unsigned kEOB = 0x00, kZRL = 0xF0;

// Whether the table holds a code for the symbol that fits its length (a table that gives more codes of a
// length than fit gives others, which the plain coder writes as they are).
bool holds(const JPEG_Encoder::HuffmanEncodeTable& table, unsigned symbol)
{
    if (symbol >= table.size())
        return false;
    const JPEG_Encoder::HuffmanEncodeTable::Code c = table.codes()[symbol];
    return c.length && c.code >> c.length == 0;
}

}  // namespace

bool JPEG_Encoder::completeTables(const HuffmanEncodeTable& dc, const HuffmanEncodeTable& ac)
{
    for (unsigned s = 0; s < kDCCategories; ++s)
        if (!holds(dc, s))
            return false;
    if (!holds(ac, kEOB) || !holds(ac, kZRL))
        return false;
    for (unsigned run = 0; run < 16; ++run)
        for (unsigned s = 1; s <= kACCategories; ++s)
            if (!holds(ac, run * 16 + s))
                return false;
    return true;
}

void JPEG_Encoder::setQuantizeTable(const short* table)
{
    m_quantize = table;
    m_divisorsReady = table && makeDivisors(table, m_divisors);
}

bool JPEG_Encoder::vectorCoder() const
{
    return m_completeTables && m_divisorsReady && haveAVX2() && processorHasBitOps();
}

#define IMAGING_BLOCK_CODER __attribute__((target("avx2,bmi,bmi2,lzcnt")))

namespace {

// The category of a value: the number of bits of its magnitude.
IMAGING_BLOCK_CODER inline unsigned category(int value)
{
    return 32 - _lzcnt_u32(std::uint32_t(value < 0 ? -value : value));
}

// The low s bits of a value, of its ones' complement when it is negative.
IMAGING_BLOCK_CODER inline std::uint32_t extraBits(int value, unsigned s)
{
    return _bzhi_u32(std::uint32_t(value + (value >> 31)), s);
}

}  // namespace

void JPEG_Encoder::prepareCodeWords()
{
    // A symbol's code shifted over its extra bits (the category, the low four bits of the symbol), and the
    // length of both: what a symbol puts, but for the extra bits themselves.
    auto word = [](HuffmanEncodeTable::Code c, unsigned s) {
        return std::uint64_t(c.code) << s | std::uint64_t(c.length + s) << 32;
    };
    for (unsigned s = 0; s < kDCCategories; ++s)
        m_dcWords[s] = word(m_dc.codes()[s], s);
    for (unsigned symbol = 0; symbol < 256; ++symbol)
        m_acWords[symbol] = holds(m_ac, symbol) ? word(m_ac.codes()[symbol], symbol & 15) : 0;
}

template <bool Count>
IMAGING_BLOCK_CODER short JPEG_Encoder::codeQuantized(const ZigZagBlock& block, bool ac62, EntropyWriter& out)
{
    std::uint32_t emitted = 0;
    EntropyWriter::Register r = out.load();
    // A code word from the tables with the extra bits after it, in one put (at most 16 + 11 bits).
    auto emit = [&](std::uint64_t word, std::uint32_t extra) {
        const int length = int(word >> 32);
        if (Count)
            emitted += std::uint32_t(length);
        return out.put(r, std::uint32_t(word) | extra, length);
    };

    const int diff = std::int16_t(block.values[0] - m_predictor);
    const unsigned ds = category(diff);
    if (ds >= kDCCategories)
        return kPlainPath;
    m_predictor = block.values[0];
    if (short rc = emit(m_dcWords[ds], extraBits(diff, ds)))
        return rc;
    std::uint64_t rest = block.mask & (ac62 ? 0x3FFFFFFFFFFFFFFEull : ~std::uint64_t(1));
    int next = 1;  // the zig-zag position after the last one coded
    while (rest) {
        const int k = int(_tzcnt_u64(rest));
        rest = _blsr_u64(rest);
        int run = k - next;
        next = k + 1;
        if (__builtin_expect(run >= 16, 0)) {
            for (; run >= 16; run -= 16)
                if (short rc = emit(m_acWords[kZRL], 0))
                    return rc;
        }
        const unsigned s = block.bits[k];
        if (short rc = emit(m_acWords[unsigned(run) * 16 + s], extraBits(block.values[k], s)))
            return rc;
    }
    if (next != 64)
        if (short rc = emit(m_acWords[kEOB], 0))
            return rc;
    out.save(r);
    if (Count)
        m_bitCount += emitted;
    return kOK;
}

short JPEG_Encoder::codeOrLeave(const ZigZagBlock& block, bool ac62, EntropyWriter& out, bool count)
{
    if (!block.small)
        return kPlainPath;
    return count ? codeQuantized<true>(block, ac62, out) : codeQuantized<false>(block, ac62, out);
}

short JPEG_Encoder::codePlainly(const short* coefficients, bool ac62, EntropyWriter& out, bool count)
{
    if (short rc = out.release())
        return rc;
    const short rc = code(coefficients, out.stream(), ac62 ? 61 : 63, count);
    out.acquire();
    return rc;
}

short JPEG_Encoder::quantizeAndCode(const short* coefficients, bool ac62, EntropyWriter& out, bool count)
{
    if (vectorCoder()) {
        ZigZagBlock block;
        quantizeAVX2(coefficients, m_divisors, block);
        const short rc = codeOrLeave(block, ac62, out, count);
        if (rc != kPlainPath)
            return rc;
    }
    return codePlainly(coefficients, ac62, out, count);
}

short JPEG_Encoder::quantizeAndCode(const short* coefficients, bool ac62, JPEG_WriteBitStream& bits, bool count)
{
    if (!vectorCoder())
        return code(coefficients, bits, ac62 ? 61 : 63, count);
    EntropyWriter out(bits);
    const short rc = quantizeAndCode(coefficients, ac62, out, count);
    const short released = out.release();
    return rc ? rc : released;
}

short JPEG_Encoder::encodeTransformed(const short* coefficients, bool ac62, EntropyWriter& out)
{
    return quantizeAndCode(coefficients, ac62, out, false);
}

short JPEG_Encoder::encodePair(JPEG_Encoder& a, const std::uint8_t* samplesA, int strideA, bool ac62A, JPEG_Encoder* b,
                               const std::uint8_t* samplesB, int strideB, bool ac62B, EntropyWriter& out)
{
    if (!b) {
        samplesB = samplesA;
        strideB = strideA;
    }
    ZigZagBlock blocks[2];
    transformQuantizePairAVX2(samplesA, strideA, samplesB, strideB, a.m_divisors, (b ? b : &a)->m_divisors, blocks);
    JPEG_Encoder* encoders[2] = {&a, b};
    const bool ac62[2] = {ac62A, ac62B};
    alignas(32) short coefficients[2][64];
    bool transformed = false;
    for (int i = 0; i < (b ? 2 : 1); ++i) {
        short rc = encoders[i]->codeOrLeave(blocks[i], ac62[i], out, false);
        if (rc == kPlainPath) {
            // What the vectorised coder leaves (a DC difference beyond its categories, once coefficient input
            // took the predictor far away) is coded plainly from the coefficients.
            if (!transformed)
                forwardDCTPairAVX2(samplesA, strideA, samplesB, strideB, coefficients[0], coefficients[1]);
            transformed = true;
            rc = encoders[i]->codePlainly(coefficients[i], ac62[i], out, false);
        }
        if (rc)
            return rc;
    }
    return kOK;
}
