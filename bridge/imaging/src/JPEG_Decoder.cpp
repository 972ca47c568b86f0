/*
 * Decodes Huffman-coded 8x8 blocks from an IO_Stream into 8-bit samples. The bit reader buffers
 * bytes, drops stuffed zeros and keeps its bits left-aligned in a 64-bit accumulator, which
 * decodeQuantized borrows for the length of a block. The Huffman and quantize tables must be set
 * first. Then decodeFrom reads quantized coefficients into m_block and transform scales them and
 * writes samples, while dehuffman stops at scaled coefficients. The DC predictor runs from block
 * to block, so blocks must be decoded in stream order.
 */
#include "imaging/JPEG_Decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CpuFeatures.h"
#include "JpegTables.h"
#include "JpegTransforms.h"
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
    // Changed after a successful read, so a failed one leaves the buffer marked empty and the next
    // call tries again.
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
    // A 0xFF at the very end of the buffer forces a refill to see its successor, then at
    // m_buffer[0]; the byte itself is already copied out, so overwriting the buffer loses nothing.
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
    // Up to 56 held bits leave room for one more byte. Failure is not reported: m_count just stays
    // lower, and the caller must compare it with the bits it needs.
    while (m_count <= 56) {
        if (m_next < m_filled && m_buffer[m_next] != 0xFF) {
            push(m_buffer[m_next++]);
            continue;
        }
        if (appendByte())
            return;
    }
}

// Needs n of at most 16. On failure value is untouched and bytes already appended stay held.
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

// Takes 16 counts, one for each code length, followed by the symbols in code order. The full table
// is indexed by m_longest bits; entries left at length 0 belong to no code.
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
        // A code of l bits owns all patterns that start with it. Lengths 2, 2 and 3 make a table
        // of 8 entries: the codes fill 0-1, 2-3 and 4, and 5-7 stay empty.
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
    // The first-level table: each pattern of kFastBits bits that starts with a code of at most that length,
    // with the code's value bits decoded too when they follow within the pattern.
    for (std::uint32_t i = 0; i < (1u << kFastBits); ++i) {
        // In a longer full table i is padded with zeros, and a code of at most kFastBits bits is
        // found because it fills its whole span. For a shorter one the surplus low bits are
        // dropped.
        const Entry e = longest >= kFastBits ? m_table[i << (longest - kFastBits)]
                                             : m_table[i >> (kFastBits - longest)];
        Fast& f = m_fast[i];
        f = {};
        if (!e.length || e.length > kFastBits)
            continue;
        const int size = e.symbol & 15;
        if (e.length + size > kFastBits) {
            // The value bits do not fit, so value packs the symbol in its low byte and the code
            // length above; length stays 0 to send the decoder to symbolOf.
            f.value = std::int16_t(e.symbol | e.length << 8);
            f.info = kShort;
            continue;
        }
        // As an AC symbol: its run, or the end of the block; as a DC one it serves when it is a category of
        // 8-bit samples.
        f.info = std::uint8_t((e.symbol >> 4) | (e.symbol == 0 ? kEnd : 0) | (e.symbol <= 11 ? kDCSymbol : 0));
        f.length = std::uint8_t(e.length + size);
        if (size) {
            const std::uint32_t bits = (i >> (kFastBits - e.length - size)) & ((1u << size) - 1);
            // Three value bits 101 give 5, while 010 is below 4 and gives 2 - 7 = -5.
            f.value = std::int16_t(bits < (1u << (size - 1)) ? int(bits) - int((1u << size) - 1) : int(bits));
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

void JPEG_Decoder::setQuantizeTable(const std::uint16_t* table)
{
    m_quantize = table;
    // The table is in zigzag order, the copy in block order to line up with the coefficients. A
    // null table gives zeros.
    for (int k = 0; k < 64; ++k)
        m_dequantize[jpeg::kZigZag[k]] = table ? short(table[k]) : 0;
}

namespace {

// The value of s bits r: r below 2^(s - 1) stands for r - (2^s - 1).
inline int extend(std::uint32_t r, int s) { return r < (1u << (s - 1)) ? int(r) - int((1u << s) - 1) : int(r); }

}  // namespace

// Reads one block without scaling it. The block must be zero on entry, because positions skipped
// by a run are not written. Running out of data is reported as kBadHuffmanCode too.
short JPEG_Decoder::decodeQuantized(JPEG_ReadBitStream& stream, short* __restrict block, bool& acPresent)
{
    // The bit buffer lives in registers for the block; stores into the block cannot alias it.
    std::uint64_t acc = stream.m_bits;
    int held = stream.m_count;
    const std::uint8_t* const buffer = stream.m_buffer;
    // The buffer position is kept here too, and handed back around the slow refill and at the end.
    int next = stream.m_next, filled = stream.m_filled;
    auto refill = [&] {
        // Eight bytes are loaded at once if none is 0xFF, as then nothing needs unstuffing.
        if (next + 8 <= filled) {
            std::uint64_t v;
            std::memcpy(&v, buffer + next, 8);
            const std::uint64_t inverted = ~v;
            if (!((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull)) {
                // Whole bytes only: with 20 bits held, 5 bytes fit and 60 bits are held
                // afterwards.
                const int take = (64 - held) >> 3;
                const int count = held + 8 * take;
                // Loaded bits beyond count must be cleared, or the next refill would OR onto them.
                // A shift by 64 is undefined, hence the separate case.
                const std::uint64_t keep = count >= 64 ? ~std::uint64_t(0) : ~(~std::uint64_t(0) >> count);
                acc |= (__builtin_bswap64(v) >> held) & keep;
                held = count;
                next += take;
                return;
            }
        }
        // slowRefill works on the members, so they are stored before it and reloaded after,
        // m_filled included.
        stream.m_bits = acc;
        stream.m_count = held;
        stream.m_next = next;
        stream.slowRefill();
        acc = stream.m_bits;
        held = stream.m_count;
        next = stream.m_next;
        filled = stream.m_filled;
    };
    auto peek = [&](int n) { return std::uint32_t(acc >> (64 - n)); };
    auto consume = [&](int n) {
        acc <<= n;
        held -= n;
    };
    // A symbol whose code the first-level table did not take whole: a short code's symbol, or a longer code
    // looked up in the full table; false for no code or too few bits.
    auto symbolOf = [&](const HuffmanDecodeTable& table, const HuffmanDecodeTable::Fast& f, int& symbol) {
        const bool isShort = f.info & HuffmanDecodeTable::kShort;
        int length = isShort ? std::uint16_t(f.value) >> 8 : 0;
        symbol = f.value & 0xFF;
        if (!length) {
            // The first-level table already covers every code of such a table, so there is no
            // match. A released table, with m_longest 0, stops here too.
            if (table.m_longest <= HuffmanDecodeTable::kFastBits)
                return false;
            const HuffmanDecodeTable::Entry e = table.m_table[acc >> (64 - table.m_longest)];
            length = e.length;
            symbol = e.symbol;
        }
        // Bits past held are padding, so a code that reaches into them is refused.
        if (!length || length > held)
            return false;
        consume(length);
        return true;
    };
    constexpr int kFast = 64 - HuffmanDecodeTable::kFastBits;
    bool ac = false;
    short rc = kOK;
    do {
        // A code has at most 16 bits and its value at most 15, so 32 held bits cover a whole
        // symbol.
        if (held < 32)
            refill();
        const HuffmanDecodeTable::Fast dc = m_dc.m_fast[acc >> kFast];
        int diff;
        if (dc.length && dc.length <= held && (dc.info & HuffmanDecodeTable::kDCSymbol)) {
            consume(dc.length);
            diff = dc.value;
        } else {
            int s;
            if (!symbolOf(m_dc, dc, s) || s > 11 || held < s) {  // no DC difference of 8-bit samples needs more
                rc = kBadHuffmanCode;                            // than 11 bits
                break;
            }
            diff = s ? extend(peek(s), s) : 0;
            consume(s);
        }
        m_predictor = std::int16_t(m_predictor + diff);
        block[0] = m_predictor;
        const HuffmanDecodeTable::Fast* const acFast = m_ac.m_fast;
        for (int k = 1; k <= 63;) {
            if (held < 32)
                refill();
            const HuffmanDecodeTable::Fast f = acFast[acc >> kFast];
            if (__builtin_expect(f.length && f.length <= held, 1)) {
                consume(f.length);
                if (f.info & HuffmanDecodeTable::kEnd)
                    break;
                // Symbol 0xF0 has run 15 and value 0: a zero is stored 15 places on, and the
                // increment makes it 16.
                k += f.info & HuffmanDecodeTable::kRun;
                // Must precede the store: k = 60 with a run of 5 would index the zigzag table at
                // 65.
                if (__builtin_expect(k > 63, 0)) {
                    rc = kBadHuffmanCode;
                    break;
                }
                block[jpeg::kZigZag[k]] = f.value;
                ac = true;
                ++k;
                continue;
            }
            int rs;
            if (!symbolOf(m_ac, f, rs)) {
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
            if (size) {
                block[jpeg::kZigZag[k]] = short(extend(peek(size), size));
                consume(size);
                ac = true;
            }
            ++k;  // a run of 16 zeros takes its place too
        }
    } while (false);
    // Handed back after errors too; m_filled is left out because only slowRefill changes it, in
    // the member.
    stream.m_bits = acc;
    stream.m_count = held;
    stream.m_next = next;
    acPresent = ac;
    return rc;
}

short JPEG_Decoder::dehuffman(JPEG_ReadBitStream& bits, short* block)
{
    std::memset(block, 0, 64 * sizeof(short));
    bool ac;
    const short rc = decodeQuantized(bits, block, ac);
    for (int i = 0; i < 64; ++i)
        block[i] = short(block[i] * m_dequantize[i]);
    return rc;
}

// ---------------------------------------------------------------------------------------------------------------
// Transform

namespace {

const short kOnes[64] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

}  // namespace

void JPEG_Decoder::transform(const short* coefficients, const short* table, bool ac, std::uint8_t* out, int stride,
                             int width, int height)
{
    // A block wholly past the image edge arrives with a size of 0 or less and writes nothing.
    width = std::min(width, 8);
    height = std::min(height, 8);
    if (width <= 0 || height <= 0)
        return;
    if (!ac) {
        const std::uint8_t v = jpeg::dcOnlySample(coefficients[0], table[0]);
        for (int r = 0; r < height; ++r)
            std::memset(out + std::ptrdiff_t(r) * stride, v, std::size_t(width));
    } else if (!haveAVX2()) {
        jpeg::inverseDCTPlain(coefficients, table, out, stride, width, height);
    } else if (width == 8 && height == 8) {
        // The AVX2 routine transforms two blocks at a time, so the same one is passed twice and
        // the second result dropped.
        alignas(16) std::uint8_t unused[64];
        jpeg::inverseDCTPairAVX2(coefficients, table, out, stride, coefficients, table, unused, 8);
    } else {
        // It writes full 8x8 blocks, so a clipped one goes through a local copy to keep samples
        // beyond the edge intact.
        alignas(16) std::uint8_t whole[64], unused[64];
        jpeg::inverseDCTPairAVX2(coefficients, table, whole, 8, coefficients, table, unused, 8);
        for (int r = 0; r < height; ++r)
            std::memcpy(out + std::ptrdiff_t(r) * stride, whole + 8 * r, std::size_t(width));
    }
}

void JPEG_Decoder::inverseDCT(const short* in, std::uint8_t* out, int stride, int width, int height)
{
    transform(in, kOnes, true, out, stride, width, height);
}

short JPEG_Decoder::decodeFrom(std::uint8_t* out, int stride, JPEG_ReadBitStream& bits, int width, int height)
{
    bool ac = false;
    const short rc = decodeQuantized(bits, m_block, ac);
    if (!rc)
        transform(m_block, m_dequantize, ac, out, stride, width, height);
    // Cleared after an error as well, since decodeQuantized needs a zero block next time.
    std::memset(m_block, 0, sizeof m_block);
    return rc;
}

short JPEG_Decoder::decodeUnitsFrom(std::uint8_t* out, int stride, int unitsPerRow, int unitRows,
                                    JPEG_ReadBitStream& bits, int width, int height)
{
    // Units past the edge are still decoded, to consume their bits and keep the predictor in step.
    // With width 12, the second unit of a row gets 4 columns.
    for (int r = 0; r < unitRows; ++r)
        for (int c = 0; c < unitsPerRow; ++c)
            if (short rc = decodeFrom(out + std::ptrdiff_t(8 * r) * stride + 8 * c, stride, bits, width - 8 * c,
                                      height - 8 * r))
                return rc;
    return kOK;
}
