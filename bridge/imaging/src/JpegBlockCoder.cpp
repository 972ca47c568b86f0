// The encoder's vectorised block path: quantisation by multiplications with the mask of the non-zero
// coefficients, and a Huffman coder that visits only those, looks codes up without checks in tables checked once
// when they were set, and keeps its bits in one 64-bit register across the blocks of a strip. It writes the bytes
// of the plain coder (JPEG_Encoder::code); blocks and tables it cannot take go there.
#include <immintrin.h>

#include "CpuFeatures.h"
#include "JpegEntropyWriter.h"
#include "JpegTables.h"
#include "JpegTransforms.h"
#include "imaging/JPEG_Encoder.h"

using namespace imaging;
using namespace imaging::jpeg;

namespace {

// A block the vectorised coder leaves to the plain one (a DC difference above category 11), before it has coded
// anything of it.
constexpr short kPlainPath = -1;

constexpr int kDCCategories = 12;  // 0 to 11
constexpr int kACCategories = 10;  // 1 to 10
constexpr unsigned kEOB = 0x00, kZRL = 0xF0;

// A code the table holds, and one that fits its length (a table with more codes of a length than fit gives
// others, which the plain coder writes as they are).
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

template <bool Count>
IMAGING_BLOCK_CODER short JPEG_Encoder::codeQuantized(const short* q, std::uint64_t mask, bool ac62, EntropyWriter& out)
{
    const HuffmanEncodeTable::Code* dc = m_dc.codes();
    const HuffmanEncodeTable::Code* ac = m_ac.codes();
    std::uint32_t emitted = 0;
    EntropyWriter::Register r = out.load();
    // A code and the s extra bits after it, in one put (at most 16 + 11 bits).
    auto emit = [&](HuffmanEncodeTable::Code c, std::uint32_t extra, unsigned s) {
        const int length = c.length + int(s);
        if (Count)
            emitted += std::uint32_t(length);
        return out.put(r, std::uint64_t(c.code) << s | extra, length);
    };

    const int diff = std::int16_t(q[0] - m_predictor);
    const unsigned ds = category(diff);
    if (ds >= kDCCategories)
        return kPlainPath;
    m_predictor = q[0];
    if (short rc = emit(dc[ds], extraBits(diff, ds), ds))
        return rc;
    std::uint64_t rest = mask & (ac62 ? 0x3FFFFFFFFFFFFFFEull : ~std::uint64_t(1));
    int next = 1;  // the zig-zag position after the last one coded
    while (rest) {
        const int k = int(_tzcnt_u64(rest));
        rest = _blsr_u64(rest);
        int run = k - next;
        next = k + 1;
        for (; run >= 16; run -= 16)
            if (short rc = emit(ac[kZRL], 0, 0))
                return rc;
        const int v = q[kZigZag[k]];
        const unsigned s = category(v);
        if (short rc = emit(ac[unsigned(run) * 16 + s], extraBits(v, s), s))
            return rc;
    }
    if (next != 64)
        if (short rc = emit(ac[kEOB], 0, 0))
            return rc;
    out.save(r);
    if (Count)
        m_bitCount += emitted;
    return kOK;
}

short JPEG_Encoder::quantizeAndCode(const short* coefficients, bool ac62, EntropyWriter& out, bool count)
{
    if (vectorCoder()) {
        alignas(32) short quantized[64];
        bool small = false;
        const std::uint64_t mask = quantizeAVX2(coefficients, m_divisors, quantized, small);
        if (small) {
            const short rc = count ? codeQuantized<true>(quantized, mask, ac62, out)
                                   : codeQuantized<false>(quantized, mask, ac62, out);
            if (rc != kPlainPath)
                return rc;
        }
    }
    if (short rc = out.release())
        return rc;
    const short rc = code(coefficients, out.stream(), ac62 ? 61 : 63, count);
    out.acquire();
    return rc;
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
