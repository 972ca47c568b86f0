#pragma once
// Baseline JPEG decoding: the entropy-coded bit reader, the per-component block decoder (Huffman decoding,
// dequantisation, integer inverse DCT) and the decompressors that walk the minimum coded units of the single
// interleaved scan into an Image_YCC.
#include <cstdint>

#include "imaging/IO_Stream.h"
#include "imaging/Image_Buffers.h"

// Delivers the bits of the entropy-coded data through one 16 KiB byte buffer; 0xFF 0x00 reads as one 0xFF.
// Marker bytes are delivered as data, so the restart check finds them in the bit stream.
class JPEG_ReadBitStream {
public:
    static constexpr int kCapacity = 16384;

    explicit JPEG_ReadBitStream(IO_Stream& stream);
    ~JPEG_ReadBitStream();
    JPEG_ReadBitStream(const JPEG_ReadBitStream&) = delete;
    JPEG_ReadBitStream& operator=(const JPEG_ReadBitStream&) = delete;

    short fillByteBuffer();
    short appendByte();
    // n from 0 to 16, the high bits first; readBits consumes them. An append failure is returned.
    short readBits(std::uint16_t n, std::uint16_t& value);
    short peekBits(std::uint16_t n, std::uint16_t& value);
    // Drops the bits of a partly read byte.
    void dropPartialByte() { consume(m_count & 7); }
    bool allocated() const { return m_buffer != nullptr; }

    // The fast paths of the block decoder.
    // Appends whole bytes until more than 56 bits are held or the data ends; eight bytes at a time while
    // they hold no 0xFF.
    void refill()
    {
        if (m_next + 8 <= m_filled) {
            std::uint64_t v;
            __builtin_memcpy(&v, m_buffer + m_next, 8);
            const std::uint64_t inverted = ~v;
            if (!((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull)) {
                const int take = (64 - m_count) >> 3;
                const int filled = m_count + 8 * take;
                const std::uint64_t keep = filled >= 64 ? ~std::uint64_t(0) : ~(~std::uint64_t(0) >> filled);
                m_bits |= (__builtin_bswap64(v) >> m_count) & keep;
                m_count = filled;
                m_next += take;
                return;
            }
        }
        slowRefill();
    }
    int count() const { return m_count; }
    std::uint32_t peek(int n) const { return n ? std::uint32_t(m_bits >> (64 - n)) : 0; }
    void consume(int n)
    {
        m_bits <<= n;
        m_count -= n;
    }

private:
    friend class JPEG_Decoder;

    void push(std::uint8_t byte)
    {
        m_bits |= std::uint64_t(byte) << (56 - m_count);
        m_count += 8;
    }
    short nextByte(std::uint8_t& byte);
    void slowRefill();

    IO_Stream* m_stream;
    std::uint64_t m_bits;  // the held bits, left-aligned
    std::int32_t m_count;  // number of held bits
    std::int32_t m_next;
    std::int32_t m_capacity;
    std::int32_t m_filled;
    std::uint8_t* m_buffer;
};

class JPEG_Decoder {
public:
    // Canonical Huffman codes looked up by the next L bits (L the longest code length), with a first-level
    // table of the next kFastBits bits that decodes the short codes, and with them their value bits when these
    // fit too.
    class HuffmanDecodeTable {
    public:
        static constexpr int kFastBits = 11;
        struct Entry {
            std::uint8_t symbol;
            std::uint8_t length;  // 0: an unused bit pattern
        };

        HuffmanDecodeTable() = default;
        ~HuffmanDecodeTable() { release(); }
        HuffmanDecodeTable(const HuffmanDecodeTable&) = delete;
        HuffmanDecodeTable& operator=(const HuffmanDecodeTable&) = delete;

        // spec: the 16 counts of the code lengths, then the symbols.
        short initialize(const std::uint8_t* spec);
        void release();
        std::uint16_t longest() const { return m_longest; }

    private:
        friend class JPEG_Decoder;

        // What the next kFastBits bits decode to, in four bytes so that the tables stay in the first-level cache.
        struct Fast {
            // The extended value when its bits are among them (length set); for a code of at most kFastBits
            // bits whose value bits are not (kShort), its symbol in the low byte and its length in the high one.
            std::int16_t value;
            std::uint8_t length;  // code and value bits together; 0: not decoded at once
            std::uint8_t info;    // the zeros before the value (AC, low 4 bits) and the flags below
        };
        static constexpr std::uint8_t kRun = 0x0F, kEnd = 0x10, kShort = 0x20, kDCSymbol = 0x40;

        std::uint16_t m_longest = 0;
        Entry* m_table = nullptr;  // 2^L entries
        Fast m_fast[1 << kFastBits] = {};
    };

    JPEG_Decoder() = default;
    JPEG_Decoder(const JPEG_Decoder&) = delete;
    JPEG_Decoder& operator=(const JPEG_Decoder&) = delete;

    short setHuffmanTable(const std::uint8_t* dcSpec, const std::uint8_t* acSpec);
    // table: 64 entries in zig-zag order, kept by the caller.
    void setQuantizeTable(const std::uint16_t* table);
    void resetPredictor() { m_predictor = 0; }

    // One block into 64 dequantised coefficients in natural order.
    short dehuffman(JPEG_ReadBitStream& bits, short* block);
    // One block's quantised coefficients, not yet multiplied by the table, into a block that is zero on entry
    // (natural order); ac tells whether an AC coefficient was decoded.
    short decodeQuantized(JPEG_ReadBitStream& bits, short* block, bool& ac);
    // The quantisation table in natural order, as the transform multiplies by it.
    const short* dequantizeTable() const { return m_dequantize; }
    short decodeFrom(std::uint8_t* out, int stride, JPEG_ReadBitStream& bits, int width, int height);
    short decodeUnitsFrom(std::uint8_t* out, int stride, int unitsPerRow, int unitRows, JPEG_ReadBitStream& bits,
                          int width, int height);

    // The integer inverse DCT of 64 coefficients in natural order into 8 x 8 samples clamped to 0..255, of
    // which the first width columns and height rows are written, rows stride bytes apart.
    static void inverseDCT(const short* block, std::uint8_t* out, int stride, int width, int height);
    // The same for quantised coefficients and their table (natural order); ac false: only the DC can be
    // non-zero. The vectorised transform when it runs.
    static void transform(const short* coefficients, const short* table, bool ac, std::uint8_t* out, int stride,
                          int width, int height);

private:
    HuffmanDecodeTable m_dc;
    HuffmanDecodeTable m_ac;
    const std::uint8_t* m_dcSpec = nullptr;
    const std::uint8_t* m_acSpec = nullptr;
    const std::uint16_t* m_quantize = nullptr;
    std::int16_t m_predictor = 0;
    alignas(32) short m_dequantize[64] = {};
    // Kept zero between blocks.
    alignas(32) short m_block[64] = {};
};

class JPEG_InterleavedDecompressor {
public:
    JPEG_InterleavedDecompressor(IO_Stream& stream, std::uint16_t restartInterval);
    ~JPEG_InterleavedDecompressor();
    JPEG_InterleavedDecompressor(const JPEG_InterleavedDecompressor&) = delete;
    JPEG_InterleavedDecompressor& operator=(const JPEG_InterleavedDecompressor&) = delete;

    short initialize(std::uint16_t count);
    JPEG_Decoder& decoder(std::uint16_t i) { return m_decoders[i % m_count]; }
    std::uint16_t count() const { return m_count; }
    void resetRestart(std::uint16_t n);
    short checkInterval(JPEG_ReadBitStream& bits);

protected:
    std::uint16_t m_count;
    JPEG_Decoder* m_decoders;
    IO_Stream* m_stream;
    std::uint16_t m_restartInterval;
    std::uint16_t m_sinceRestart;
    std::uint16_t m_expectedRestart;
    std::uint16_t m_componentCount;
};

class JPEG_YCCInterleavedDecompressor : public JPEG_InterleavedDecompressor {
public:
    JPEG_YCCInterleavedDecompressor(IO_Stream& stream, std::uint16_t restartInterval);

    short setAssign(const std::uint8_t* assign);
    void setTotal(std::uint32_t mcuRows);
    std::uint32_t decoded() const { return m_decoded; }
    std::uint32_t total() const { return m_total; }
    bool ready() const { return m_bits.allocated(); }
    // Decodes the MCU rows that cover image; h and v are the luma's sampling factors of a 3-component scan.
    short decompress(Image_YCC* image, const std::uint8_t* assign);

private:
    static constexpr int kMaxBlocks = 6;  // an MCU of 2 x 2 luma blocks, Cb and Cr

    JPEG_ReadBitStream m_bits;
    std::uint8_t m_planeMap[3];
    std::uint32_t m_decoded;
    std::uint32_t m_total;
    // The quantised coefficients of the MCU being decoded, kept zero between MCUs.
    alignas(32) short m_blocks[kMaxBlocks][64] = {};
};
