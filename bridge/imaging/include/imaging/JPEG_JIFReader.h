#pragma once
// Reads the marker segments of a baseline JPEG interchange file held in a stream: checks the marker structure,
// reads the frame header, the Huffman and quantisation tables and the restart interval, and finds the first
// scan. Accepted: one SOF0 frame with 8-bit precision and 1 or 3 components, Huffman tables 0 and 1 of each
// class, 8-bit quantisation tables 0 to 3.
#include <cstdint>

#include "imaging/IO_Stream.h"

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
    IO_Stream& stream() { return *m_stream; }

private:
    // Reads a segment's length field; 1301 below 2. start is the position of the length field.
    short readLength(std::uint32_t& start, std::uint16_t& length);
    short moveTo(std::uint64_t position);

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
};
