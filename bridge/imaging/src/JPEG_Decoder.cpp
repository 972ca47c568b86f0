#include "imaging/JPEG_Decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CpuFeatures.h"
#include "JpegTables.h"
#include "imaging/ImagingResult.h"

using namespace imaging;

// ---------------------------------------------------------------------------------------------------------------
// JPEG_ReadBitStream

JPEG_ReadBitStream::JPEG_ReadBitStream(IO_Stream& stream)
    : m_stream(&stream), m_bits(0), m_count(0), m_next(0), m_capacity(kCapacity), m_filled(0),
      m_buffer(new (std::nothrow) std::uint8_t[kCapacity])
{
}

JPEG_ReadBitStream::~JPEG_ReadBitStream() { delete[] m_buffer; }

short JPEG_ReadBitStream::fillByteBuffer()
{
    const std::uint32_t size = m_stream->size(), position = m_stream->position();
    if (!m_buffer || position >= size)
        return kDataEnded;
    const std::uint32_t n = std::min<std::uint32_t>(size - position, std::uint32_t(m_capacity));
    if (short rc = m_stream->readByte(n, m_buffer))
        return rc;
    m_next = 0;
    m_filled = std::int32_t(n);
    return kOK;
}

short JPEG_ReadBitStream::nextByte(std::uint8_t& byte)
{
    if (m_next >= m_filled)
        if (short rc = fillByteBuffer())
            return rc;
    byte = m_buffer[m_next++];
    return kOK;
}

short JPEG_ReadBitStream::appendByte()
{
    std::uint8_t byte;
    if (short rc = nextByte(byte))
        return rc;
    // 0xFF 0x00 is a stuffed 0xFF: the zero is dropped. 0xFF before anything else is a marker, delivered as is.
    if (byte == 0xFF && (m_next < m_filled || fillByteBuffer() == kOK) && m_buffer[m_next] == 0)
        ++m_next;
    push(byte);
    return kOK;
}

void JPEG_ReadBitStream::slowRefill()
{
    while (m_count <= 56) {
        if (m_next < m_filled && m_buffer[m_next] != 0xFF) {
            push(m_buffer[m_next++]);
            continue;
        }
        if (appendByte())
            return;
    }
}

short JPEG_ReadBitStream::peekBits(std::uint16_t n, std::uint16_t& value)
{
    // Whole bytes only are appended, so at most two appends make up 16 bits.
    for (int i = 0; i < 2 && m_count < n; ++i)
        if (short rc = appendByte())
            return rc;
    value = std::uint16_t(peek(n));
    return kOK;
}

short JPEG_ReadBitStream::readBits(std::uint16_t n, std::uint16_t& value)
{
    if (short rc = peekBits(n, value))
        return rc;
    consume(n);
    return kOK;
}

// ---------------------------------------------------------------------------------------------------------------
// Huffman decoding

void JPEG_Decoder::HuffmanDecodeTable::release()
{
    delete[] m_table;
    m_table = nullptr;
    m_longest = 0;
}

short JPEG_Decoder::HuffmanDecodeTable::initialize(const std::uint8_t* spec)
{
    if (!spec)
        return kBadArgument;
    release();
    int longest = 0;
    for (int l = 1; l <= 16; ++l)
        if (spec[l - 1])
            longest = l;
    if (!longest)
        return kBadHuffmanTable;
    const std::uint32_t size = 1u << longest;
    m_table = new (std::nothrow) Entry[size]();
    if (!m_table)
        return kNoRoom;
    m_longest = std::uint16_t(longest);
    const std::uint8_t* symbols = spec + 16;
    std::uint32_t next = 0;
    for (int l = 1; l <= longest; ++l) {
        const std::uint32_t span = 1u << (longest - l);
        for (int i = 0; i < spec[l - 1]; ++i) {
            if (next + span > size) {
                release();
                return kBadHuffmanTable;
            }
            std::fill(m_table + next, m_table + next + span, Entry{*symbols++, std::uint8_t(l)});
            next += span;
        }
    }
    for (std::uint32_t i = 0; i < (1u << kFastBits); ++i) {
        const Entry e = longest >= kFastBits ? m_table[i << (longest - kFastBits)] : m_table[i >> (kFastBits - longest)];
        m_fast[i] = e.length <= kFastBits ? e : Entry{0, 0};
        m_fastAC[i] = {0, 0, 0};
        const int size = e.symbol & 15;
        if (m_fast[i].length && size && e.length + size <= kFastBits) {
            const std::uint32_t bits = (i >> (kFastBits - e.length - size)) & ((1u << size) - 1);
            const int value = bits < (1u << (size - 1)) ? int(bits) - int((1u << size) - 1) : int(bits);
            m_fastAC[i] = {std::int16_t(value), std::uint8_t(e.symbol >> 4), std::uint8_t(e.length + size)};
        }
    }
    return kOK;
}

short JPEG_Decoder::setHuffmanTable(const std::uint8_t* dcSpec, const std::uint8_t* acSpec)
{
    if (short rc = m_dc.initialize(dcSpec))
        return rc;
    if (short rc = m_ac.initialize(acSpec))
        return rc;
    m_dcSpec = dcSpec;
    m_acSpec = acSpec;
    return kOK;
}

namespace {

// The value of s bits r: r below 2^(s - 1) stands for r - (2^s - 1).
inline int extend(std::uint32_t r, int s) { return r < (1u << (s - 1)) ? int(r) - int((1u << s) - 1) : int(r); }

} // namespace

short JPEG_Decoder::decodeBlock(JPEG_ReadBitStream& stream, short* __restrict block, std::uint8_t* __restrict written,
                                int& writtenCount)
{
    // The bit buffer lives in registers for the block; stores into the block cannot alias it.
    std::uint64_t acc = stream.m_bits;
    int held = stream.m_count;
    const std::uint8_t* const buffer = stream.m_buffer;
    auto refill = [&] {
        const int next = stream.m_next;
        if (next + 8 <= stream.m_filled) {
            std::uint64_t v;
            std::memcpy(&v, buffer + next, 8);
            const std::uint64_t inverted = ~v;
            if (!((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull)) {
                const int take = (64 - held) >> 3;
                const int filled = held + 8 * take;
                const std::uint64_t keep = filled >= 64 ? ~std::uint64_t(0) : ~(~std::uint64_t(0) >> filled);
                acc |= (__builtin_bswap64(v) >> held) & keep;
                held = filled;
                stream.m_next = next + take;
                return;
            }
        }
        stream.m_bits = acc;
        stream.m_count = held;
        stream.slowRefill();
        acc = stream.m_bits;
        held = stream.m_count;
    };
    auto peek = [&](int n) { return std::uint32_t(acc >> (64 - n)); };
    auto consume = [&](int n) {
        acc <<= n;
        held -= n;
    };
    auto decode = [&](const HuffmanDecodeTable& table, int& symbol) {
        HuffmanDecodeTable::Entry e = table.m_fast[acc >> (64 - HuffmanDecodeTable::kFastBits)];
        if (!e.length) {
            if (table.m_longest <= HuffmanDecodeTable::kFastBits)
                return false;
            e = table.m_table[acc >> (64 - table.m_longest)];
            if (!e.length)
                return false;
        }
        if (e.length > held)
            return false;
        consume(e.length);
        symbol = e.symbol;
        return true;
    };
    const std::uint16_t* const quantize = m_quantize;
    int count = 0;
    short rc = kOK;
    do {
        if (held < 32)
            refill();
        int s;
        if (!decode(m_dc, s) || s > 11) {  // no DC difference of 8-bit samples needs more than 11 bits
            rc = kBadHuffmanCode;
            break;
        }
        int diff = 0;
        if (s) {
            if (held < s) {
                rc = kBadHuffmanCode;
                break;
            }
            diff = extend(peek(s), s);
            consume(s);
        }
        m_predictor = std::int16_t(m_predictor + diff);
        block[0] = short(m_predictor * quantize[0]);
        written[count++] = 0;
        for (int k = 1; k <= 63; ++k) {
            if (held < 32)
                refill();
            const HuffmanDecodeTable::FastAC fast = m_ac.m_fastAC[acc >> (64 - HuffmanDecodeTable::kFastBits)];
            if (fast.length && fast.length <= held) {
                consume(fast.length);
                k += fast.run;
                if (k > 63) {
                    rc = kBadHuffmanCode;
                    break;
                }
                const int natural = jpeg::kZigZag[k];
                block[natural] = short(fast.value * quantize[k]);
                written[count++] = std::uint8_t(natural);
                continue;
            }
            int rs;
            if (!decode(m_ac, rs)) {
                rc = kBadHuffmanCode;
                break;
            }
            if (rs == 0)
                break;
            k += rs >> 4;
            const int size = rs & 15;
            if (k > 63 || held < size) {
                rc = kBadHuffmanCode;
                break;
            }
            if (!size)
                continue;  // a run of 16 zeros
            const int value = extend(peek(size), size);
            consume(size);
            const int natural = jpeg::kZigZag[k];
            block[natural] = short(value * quantize[k]);
            written[count++] = std::uint8_t(natural);
        }
    } while (false);
    stream.m_bits = acc;
    stream.m_count = held;
    writtenCount = count;
    return rc;
}

short JPEG_Decoder::dehuffman(JPEG_ReadBitStream& bits, short* block)
{
    std::memset(block, 0, 64 * sizeof(short));
    std::uint8_t written[64];
    int count;
    return decodeBlock(bits, block, written, count);
}

// ---------------------------------------------------------------------------------------------------------------
// Inverse DCT: rows first, 13-bit constants. The arithmetic is 32-bit with wrap-around (unsigned), so that
// coefficients from a malformed file give some samples, never undefined behaviour.

namespace {

using U = std::uint32_t;

struct Outputs {
    U o[8];
};

// One 8-point vector; T is a 32-bit unsigned scalar or a vector of eight of them (one lane a column).
// Vectors travel by pointer, never by value (a 32-byte vector argument depends on the target's ABI).
template <class T>
inline void idct8(const T* x, T* o)
{
    const T x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7];
    T z1 = (x2 + x6) * 4433u;
    const T t2 = z1 + x6 * U(-15137);
    const T t3 = z1 + x2 * 6270u;
    const T t0 = (x0 + x4) << 13;
    const T t1 = (x0 - x4) << 13;
    const T a10 = t0 + t3, a13 = t0 - t3, a11 = t1 + t2, a12 = t1 - t2;

    z1 = x7 + x1;
    T z2 = x5 + x3, z3 = x7 + x3, z4 = x5 + x1;
    const T z5 = (z3 + z4) * 9633u;
    T b0 = x7 * 2446u, b1 = x5 * 16819u, b2 = x3 * 25172u, b3 = x1 * 12299u;
    z1 *= U(-7373);
    z2 *= U(-20995);
    z3 = z3 * U(-16069) + z5;
    z4 = z4 * U(-3196) + z5;
    b0 += z1 + z3;
    b1 += z2 + z4;
    b2 += z2 + z3;
    b3 += z1 + z4;
    o[0] = a10 + b3;
    o[7] = a10 - b3;
    o[1] = a11 + b2;
    o[6] = a11 - b2;
    o[2] = a12 + b1;
    o[5] = a12 - b1;
    o[3] = a13 + b0;
    o[4] = a13 - b0;
}

inline Outputs idct1d(U x0, U x1, U x2, U x3, U x4, U x5, U x6, U x7)
{
    Outputs out;
    const U x[8] = {x0, x1, x2, x3, x4, x5, x6, x7};
    idct8<U>(x, out.o);
    return out;
}

typedef std::uint32_t Lanes __attribute__((vector_size(32)));
typedef std::int32_t SignedLanes __attribute__((vector_size(32)));
typedef short ShortLanes __attribute__((vector_size(16)));

inline U w(short v) { return U(std::int32_t(v)); }
inline std::int32_t shifted(U o, U round, int shift) { return std::int32_t(o + round) >> shift; }
inline std::uint8_t sample(std::int32_t v) { return std::uint8_t(std::clamp(v + 128, 0, 255)); }

} // namespace

namespace {

// The column pass over all eight columns at once (each lane one column), so that it runs in vector registers.
inline void columnPass(const std::int32_t* ws, std::uint8_t* dst, int stride)
{
    Lanes x[8];
    for (int i = 0; i < 8; ++i)
        std::memcpy(&x[i], ws + 8 * i, sizeof x[i]);
    Lanes o[8];
    idct8<Lanes>(x, o);
    for (int i = 0; i < 8; ++i) {
        SignedLanes v = (SignedLanes(o[i] + 131072u) >> 18) + 128;
        v = v < 0 ? 0 : v;
        v = v > 255 ? 255 : v;
        std::uint8_t* d = dst + i * stride;
        for (int c = 0; c < 8; ++c)
            d[c] = std::uint8_t(v[c]);
    }
}

inline bool acZero(const short* row)
{
    std::uint64_t a, b;
    std::memcpy(&a, row, 8);
    std::memcpy(&b, row + 4, 8);
    return ((a & ~std::uint64_t(0xFFFF)) | b) == 0;
}

inline bool rowZero(const short* row)
{
    std::uint64_t a, b;
    std::memcpy(&a, row, 8);
    std::memcpy(&b, row + 4, 8);
    return (a | b) == 0;
}

} // namespace

namespace {

// Width and height are 1 to 8 here.
__attribute__((always_inline)) inline void idctBody(const short* in, std::uint8_t* out, int stride, int width, int height)
{
    // The first pass's outputs are 16-bit values, kept widened for the column pass.
    alignas(32) std::int32_t ws[64];
    bool onlyFirstRow = true;
    for (int r = 0; r < 8; ++r) {
        const short* x = in + 8 * r;
        std::int32_t* d = ws + 8 * r;
        if (r && rowZero(x)) {
            for (int i = 0; i < 8; ++i)
                d[i] = 0;
            continue;
        }
        if (r)
            onlyFirstRow = false;
        if (acZero(x)) {
            const std::int32_t v = short(shifted(w(x[0]) << 13, 1024, 11));
            for (int i = 0; i < 8; ++i)
                d[i] = v;
            continue;
        }
        const Outputs o = idct1d(w(x[0]), w(x[1]), w(x[2]), w(x[3]), w(x[4]), w(x[5]), w(x[6]), w(x[7]));
        for (int i = 0; i < 8; ++i)
            d[i] = short(shifted(o.o[i], 1024, 11));
    }
    alignas(16) std::uint8_t column[64];
    const bool whole = width == 8 && height == 8;
    std::uint8_t* dst = whole ? out : column;
    const int dstStride = whole ? stride : 8;
    if (onlyFirstRow) {
        // Every column holds its first value only: each column is one sample value.
        std::uint8_t v[8];
        for (int c = 0; c < 8; ++c)
            v[c] = sample(shifted(U(ws[c]) << 13, 131072, 18));
        for (int i = 0; i < 8; ++i)
            std::memcpy(dst + i * dstStride, v, 8);
    } else {
        columnPass(ws, dst, dstStride);
    }
    if (!whole)
        for (int r = 0; r < height; ++r)
            std::memcpy(out + std::ptrdiff_t(r) * stride, column + 8 * r, std::size_t(width));
}

// Built twice, for processors with AVX2 (eight 32-bit lanes for the column pass) and for any x86-64. Both
// compute the same samples.
__attribute__((target("avx2"))) void idctAVX2(const short* in, std::uint8_t* out, int stride, int width, int height)
{
    idctBody(in, out, stride, width, height);
}

void idctGeneric(const short* in, std::uint8_t* out, int stride, int width, int height)
{
    idctBody(in, out, stride, width, height);
}

} // namespace

void JPEG_Decoder::inverseDCT(const short* in, std::uint8_t* out, int stride, int width, int height)
{
    width = std::min(width, 8);
    height = std::min(height, 8);
    if (width <= 0 || height <= 0)
        return;
    (haveAVX2() ? idctAVX2 : idctGeneric)(in, out, stride, width, height);
}

short JPEG_Decoder::decodeFrom(std::uint8_t* out, int stride, JPEG_ReadBitStream& bits, int width, int height)
{
    std::uint8_t written[64];
    int count = 0;
    const short rc = decodeBlock(bits, m_block, written, count);
    if (!rc && width > 0 && height > 0) {
        if (count == 1 && written[0] == 0) {
            // DC only: every sample is the same.
            const std::uint8_t v = sample(shifted(w(short(shifted(w(m_block[0]) << 13, 1024, 11))) << 13, 131072, 18));
            for (int r = 0; r < std::min(height, 8); ++r)
                std::memset(out + std::ptrdiff_t(r) * stride, v, std::size_t(std::min(width, 8)));
        } else {
            inverseDCT(m_block, out, stride, width, height);
        }
    }
    for (int i = 0; i < count; ++i)
        m_block[written[i]] = 0;
    return rc;
}

short JPEG_Decoder::decodeUnitsFrom(std::uint8_t* out, int stride, int unitsPerRow, int unitRows,
                                    JPEG_ReadBitStream& bits, int width, int height)
{
    for (int r = 0; r < unitRows; ++r)
        for (int c = 0; c < unitsPerRow; ++c)
            if (short rc = decodeFrom(out + std::ptrdiff_t(8 * r) * stride + 8 * c, stride, bits, width - 8 * c,
                                      height - 8 * r))
                return rc;
    return kOK;
}
