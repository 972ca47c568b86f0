#include "imaging/JPEG_Decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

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

void JPEG_ReadBitStream::refill()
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
    }
    return kOK;
}

// Called with at least 16 bits held unless the data has ended.
inline short JPEG_Decoder::HuffmanDecodeTable::decode(JPEG_ReadBitStream& bits, int& symbol) const
{
    Entry e = m_fast[bits.peek(kFastBits)];
    if (!e.length) {
        if (m_longest <= kFastBits)
            return kBadHuffmanCode;
        e = m_table[bits.peek(m_longest)];
        if (!e.length)
            return kBadHuffmanCode;
    }
    if (e.length > bits.count())
        return kBadHuffmanCode;
    bits.consume(e.length);
    symbol = e.symbol;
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

short JPEG_Decoder::decodeBlock(JPEG_ReadBitStream& bits, short* block, int& last)
{
    std::memset(block, 0, 64 * sizeof(short));
    last = 0;
    if (bits.count() < 32)
        bits.refill();
    int s;
    if (short rc = m_dc.decode(bits, s))
        return rc;
    if (s > 11)
        return kBadHuffmanCode;  // no DC difference of 8-bit samples needs more
    int diff = 0;
    if (s) {
        if (bits.count() < s)
            return kBadHuffmanCode;
        diff = extend(bits.peek(s), s);
        bits.consume(s);
    }
    m_predictor = std::int16_t(m_predictor + diff);
    block[0] = short(m_predictor * m_quantize[0]);
    for (int k = 1; k <= 63; ++k) {
        if (bits.count() < 32)
            bits.refill();
        int rs;
        if (short rc = m_ac.decode(bits, rs))
            return rc;
        if (rs == 0)
            return kOK;
        k += rs >> 4;
        if (k > 63)
            return kBadHuffmanCode;
        const int size = rs & 15;
        int value = 0;
        if (size) {
            if (bits.count() < size)
                return kBadHuffmanCode;
            value = extend(bits.peek(size), size);
            bits.consume(size);
        }
        block[jpeg::kZigZag[k]] = short(value * m_quantize[k]);
        last = k;
    }
    return kOK;
}

short JPEG_Decoder::dehuffman(JPEG_ReadBitStream& bits, short* block)
{
    int last;
    return decodeBlock(bits, block, last);
}

// ---------------------------------------------------------------------------------------------------------------
// Inverse DCT: rows first, 13-bit constants. The arithmetic is 32-bit with wrap-around (unsigned), so that
// coefficients from a malformed file give some samples, never undefined behaviour.

namespace {

using U = std::uint32_t;

struct Outputs {
    U o[8];
};

inline Outputs idct1d(U x0, U x1, U x2, U x3, U x4, U x5, U x6, U x7)
{
    U z1 = (x2 + x6) * 4433u;
    const U t2 = z1 + x6 * U(-15137);
    const U t3 = z1 + x2 * 6270u;
    const U t0 = (x0 + x4) << 13;
    const U t1 = (x0 - x4) << 13;
    const U a10 = t0 + t3, a13 = t0 - t3, a11 = t1 + t2, a12 = t1 - t2;

    z1 = x7 + x1;
    U z2 = x5 + x3, z3 = x7 + x3, z4 = x5 + x1;
    const U z5 = (z3 + z4) * 9633u;
    U b0 = x7 * 2446u, b1 = x5 * 16819u, b2 = x3 * 25172u, b3 = x1 * 12299u;
    z1 *= U(-7373);
    z2 *= U(-20995);
    z3 = z3 * U(-16069) + z5;
    z4 = z4 * U(-3196) + z5;
    b0 += z1 + z3;
    b1 += z2 + z4;
    b2 += z2 + z3;
    b3 += z1 + z4;
    return {{a10 + b3, a11 + b2, a12 + b1, a13 + b0, a13 - b0, a12 - b1, a11 - b2, a10 - b3}};
}

inline U w(short v) { return U(std::int32_t(v)); }
inline std::int32_t shifted(U o, U round, int shift) { return std::int32_t(o + round) >> shift; }
inline std::uint8_t sample(std::int32_t v) { return std::uint8_t(std::clamp(v + 128, 0, 255)); }

} // namespace

void JPEG_Decoder::inverseDCT(const short* in, std::uint8_t* out, int stride, int width, int height)
{
    width = std::min(width, 8);
    height = std::min(height, 8);
    if (width <= 0 || height <= 0)
        return;
    short ws[64];
    for (int r = 0; r < 8; ++r) {
        const short* x = in + 8 * r;
        short* d = ws + 8 * r;
        if (!(x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7])) {
            const short v = short(shifted(w(x[0]) << 13, 1024, 11));
            for (int i = 0; i < 8; ++i)
                d[i] = v;
            continue;
        }
        const Outputs o = idct1d(w(x[0]), w(x[1]), w(x[2]), w(x[3]), w(x[4]), w(x[5]), w(x[6]), w(x[7]));
        for (int i = 0; i < 8; ++i)
            d[i] = short(shifted(o.o[i], 1024, 11));
    }
    std::uint8_t column[64];
    const bool whole = width == 8 && height == 8;
    std::uint8_t* dst = whole ? out : column;
    const int dstStride = whole ? stride : 8;
    for (int c = 0; c < 8; ++c) {
        const short* x = ws + c;
        if (!(x[8] | x[16] | x[24] | x[32] | x[40] | x[48] | x[56])) {
            const std::uint8_t v = sample(shifted(w(x[0]) << 13, 131072, 18));
            for (int i = 0; i < 8; ++i)
                dst[i * dstStride + c] = v;
            continue;
        }
        const Outputs o = idct1d(w(x[0]), w(x[8]), w(x[16]), w(x[24]), w(x[32]), w(x[40]), w(x[48]), w(x[56]));
        for (int i = 0; i < 8; ++i)
            dst[i * dstStride + c] = sample(shifted(o.o[i], 131072, 18));
    }
    if (!whole)
        for (int r = 0; r < height; ++r)
            std::memcpy(out + std::ptrdiff_t(r) * stride, column + 8 * r, std::size_t(width));
}

short JPEG_Decoder::decodeFrom(std::uint8_t* out, int stride, JPEG_ReadBitStream& bits, int width, int height)
{
    alignas(16) short block[64];
    int last;
    if (short rc = decodeBlock(bits, block, last))
        return rc;
    if (width <= 0 || height <= 0)
        return kOK;
    if (last == 0) {
        // DC only: every sample is the same.
        const std::uint8_t v = sample(shifted(w(short(shifted(w(block[0]) << 13, 1024, 11))) << 13, 131072, 18));
        for (int r = 0; r < std::min(height, 8); ++r)
            std::memset(out + std::ptrdiff_t(r) * stride, v, std::size_t(std::min(width, 8)));
        return kOK;
    }
    inverseDCT(block, out, stride, width, height);
    return kOK;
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

// ---------------------------------------------------------------------------------------------------------------
// Decompressors

JPEG_InterleavedDecompressor::JPEG_InterleavedDecompressor(IO_Stream& stream, std::uint16_t restartInterval)
    : m_count(0), m_decoders(nullptr), m_stream(&stream), m_restartInterval(restartInterval), m_sinceRestart(0),
      m_expectedRestart(0), m_componentCount(0)
{
}

JPEG_InterleavedDecompressor::~JPEG_InterleavedDecompressor() { delete[] m_decoders; }

short JPEG_InterleavedDecompressor::initialize(std::uint16_t count)
{
    if (count == 0)
        return kBadArgument;
    auto* decoders = new (std::nothrow) JPEG_Decoder[count];
    if (!decoders)
        return kNoRoom;
    delete[] m_decoders;
    m_decoders = decoders;
    m_count = count;
    m_componentCount = count;
    return kOK;
}

void JPEG_InterleavedDecompressor::resetRestart(std::uint16_t n)
{
    m_sinceRestart = 0;
    m_expectedRestart = n & 7;
    for (int i = 0; i < m_count; ++i)
        m_decoders[i].resetPredictor();
}

short JPEG_InterleavedDecompressor::checkInterval(JPEG_ReadBitStream& bits)
{
    if (!m_restartInterval)
        return kOK;
    if (m_sinceRestart != m_restartInterval) {
        ++m_sinceRestart;
        return kOK;
    }
    bits.dropPartialByte();
    std::uint16_t byte = 0;
    do {
        if (bits.readBits(8, byte))
            return kBadHuffmanCode;
    } while (byte != 0xFF);
    if (bits.readBits(8, byte))
        return kBadHuffmanCode;
    if (byte != 0xD0 + m_expectedRestart)
        return kRestartOrder;
    resetRestart(std::uint16_t(m_expectedRestart + 1));
    m_sinceRestart = 1;
    return kOK;
}

JPEG_YCCInterleavedDecompressor::JPEG_YCCInterleavedDecompressor(IO_Stream& stream, std::uint16_t restartInterval)
    : JPEG_InterleavedDecompressor(stream, restartInterval), m_bits(stream), m_planeMap{0, 1, 2}, m_decoded(0),
      m_total(0)
{
}

short JPEG_YCCInterleavedDecompressor::setAssign(const std::uint8_t* assign)
{
    if (!assign)
        return kOK;
    bool seen[3] = {false, false, false};
    for (int i = 0; i < m_count; ++i) {
        if (assign[i] >= m_count || seen[assign[i]])
            return kBadArgument;
        seen[assign[i]] = true;
    }
    for (int i = 0; i < m_count; ++i)
        m_planeMap[assign[i]] = std::uint8_t(i);
    return kOK;
}

void JPEG_YCCInterleavedDecompressor::setTotal(std::uint32_t mcuRows)
{
    m_decoded = 0;
    m_total = mcuRows;
}

short JPEG_YCCInterleavedDecompressor::decompress(Image_YCC* image, const std::uint8_t* assign)
{
    if (!image || !image->hasPlanes() || !m_count)
        return kBadArgument;
    if (short rc = setAssign(assign))
        return rc;
    if (!m_bits.allocated())
        return kNoRoom;
    int h = 1, v = 1;
    if (m_count == 3) {
        h = image->h();
        v = image->v();
    } else {
        std::memset(image->cb(), 128, std::size_t(image->cr() - image->cb()) * 2);
    }
    const int width = image->width(), height = image->height();
    const int chromaWidth = image->chromaWidth(), chromaHeight = image->chromaHeight();
    const int columns = (width + 8 * h - 1) / (8 * h), rows = (height + 8 * v - 1) / (8 * v);
    std::uint8_t* planes[3] = {image->y(), image->cb(), image->cr()};
    int planeOf[3] = {0, 1, 2};
    for (int p = 0; p < m_count; ++p)
        planeOf[m_planeMap[p]] = p;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (short rc = checkInterval(m_bits))
                return rc;
            for (int i = 0; i < m_count; ++i) {
                JPEG_Decoder& d = m_decoders[i];
                const int plane = planeOf[i];
                short rc;
                if (plane == 0) {
                    const int x = 8 * h * c, y = 8 * v * r;
                    rc = d.decodeUnitsFrom(planes[0] + std::size_t(y) * std::size_t(width) + std::size_t(x), width, h,
                                           v, m_bits, width - x, height - y);
                } else {
                    const int x = 8 * c, y = 8 * r;
                    rc = d.decodeFrom(planes[plane] + std::size_t(y) * std::size_t(chromaWidth) + std::size_t(x),
                                      chromaWidth, m_bits, chromaWidth - x, chromaHeight - y);
                }
                if (rc)
                    return rc;
            }
        }
        ++m_decoded;
    }
    return kOK;
}
