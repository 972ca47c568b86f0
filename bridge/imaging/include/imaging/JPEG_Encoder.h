#pragma once
// Baseline JPEG encoding: the bit writer with byte stuffing, the per-component block encoder (forward DCT,
// quantisation, Huffman coding), the compressors that run the MCU loop of one interleaved Y, Cb, Cr scan, and
// JPEG_JIFWriter, which writes the marker segments around it. Tables are never copied: the caller keeps them
// alive until the image has been written.
#include <cstdint>

#include "imaging/IO_Stream.h"
#include "imaging/Image_Buffers.h"

namespace imaging::jpeg {
class EntropyWriter;
struct ZigZagBlock;
}  // namespace imaging::jpeg

class JPEG_WriteBitStream {
public:
    static constexpr int kCapacity = 16384;

    explicit JPEG_WriteBitStream(IO_Stream& stream);
    ~JPEG_WriteBitStream();
    JPEG_WriteBitStream(const JPEG_WriteBitStream&) = delete;
    JPEG_WriteBitStream& operator=(const JPEG_WriteBitStream&) = delete;

    // Appends the low n bits of value (n at most 16), the high bits first.
    short writeBits(std::uint16_t n, std::uint16_t value) { return put(value & ((1u << n) - 1), n); }
    // Completes a started byte with 1-bits and writes the buffer to the stream.
    short flushBits();
    short skipToBoundary();
    int pending() const { return m_pending; }
    // Takes the last byte back from the buffer (the stuffed zero after a restart marker's 0xFF).
    void dropLastByte()
    {
        if (m_fill > 0)
            --m_fill;
    }
    // Appends up to 24 bits; bits holds no bits above n.
    short put(std::uint32_t bits, int n);

private:
    friend class imaging::jpeg::EntropyWriter;  // the vectorised block coder's writer stores whole words
    // Stores one byte, writing the buffer to the stream first when it is full.
    short store(std::uint8_t byte)
    {
        if (m_fill >= m_capacity) {
            if (short rc = m_stream->writeByte(std::uint32_t(m_fill), m_buffer))
                return rc;
            m_fill = 0;
        }
        m_buffer[m_fill++] = byte;
        return 0;
    }

    IO_Stream* m_stream;
    std::uint32_t m_accumulator;  // pending bits, left-aligned at bit 31
    std::int32_t m_pending;
    std::int32_t m_fill;
    std::int32_t m_capacity;
    std::uint8_t* m_buffer;
};

class JPEG_Encoder {
public:
    class HuffmanEncodeTable {
    public:
        struct Code {
            std::uint16_t code;
            std::uint16_t length;  // 0: the Huffman table has no code for the symbol
        };

        HuffmanEncodeTable() = default;
        ~HuffmanEncodeTable() { release(); }
        HuffmanEncodeTable(const HuffmanEncodeTable&) = delete;
        HuffmanEncodeTable& operator=(const HuffmanEncodeTable&) = delete;

        short initialize(const std::uint8_t* spec);
        void release();
        std::uint32_t size() const { return m_size; }
        const Code* codes() const { return m_codes; }

    private:
        std::uint32_t m_size = 0;
        Code* m_codes = nullptr;
    };

    static const std::uint8_t (&zigZag)[64];
    static const std::uint8_t (&bitLength)[256];

    JPEG_Encoder() = default;
    JPEG_Encoder(const JPEG_Encoder&) = delete;
    JPEG_Encoder& operator=(const JPEG_Encoder&) = delete;

    short setHuffmanTables(const std::uint8_t* dc, const std::uint8_t* ac);
    // Also prepares the table's divisions as multiplications for the vectorised quantiser: a table changed
    // afterwards is set again.
    void setQuantizeTable(const short* table);
    const short* quantizeTable() const { return m_quantize; }
    void resetPredictor() { m_predictor = 0; }
    std::uint32_t bitCount() const { return m_bitCount; }

    static void JPEGforwardDCT(const std::uint8_t* block, short* coefficients);
    // Every block of the image in coding order (Y blocks of an MCU, then Cb, then Cr), 64 coefficients each;
    // array new, owned by the caller. Null when it cannot be allocated, and for an image that is not whole MCUs
    // wide and high (the layout has no partial MCUs).
    static short* forwardDCT(const Image_YCC* image);

    // One block of 8 x 8 samples (8 bytes a row), or of 64 coefficients in natural order. The 62 forms code
    // zig-zag positions up to 61 only and always end with EOB.
    short encodeTo(const std::uint8_t* block, JPEG_WriteBitStream& bits);
    short encode62To(const std::uint8_t* block, JPEG_WriteBitStream& bits);
    short encodeTo(const short* coefficients, JPEG_WriteBitStream& bits);
    short encode62To(const short* coefficients, JPEG_WriteBitStream& bits);
    // The compressors' forms, through the block coder's writer that they hold over a whole strip; not counted.
    // 64 coefficients of a block they transformed themselves, coded like the sample forms (ac62: up to zig-zag
    // position 61):
    short encodeTransformed(const short* coefficients, bool ac62, imaging::jpeg::EntropyWriter& out);
    // Whether encodePair may take this encoder: the vectorised coder runs for it (its Huffman tables are
    // complete and its quantisation table divides by multiplications, on a processor with the instructions it
    // needs).
    bool vectorCoder() const;
    // Two blocks of samples (rows stride bytes apart) transformed and quantised together, then coded by their
    // encoders in order; without b, block a alone.
    static short encodePair(JPEG_Encoder& a, const std::uint8_t* samplesA, int strideA, bool ac62A, JPEG_Encoder* b,
                            const std::uint8_t* samplesB, int strideB, bool ac62B, imaging::jpeg::EntropyWriter& out);

private:
    // Quantises and codes; the vectorised quantiser and coder when they run, else code.
    short quantizeAndCode(const short* coefficients, bool ac62, JPEG_WriteBitStream& bits, bool count);
    short quantizeAndCode(const short* coefficients, bool ac62, imaging::jpeg::EntropyWriter& out, bool count);
    short code(const short* coefficients, JPEG_WriteBitStream& bits, int lastPosition, bool count);
    // The vectorised coder of a quantised block within the categories of complete tables; kPlainPath, before
    // anything is coded, when its DC difference is not.
    template <bool Count>
    short codeQuantized(const imaging::jpeg::ZigZagBlock& block, bool ac62, imaging::jpeg::EntropyWriter& out);
    // codeQuantized, or kPlainPath for a block with values beyond its categories.
    short codeOrLeave(const imaging::jpeg::ZigZagBlock& block, bool ac62, imaging::jpeg::EntropyWriter& out,
                      bool count);
    // code, with the writer's bits handed to the stream and back.
    short codePlainly(const short* coefficients, bool ac62, imaging::jpeg::EntropyWriter& out, bool count);
    // Whether the tables hold a code for every symbol the vectorised coder may look up without checking: DC
    // categories 0 to 11, and EOB, ZRL and every run with AC categories 1 to 10, which is all that blocks of
    // 8-bit samples give. Other tables take the plain coder.
    static bool completeTables(const HuffmanEncodeTable& dc, const HuffmanEncodeTable& ac);
    // The code words of complete tables for the vectorised coder.
    void prepareCodeWords();

    HuffmanEncodeTable m_dc;
    HuffmanEncodeTable m_ac;
    const std::uint8_t* m_dcSpec = nullptr;
    const std::uint8_t* m_acSpec = nullptr;
    const short* m_quantize = nullptr;
    std::int16_t m_predictor = 0;
    std::uint32_t m_bitCount = 0;
    bool m_completeTables = false;
    // For complete tables, each symbol's code shifted over its extra bits, with the length of both above bit 32.
    std::uint64_t m_dcWords[12] = {};
    std::uint64_t m_acWords[256] = {};
    // The quantisation table as multiplications (bias, multiplier and scale rows in zig-zag order); ready when
    // every entry lies in 1 to 255.
    bool m_divisorsReady = false;
    alignas(32) std::uint16_t m_divisors[3 * 64] = {};
};

class JPEG_InterleavedCompressor {
public:
    explicit JPEG_InterleavedCompressor(IO_Stream& stream);
    ~JPEG_InterleavedCompressor();
    JPEG_InterleavedCompressor(const JPEG_InterleavedCompressor&) = delete;
    JPEG_InterleavedCompressor& operator=(const JPEG_InterleavedCompressor&) = delete;

    short initialize(std::uint16_t n);
    JPEG_Encoder* encoder(std::uint16_t i) { return &m_encoders[i % m_count]; }
    std::uint16_t count() const { return m_count; }

protected:
    std::uint16_t m_count;
    JPEG_Encoder* m_encoders;
    IO_Stream* m_stream;
};

class JPEG_YCCInterleavedCompressor : public JPEG_InterleavedCompressor {
public:
    explicit JPEG_YCCInterleavedCompressor(IO_Stream& stream);

    void setTotal(std::uint32_t lines);
    void setRestartInterval(std::uint16_t mcus) { m_restartInterval = mcus; }
    // Codes every MCU of the image, a partial one at the right or bottom edge completed with the planes' last
    // column and row; successive calls continue one scan.
    short compress(const Image_YCC* image);
    // Codes an image of whole MCUs from its coefficient array (forwardDCT's order), without restart markers.
    short compress(const Image_YCC* image, const short* coefficients);
    short flush() { return m_bits.flushBits(); }

private:
    short restartAfterMCU();

    JPEG_WriteBitStream m_bits;
    std::uint32_t m_linesDone;
    std::uint32_t m_totalLines;
    std::uint16_t m_restartInterval;
    std::uint16_t m_nextRestart;
    std::uint32_t m_mcusSinceRestart;
};

class JPEG_JIFWriter {
public:
    // The example tables of the JPEG standard's annex K: quantisation K.1 and K.2 in zig-zag order, Huffman
    // K.3, K.5, K.4 and K.6 as DHT table definitions (16 counts, then the symbols).
    static const short (&defaultQuantizeTableForLuma)[64];
    static const short (&defaultQuantizeTableForChroma)[64];
    static const std::uint8_t (&defaultHuffmanTableForLumaDC)[28];
    static const std::uint8_t (&defaultHuffmanTableForLumaAC)[178];
    static const std::uint8_t (&defaultHuffmanTableForChromaDC)[28];
    static const std::uint8_t (&defaultHuffmanTableForChromaAC)[178];

    explicit JPEG_JIFWriter(IO_Stream& stream);
    void cleanup();

    short open();
    short writeMarker(std::uint16_t code);
    short writeMarker(std::uint16_t code, std::uint16_t length);
    short write1Byte(std::uint8_t value);
    short write2Bytes(std::uint16_t value);

    void addQuantizeTable(std::uint16_t tq, const short* table) { m_quantize[tq & 3] = table; }
    const short* quantizeTable(std::uint16_t tq) const { return m_quantize[tq & 3]; }
    void selectQuantizeTable(std::uint16_t y, std::uint16_t cb, std::uint16_t cr);
    short writeQuantizeTable();

    // selector: class << 4 OR identifier (bit 4: 0 DC, 1 AC; bit 0: table 0 or 1).
    void addHuffmanTable(std::uint16_t selector, const std::uint8_t* spec) { m_huffman[huffmanSlot(selector)] = spec; }
    const std::uint8_t* huffmanTable(std::uint16_t selector) const { return m_huffman[huffmanSlot(selector)]; }
    void selectHuffmanTable(std::uint16_t y, std::uint16_t cb, std::uint16_t cr);
    short writeHuffmanTable();

    short setRestartInterval(std::uint16_t interval)
    {
        m_restartInterval = interval;
        return 0;
    }
    std::uint16_t restartInterval() const { return m_restartInterval; }
    short writeInterval();

    short writeFrame(std::uint16_t width, std::uint16_t height, short h, short v);
    short writeFrame(const Image_YCC* image);
    short writeScan();

    short initializeCompressor(JPEG_YCCInterleavedCompressor& compressor);
    short writeYCCImage(const Image_YCC* image);
    short writeYCCImageWithDCT(const Image_YCC* image, const short* coefficients);
    // Coded sizes of Y, Cb and Cr in bytes, set by writeYCCImageWithDCT.
    std::uint32_t codedSize(int component) const { return m_codedSize[component % 3]; }

    short close();

private:
    struct Component {
        std::uint8_t sampling;
        std::uint8_t tq;
        std::uint8_t huffman;  // DC table in the high nibble, AC table in the low
    };
    static int huffmanSlot(std::uint16_t selector) { return ((selector & 1) << 1) | ((selector >> 4) & 1); }

    IO_Stream* m_stream;
    Component m_components[3];
    const short* m_quantize[4];
    const std::uint8_t* m_huffman[4];  // DC 0, AC 0, DC 1, AC 1
    std::uint16_t m_restartInterval;
    std::uint32_t m_codedSize[3];
};
