#pragma once
// Reads the marker segments of a baseline JPEG interchange file held in a stream: checks the marker structure,
// reads the frame header, the Huffman and quantisation tables and the restart interval, and finds the first
// scan. Accepted: one SOF0 frame with 8-bit precision and 1 or 3 components, Huffman tables 0 and 1 of each
// class, 8-bit quantisation tables 0 to 3.
#include <cstdint>

#include "imaging/IO_Stream.h"
#include "imaging/Image_Buffers.h"

class JPEG_YCCInterleavedDecompressor;
class Image_ColorConverter;

class JPEG_JIFReader {
public:
    struct FrameComponent {
        std::uint8_t id;
        std::uint8_t h;
        std::uint8_t v;
        std::uint8_t quantizeTable;
    };
    struct ScanComponent {
        std::uint8_t frameIndex;
        std::uint8_t acTable;
        std::uint8_t dcTable;
        std::uint8_t assign;  // output plane: 0 Y, 1 Cb, 2 Cr
    };

    explicit JPEG_JIFReader(IO_Stream& stream);
    ~JPEG_JIFReader();
    JPEG_JIFReader(const JPEG_JIFReader&) = delete;
    JPEG_JIFReader& operator=(const JPEG_JIFReader&) = delete;

    short initialize();
    short checkFormat();
    short analyze();
    short read2Bytes(std::uint16_t& value);
    short readSegment(std::uint16_t marker);
    short checkComplete() const;

    short startOfFrame();
    short defineHuffmanTable();
    short defineQuantizTable();
    short defineRestartInterval();
    short unknownSegment();
    short startOfScan();

    void setComponentAssign(const std::uint8_t* assign);
    void release();

    // Decoding of the scan (after analyze). Every failure leaves no output image and releases the decompressor.
    short initialDecompressor();
    void releaseDecompressor();
    short readYCC(Image_YCC*& out);
    // The next band of at most maxLines rows (a multiple of 8 x V unless it is the last band).
    short readYCCLines(Image_YCC*& out, std::uint32_t maxLines);
    short readRGB(Image_RGB*& out);
    short readDIB(void* dib, std::uint32_t size);
    short readPixMap(void* pixMap);
    bool decompressing() const { return m_decompressor != nullptr; }
    // Rows of the frame decoded by readYCCLines so far.
    std::uint32_t linesDone() const { return m_linesDone; }

    // Decodes the frame in bands of 16 rows through converter, which is bound to its raster already; each
    // band gets the positioning and coefficients given. Stops when the converter has all its rows.
    short convertBands(Image_ColorConverter& converter, short positioning, const Image_Rational* coefficients);

    // DHT identifier: class in bit 4, number in bit 0. Null when not defined.
    const std::uint8_t* huffmanTable(std::uint16_t id) const;
    // Table number in the low 2 bits; 64 entries in zig-zag order. Null when not defined.
    const std::uint16_t* quantizeTable(std::uint16_t id) const;

    std::uint16_t frameWidth() const { return m_frameWidth; }
    std::uint16_t frameHeight() const { return m_frameHeight; }
    std::uint16_t frameComponentCount() const { return m_frameComponentCount; }
    const FrameComponent& frameComponent(int i) const { return m_frame[i]; }
    const ScanComponent& scanComponent(int i) const { return m_scan[i]; }
    std::uint16_t maxH() const { return m_maxH; }
    std::uint16_t maxV() const { return m_maxV; }
    std::uint32_t scanPosition() const { return m_scanPosition; }
    std::uint16_t restartInterval() const { return m_restartInterval; }
    std::uint16_t scanComponentCount() const { return m_scanComponentCount; }
    IO_Stream& stream() { return *m_stream; }

private:
    // Reads a segment's length field; 1301 below 2. start is the position of the length field.
    short readLength(std::uint32_t& start, std::uint16_t& length);
    short moveTo(std::uint64_t position);
    // Sampling factors of the decoded image: the largest ones for 3 components, 1 x 1 for one.
    int mcuV() const { return m_frameComponentCount == 3 ? m_maxV : 1; }
    Image_YCC* newImage() const;
    short decodeIntoRaster(Image_RGB& raster, Image_ColorConverter* converter);

    IO_Stream* m_stream;
    FrameComponent m_frame[3];
    ScanComponent m_scan[3];
    std::uint16_t m_frameComponentCount;
    std::uint16_t m_scanComponentCount;
    std::uint16_t* m_quantizeTables[4];
    std::uint8_t* m_huffmanTables[4];  // DC 0, AC 0, DC 1, AC 1
    std::uint16_t m_frameHeight;
    std::uint16_t m_frameWidth;
    std::uint16_t m_maxH;
    std::uint16_t m_maxV;
    std::uint32_t m_scanPosition;
    std::uint16_t m_restartInterval;
    JPEG_YCCInterleavedDecompressor* m_decompressor;
    std::uint32_t m_linesDone;
};
