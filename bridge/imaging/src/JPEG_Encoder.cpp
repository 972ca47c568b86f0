/*
 * Turns 8x8 blocks of samples, or of coefficients already transformed, into Huffman-coded bits.
 * Samples pass through the forward DCT first. The coding step quantizes, codes DC as a difference
 * from the previous block through m_predictor, and packs runs of zeros into AC symbols; it refuses
 * to run until the Huffman and quantize tables are set. Bits collect in the write stream's buffer,
 * and flushBits must follow the last of them, because the destructor writes nothing out.
 */
#include "imaging/JPEG_Encoder.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "CpuFeatures.h"
#include "JpegTables.h"
#include "JpegTransforms.h"
#include "imaging/ImagingResult.h"

using namespace imaging;
using namespace imaging::jpeg;

// ---------------------------------------------------------------------------------------------------------------
// JPEG_WriteBitStream

JPEG_WriteBitStream::JPEG_WriteBitStream(IO_Stream& stream)
    : m_stream(&stream), m_accumulator(0), m_pending(0), m_fill(0), m_capacity(kCapacity),
      m_buffer(new (std::nothrow) std::uint8_t[kCapacity])
{
}

JPEG_WriteBitStream::~JPEG_WriteBitStream() { delete[] m_buffer; }

// Appends the low n bits of bits, which must have no higher bits set. At most 7 bits are pending
// between calls, so 24 more fit in the 32-bit accumulator.
short JPEG_WriteBitStream::put(std::uint32_t bits, int n)
{
    if (!m_buffer)
        return kNoRoom;
    int total = m_pending + n;
    // New bits go right below the pending ones: 3 pending and 5 new shift by 24. With n = 0 and
    // nothing pending the shift would be 32, which is undefined.
    std::uint32_t acc = m_accumulator | (n ? bits << (32 - total) : 0);
    while (total >= 8) {
        const std::uint8_t byte = std::uint8_t(acc >> 24);
        if (short rc = store(byte))
            return rc;
        // The stuffed zero keeps a reader from taking the 0xFF for a marker.
        if (byte == 0xFF)
            if (short rc = store(0x00))
                return rc;
        acc <<= 8;
        total -= 8;
    }
    m_accumulator = acc;
    m_pending = total;
    return kOK;
}

short JPEG_WriteBitStream::flushBits()
{
    if (!m_buffer)
        return kNoRoom;
    if (m_pending) {
        // The last byte may be 0xFF plus its zero, so two places must be free.
        if (m_fill >= m_capacity - 1) {
            if (short rc = m_stream->writeByte(std::uint32_t(m_fill), m_buffer))
                return rc;
            m_fill = 0;
        }
        // Padding is ones: with 3 bits pending, the low 5 are set.
        const std::uint8_t byte = std::uint8_t((m_accumulator >> 24) | ((1u << (8 - m_pending)) - 1));
        m_buffer[m_fill++] = byte;
        if (byte == 0xFF)
            m_buffer[m_fill++] = 0x00;
        m_accumulator = 0;
        m_pending = 0;
    }
    if (m_fill >= 1) {
        if (short rc = m_stream->writeByte(std::uint32_t(m_fill), m_buffer))
            return rc;
        m_fill = 0;
    }
    return kOK;
}

short JPEG_WriteBitStream::skipToBoundary()
{
    const int n = 8 - m_pending;
    return writeBits(std::uint16_t(n), std::uint16_t((1u << n) - 1));
}

// ---------------------------------------------------------------------------------------------------------------
// Huffman codes

void JPEG_Encoder::HuffmanEncodeTable::release()
{
    delete[] m_codes;
    m_codes = nullptr;
    m_size = 0;
}

short JPEG_Encoder::HuffmanEncodeTable::initialize(const std::uint8_t* spec)
{
    if (!spec)
        return kBadArgument;
    release();
    int n = 0;
    for (int l = 0; l < 16; ++l)
        n += spec[l];
    const std::uint8_t* symbols = spec + 16;
    std::uint32_t size = 1;
    for (int i = 0; i < n; ++i)
        size = std::max<std::uint32_t>(size, std::uint32_t(symbols[i]) + 1);
    // Symbols the Huffman table lacks keep length 0, so that coding one is refused instead of emitting garbage.
    m_codes = new (std::nothrow) Code[size]();
    if (!m_codes)
        return kNoRoom;
    m_size = size;
    std::uint16_t code = 0;
    // Codes of one length count upward, and the step to the next length doubles the code. Lengths
    // 2, 2 and 3 give 00, 01 and 100, matching the decoder's table.
    for (int l = 1; l <= 16; ++l) {
        for (int i = 0; i < spec[l - 1]; ++i) {
            m_codes[*symbols++] = {code, std::uint16_t(l)};
            code = std::uint16_t(code + 1);
        }
        code = std::uint16_t(code * 2);
    }
    return kOK;
}

short JPEG_Encoder::setHuffmanTables(const std::uint8_t* dc, const std::uint8_t* ac)
{
    // Cleared first, so a failure below cannot leave it true for tables that have changed.
    m_completeTables = false;
    if (short rc = m_dc.initialize(dc))
        return rc;
    if (short rc = m_ac.initialize(ac)) {
        // Without DC codes, code() answers kWrongState instead of mixing new and old tables.
        m_dc.release();
        return rc;
    }
    m_dcSpec = dc;
    m_acSpec = ac;
    m_completeTables = completeTables(m_dc, m_ac);
    if (m_completeTables)
        prepareCodeWords();
    return kOK;
}

const std::uint8_t (&JPEG_Encoder::zigZag)[64] = jpeg::kZigZag;

namespace {

constexpr struct BitLengths {
    std::uint8_t value[256];
    constexpr BitLengths() : value{}
    {
        // A number has one bit more than its half: 2 has length 2, so 5 gets 3.
        for (int i = 1; i < 256; ++i)
            value[i] = std::uint8_t(value[i / 2] + 1);
    }
} kBitLengths;

}  // namespace

const std::uint8_t (&JPEG_Encoder::bitLength)[256] = kBitLengths.value;

// ---------------------------------------------------------------------------------------------------------------
// Forward DCT: the Loeffler-Ligtenberg-Moschytz factorisation with 13-bit constants and two extra bits of
// precision between the passes; the result is the true DCT.

namespace {

// The butterflies and products of one 8-point vector, before the pass's rounding and scaling: the even sums
// (outputs 0 and 4), then outputs 2, 6, 7, 5, 3 and 1 with 13-bit constants.
struct Sums {
    int s0, s4, s2, s6, s7, s5, s3, s1;
};

inline Sums butterflies(int x0, int x1, int x2, int x3, int x4, int x5, int x6, int x7)
{
    int t0 = x0 + x7, t7 = x0 - x7, t1 = x1 + x6, t6 = x1 - x6;
    int t2 = x2 + x5, t5 = x2 - x5, t3 = x3 + x4, t4 = x3 - x4;
    const int t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
    const int e = (t12 + t13) * 4433;
    int z1 = t4 + t7, z2 = t5 + t6, z3 = t4 + t6, z4 = t5 + t7;
    const int z5 = (z3 + z4) * 9633;
    t4 *= 2446;
    t5 *= 16819;
    t6 *= 25172;
    t7 *= 12299;
    z1 *= -7373;
    z2 *= -20995;
    z3 = z3 * -16069 + z5;
    z4 = z4 * -3196 + z5;
    return {t10 + t11,    t10 - t11,    e + t13 * 6270, e - t12 * 15137,
            t4 + z1 + z3, t5 + z2 + z4, t6 + z2 + z3,   t7 + z1 + z4};
}

}  // namespace

void JPEG_Encoder::JPEGforwardDCT(const std::uint8_t* block, short* out)
{
    short work[64];
    for (int r = 0; r < 8; ++r) {
        const std::uint8_t* s = block + 8 * r;
        short* w = work + 8 * r;
        const Sums t = butterflies(s[0] - 128, s[1] - 128, s[2] - 128, s[3] - 128, s[4] - 128, s[5] - 128, s[6] - 128,
                                   s[7] - 128);
        // Outputs 0 and 4 carry no constants and are multiplied by 4; the others drop 11 of their
        // 13 constant bits. Either way two extra bits remain.
        w[0] = short(t.s0 * 4);
        w[4] = short(t.s4 * 4);
        const int odd[6] = {t.s2, t.s6, t.s7, t.s5, t.s3, t.s1};
        const int at[6] = {2, 6, 7, 5, 3, 1};
        for (int i = 0; i < 6; ++i)
            w[at[i]] = short((odd[i] + 1024) >> 11);
    }
    for (int u = 0; u < 8; ++u) {
        const short* w = work + u;
        const Sums t = butterflies(w[0], w[8], w[16], w[24], w[32], w[40], w[48], w[56]);
        // The shift of 5 removes the two extra bits and the passes' factor of 8; 18 also removes
        // the 13 constant bits. A flat block of 255 gives 127 * 8 * 4 = 4064 per row, 32512 down
        // the column, and 1016 here.
        out[u] = short((t.s0 + 16) >> 5);
        out[32 + u] = short((t.s4 + 16) >> 5);
        const int odd[6] = {t.s2, t.s6, t.s7, t.s5, t.s3, t.s1};
        const int at[6] = {2, 6, 7, 5, 3, 1};
        for (int i = 0; i < 6; ++i)
            out[8 * at[i] + u] = short((odd[i] + 131072) >> 18);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Block coding

namespace {

inline int category(int magnitude)
{
    // For 300 the high byte is 1, of length 1, and adding 8 gives 9.
    return magnitude < 256 ? JPEG_Encoder::bitLength[magnitude] : JPEG_Encoder::bitLength[magnitude >> 8] + 8;
}

// Rounds half away from zero; the threshold test keeps the common zero case to one comparison.
inline int quantize(int c, int q)
{
    // q must be at least 1. With q = 5, h is 2 and the threshold 3: magnitude 2 gives 0, and 3
    // gives (3 + 2) / 5 = 1.
    const int h = q >> 1;
    const int magnitude = c < 0 ? -c : c;
    if (magnitude < q - h)
        return 0;
    const int m = (magnitude + h) / q;
    return c < 0 ? -m : m;
}

}  // namespace

// Coefficients are in block order, m_quantize in zigzag order; positions after lastPosition are
// ignored. m_predictor moves before anything is written, so a block that fails later still changes
// it.
short JPEG_Encoder::code(const short* coefficients, JPEG_WriteBitStream& bits, int lastPosition, bool count)
{
    const HuffmanEncodeTable::Code* dc = m_dc.codes();
    const HuffmanEncodeTable::Code* ac = m_ac.codes();
    if (!dc || !ac || !m_quantize)
        return kWrongState;
    std::uint32_t emitted = 0;
    // A code and its extra bits go out in one call when they fit (codes of at most 16 bits, values of 11).
    auto emit = [&](const HuffmanEncodeTable& table, int symbol, std::uint32_t extra, int extraBits) -> short {
        if (std::uint32_t(symbol) >= table.size() || !table.codes()[symbol].length)
            return kBadHuffmanTable;
        const HuffmanEncodeTable::Code c = table.codes()[symbol];
        emitted += c.length + std::uint32_t(extraBits);
        // A 16-bit code with 10 value bits is over the limit and goes out in two calls.
        if (c.length + extraBits <= 24)
            return bits.put((std::uint32_t(c.code) << extraBits) | extra, c.length + extraBits);
        if (short rc = bits.put(c.code, c.length))
            return rc;
        return bits.put(extra, extraBits);
    };

    const int d = quantize(coefficients[0], m_quantize[0]);
    const int diff = std::int16_t(d - m_predictor);
    m_predictor = std::int16_t(d);
    short rc;
    if (diff == 0) {
        rc = emit(m_dc, 0, 0, 0);
    } else {
        const int s = category(diff < 0 ? -diff : diff);
        // A negative difference is sent as itself minus 1: for -5, s is 3 and -6 & 7 is 2, which
        // the decoder turns back into 2 - 7 = -5.
        const std::uint32_t extra = std::uint32_t(diff > 0 ? diff : diff - 1) & ((1u << s) - 1);
        rc = emit(m_dc, s, extra, s);
    }
    if (rc)
        return rc;
    int run = 0;
    bool endedAt63 = false;
    for (int k = 1; k <= lastPosition; ++k) {
        const int v = quantize(coefficients[zigZag[k]], m_quantize[k]);
        if (v == 0) {
            ++run;
            continue;
        }
        // An AC symbol holds a run of at most 15: 35 zeros emit 0xF0 twice and leave 3 for the
        // symbol below.
        for (; run >= 16; run -= 16)
            if ((rc = emit(m_ac, 0xF0, 0, 0)))
                return rc;
        const int m = v < 0 ? -v : v;
        const int s = category(m);
        // Category 16 (-32768 over an entry of 1) has no AC symbol: run * 16 + 16 would name the next run's.
        if (s > 15)
            return kBadHuffmanTable;
        const std::uint32_t extra = std::uint32_t(v > 0 ? m : ~m) & ((1u << s) - 1);
        if ((rc = emit(m_ac, run * 16 + s, extra, s)))
            return rc;
        run = 0;
        endedAt63 = k == 63;
    }
    // Needed unless position 63 itself was nonzero; it also stands for trailing zeros still
    // counted in run.
    if (!endedAt63 && (rc = emit(m_ac, 0x00, 0, 0)))
        return rc;
    // Counts completed blocks only, without stuffed zero bytes.
    if (count)
        m_bitCount += emitted;
    return kOK;
}

namespace {

void transform(const std::uint8_t* block, short* coefficients)
{
    if (haveAVX2()) {
        // The AVX2 routine takes two blocks, so the same one goes in twice and the second result
        // is dropped.
        alignas(32) short unused[64];
        forwardDCTPairAVX2(block, 8, block, 8, coefficients, unused);
    } else {
        JPEG_Encoder::JPEGforwardDCT(block, coefficients);
    }
}

}  // namespace

short JPEG_Encoder::encodeTo(const std::uint8_t* block, JPEG_WriteBitStream& bits)
{
    alignas(32) short coefficients[64];
    transform(block, coefficients);
    return quantizeAndCode(coefficients, false, bits, false);
}

short JPEG_Encoder::encode62To(const std::uint8_t* block, JPEG_WriteBitStream& bits)
{
    alignas(32) short coefficients[64];
    transform(block, coefficients);
    return quantizeAndCode(coefficients, true, bits, false);
}

// Skips the transform, so the coefficients must already have its scale and block order.
short JPEG_Encoder::encodeTo(const short* coefficients, JPEG_WriteBitStream& bits)
{
    return quantizeAndCode(coefficients, false, bits, true);
}

short JPEG_Encoder::encode62To(const short* coefficients, JPEG_WriteBitStream& bits)
{
    return quantizeAndCode(coefficients, true, bits, true);
}
