/*
 * Walks the marker segments of a JPEG stream up to its first scan and keeps what decoding needs:
 * frame components, quantisation and Huffman tables, restart interval and the position of the scan
 * header. analyze() resets the object, lets checkFormat() follow the marker chain once without
 * storing anything, then reads the segments one by one and releases the tables on failure. The
 * scan header is only located during that walk; startOfScan() parses it later and needs the frame
 * and tables in place. Each table slot owns its array, and a later definition of the same slot
 * replaces it.
 */
#include "imaging/JPEG_JIFReader.h"

#include <algorithm>
#include <new>

#include "JpegTables.h"
#include "imaging/ImagingResult.h"

using namespace imaging;
using namespace imaging::jpeg;

namespace {

// Bit 4 of the id is the class (0 DC, 1 AC) and bit 0 the table number, so the index is 2 * number
// + class: 0x00 gives 0, 0x10 gives 1, 0x01 gives 2 and 0x11 gives 3. Other bits are ignored, so
// callers check the id first.
int huffmanIndex(std::uint16_t id) { return ((id & 1) << 1) | ((id >> 4) & 1); }

}  // namespace

JPEG_JIFReader::JPEG_JIFReader(IO_Stream& stream)
    : m_stream(&stream), m_frame{}, m_scan{}, m_frameComponentCount(0),
      m_scanComponentCount(0), m_quantizeTables{}, m_huffmanTables{}, m_frameHeight(0), m_frameWidth(0), m_maxH(1),
      m_maxV(1), m_scanPosition(0), m_restartInterval(0), m_decompressor(nullptr), m_linesDone(0)
{
    initialize();
}

JPEG_JIFReader::~JPEG_JIFReader() { release(); }

short JPEG_JIFReader::initialize()
{
    // Nothing of an earlier file survives: its components, tables, assignments and scan.
    release();
    m_restartInterval = 0;
    m_frameComponentCount = 0;
    m_scanComponentCount = 0;
    m_maxH = 1;
    m_maxV = 1;
    m_scanPosition = 0;
    for (int i = 0; i < 3; ++i) {
        m_frame[i] = {};
        m_scan[i] = {};
        // Identity by default: scan component i goes to plane i until setComponentAssign() changes
        // it.
        m_scan[i].assign = std::uint8_t(i);
    }
    return kOK;
}

short JPEG_JIFReader::read2Bytes(std::uint16_t& value)
{
    std::uint8_t b[2];
    if (short rc = m_stream->readByte(2, b))
        return rc;
    // JPEG stores numbers high byte first: 0x01 0x02 reads as 258.
    value = std::uint16_t((b[0] << 8) | b[1]);
    return kOK;
}

short JPEG_JIFReader::moveTo(std::uint64_t position)
{
    // Ends of segments are summed in 64 bits. A sum past 32 bits is clamped, since cutting it off
    // would lead back to an earlier byte.
    return m_stream->movePosition(position > UINT32_MAX ? UINT32_MAX : std::uint32_t(position));
}

short JPEG_JIFReader::readLength(std::uint32_t& start, std::uint16_t& length)
{
    // The length counts its own two bytes, so start is taken before reading it and start + length
    // is the first byte after the segment: a length of 67 at position 20 ends at 87.
    start = m_stream->position();
    if (short rc = read2Bytes(length))
        return rc;
    return length < 2 ? kBadJpegSegment : kOK;
}

short JPEG_JIFReader::checkFormat()
{
    const std::uint64_t size = m_stream->size();
    std::uint8_t b[4];
    if (size < 2 || m_stream->movePosition(0) || m_stream->readByte(2, b) || b[0] != 0xFF || b[1] != markerCode(kSOI))
        return kNotBaselineJpeg;
    std::uint64_t position = 2;
    bool baseline = false;
    for (;;) {
        // A walk that runs out of bytes before the first scan is no baseline file: the marker chain must
        // reach SOS.
        if (position + 4 > size || moveTo(position) || m_stream->readByte(4, b) || b[0] != 0xFF)
            return kNotBaselineJpeg;
        const std::uint8_t code = b[1];
        if (code == 0xFF) {
            // A fill byte: step one byte only, so that the second 0xFF is tried as the start of a
            // marker.
            position += 1;
            continue;
        }
        if (code == markerCode(kSOF0))
            baseline = true;
        if (code == markerCode(kSOS))
            break;
        const std::uint16_t length = std::uint16_t((b[2] << 8) | b[3]);
        if (length < 2 || position + 2 + length > size)
            return kNotBaselineJpeg;
        // The length leaves out the two marker bytes: a segment at position 2 with length 17 is
        // followed by a marker at 21.
        position += 2 + length;
    }
    if (!baseline)
        return kNotBaselineJpeg;
    // Leaves the stream just after SOI, where analyze() reads its first marker.
    return m_stream->movePosition(2);
}

short JPEG_JIFReader::analyze()
{
    initialize();
    short rc = checkFormat();
    while (!rc) {
        std::uint16_t marker = 0;
        if ((rc = read2Bytes(marker)))
            break;
        if (marker == 0xFFFF) {
            // A fill byte: the next marker starts at the second 0xFF.
            rc = m_stream->movePosition(m_stream->position() - 1);
            continue;
        }
        // SOS is the one way out of the loop without an error, so checkComplete() runs only when
        // the walk has reached the scan.
        if ((rc = readSegment(marker)) || marker == kSOS)
            break;
    }
    if (!rc)
        rc = checkComplete();
    if (rc)
        release();
    return rc;
}

short JPEG_JIFReader::readSegment(std::uint16_t marker)
{
    // SOI and EOI have no length field to read, and a value below 0xFF00 means the walk is not at
    // a marker.
    if (marker < 0xFF00 || marker == kSOI || marker == kEOI)
        return kBadJpegSegment;
    switch (marker) {
    // The position just after the marker, at the length field of the scan header; startOfScan()
    // has to be entered there.
    case kSOS: m_scanPosition = m_stream->position(); return kOK;
    case kDQT: return defineQuantizTable();
    case kDNL: return unknownSegment();
    case kDRI: return defineRestartInterval();
    case kDHT: return defineHuffmanTable();
    case kSOF0: return startOfFrame();
    default: return unknownSegment();
    }
}

// Runs after the whole walk because a DQT may follow the frame header. Huffman tables are checked
// in startOfScan(), where the scan names them.
short JPEG_JIFReader::checkComplete() const
{
    for (int i = 0; i < m_frameComponentCount; ++i)
        if (!m_quantizeTables[m_frame[i].quantizeTable & 3])
            return kBadJpegSegment;
    return kOK;
}

short JPEG_JIFReader::startOfFrame()
{
    std::uint32_t start;
    std::uint16_t length, height, width;
    std::uint8_t precision, count;
    if (short rc = readLength(start, length))
        return rc;
    if (short rc = m_stream->readByte(1, &precision))
        return rc;
    if (short rc = read2Bytes(height))
        return rc;
    if (short rc = read2Bytes(width))
        return rc;
    if (short rc = m_stream->readByte(1, &count))
        return rc;
    if (precision != 8 || width == 0 || height == 0)
        return kBadJpegSegment;
    if (count != 1 && count != 3)
        return kUnsupported;
    // The fixed part takes 8 bytes (length 2, precision 1, height 2, width 2, count 1) and each
    // component 3, so three components need 17.
    if (length < 8 + 3 * count)
        return kBadJpegSegment;
    // Components are collected in locals, so a bad one leaves the members as they were.
    FrameComponent components[3];
    std::uint16_t maxH = 1, maxV = 1;
    for (int i = 0; i < count; ++i) {
        std::uint8_t c[3];
        if (short rc = m_stream->readByte(3, c))
            return rc;
        // The sampling byte holds h in the high and v in the low four bits: 0x21 is h 2, v 1.
        components[i] = {c[0], std::uint8_t(c[1] >> 4), std::uint8_t(c[1] & 0x0F), c[2]};
        if (components[i].h < 1 || components[i].h > 4 || components[i].v < 1 || components[i].v > 4 || c[2] > 3)
            return kBadJpegSegment;
        maxH = std::max<std::uint16_t>(maxH, components[i].h);
        maxV = std::max<std::uint16_t>(maxV, components[i].v);
    }
    std::copy(components, components + count, m_frame);
    m_frameComponentCount = count;
    m_frameHeight = height;
    m_frameWidth = width;
    m_maxH = maxH;
    m_maxV = maxV;
    return moveTo(std::uint64_t(start) + length);
}

short JPEG_JIFReader::defineHuffmanTable()
{
    std::uint32_t start;
    std::uint16_t length;
    if (short rc = readLength(start, length))
        return rc;
    // One segment may define several tables, so the loop runs up to the declared end.
    const std::uint64_t end = std::uint64_t(start) + length;
    while (m_stream->position() < end) {
        std::uint8_t id;
        std::uint8_t counts[16];
        if (short rc = m_stream->readByte(1, &id))
            return rc;
        if (id > 0x1F || (id & 0x0F) > 1)
            return kBadJpegSegment;
        if (short rc = m_stream->readByte(16, counts))
            return rc;
        std::uint32_t total = 0;
        for (std::uint8_t n : counts)
            total += n;
        // The symbols must lie inside the segment before they are read.
        if (std::uint64_t(m_stream->position()) + total > end)
            return kBadJpegSegment;
        // Layout of a stored table: the 16 counts by code length, then the symbols in the order of
        // the file.
        auto* table = new (std::nothrow) std::uint8_t[16 + total];
        if (!table)
            return kNoRoom;
        std::copy(counts, counts + 16, table);
        if (short rc = m_stream->readByte(total, table + 16)) {
            delete[] table;
            return rc;
        }
        const int index = huffmanIndex(id);
        // The old table goes only after the new one is complete, so a failed read never leaves a
        // dangling slot.
        delete[] m_huffmanTables[index];
        m_huffmanTables[index] = table;
    }
    return m_stream->position() == end ? kOK : kBadJpegSegment;
}

short JPEG_JIFReader::defineQuantizTable()
{
    std::uint32_t start;
    std::uint16_t length;
    if (short rc = readLength(start, length))
        return rc;
    const std::uint64_t end = std::uint64_t(start) + length;
    while (m_stream->position() < end) {
        std::uint8_t id;
        std::uint8_t values[64];
        if (short rc = m_stream->readByte(1, &id))
            return rc;
        // The high four bits give the entry size; only 0, for 8-bit entries, is accepted, with
        // table numbers 0 to 3.
        if (id > 0x0F || id > 3)
            return kBadJpegSegment;
        if (std::uint64_t(m_stream->position()) + 64 > end)
            return kBadJpegSegment;
        if (short rc = m_stream->readByte(64, values))
            return rc;
        auto* table = new (std::nothrow) std::uint16_t[64];
        if (!table)
            return kNoRoom;
        std::copy(values, values + 64, table);
        delete[] m_quantizeTables[id];
        m_quantizeTables[id] = table;
    }
    return m_stream->position() == end ? kOK : kBadJpegSegment;
}

short JPEG_JIFReader::defineRestartInterval()
{
    std::uint32_t start;
    std::uint16_t length, interval;
    if (short rc = readLength(start, length))
        return rc;
    if (short rc = read2Bytes(interval))
        return rc;
    // Two bytes of length and two of interval. An interval of 0 means no restart markers.
    if (length != 4)
        return kBadJpegSegment;
    m_restartInterval = interval;
    return kOK;
}

short JPEG_JIFReader::unknownSegment()
{
    std::uint32_t start;
    std::uint16_t length;
    if (short rc = readLength(start, length))
        return rc;
    return moveTo(std::uint64_t(start) + length);
}

short JPEG_JIFReader::startOfScan()
{
    std::uint32_t start;
    std::uint16_t length;
    std::uint8_t count;
    if (short rc = readLength(start, length))
        return rc;
    if (short rc = m_stream->readByte(1, &count))
        return rc;
    // The scan must carry all components of the frame, interleaved.
    if (count != m_frameComponentCount)
        return kUnsupported;
    for (int i = 0; i < count; ++i) {
        std::uint8_t c[2];
        if (short rc = m_stream->readByte(2, c))
            return rc;
        int found = -1;
        // Searching from the end makes the last component win where ids repeat.
        for (int j = m_frameComponentCount - 1; j >= 0; --j)
            if (m_frame[j].id == c[0]) {
                found = j;
                break;
            }
        const std::uint8_t dc = c[1] >> 4, ac = c[1] & 0x0F;
        if (found < 0 || dc > 1 || ac > 1 || !huffmanTable(dc) || !huffmanTable(std::uint16_t(0x10 | ac)))
            return kBadJpegSegment;
        m_scan[i].frameIndex = std::uint8_t(found);
        m_scan[i].dcTable = dc;
        m_scan[i].acTable = ac;
    }
    m_scanComponentCount = count;
    // Skips the rest of the header and lands on the first byte of entropy-coded data.
    return moveTo(std::uint64_t(start) + length);
}

// Reads three entries. initialize() puts the identity back, so a call before analyze() has no
// effect.
void JPEG_JIFReader::setComponentAssign(const std::uint8_t* assign)
{
    // Set before the scan header is parsed (at the decoder's start), so all three entries take it.
    for (int i = 0; i < 3; ++i)
        m_scan[i].assign = assign[i];
}

// The decompressor goes first, as its decoders were given pointers to these tables. The zeroed
// frame size makes the read methods return kWrongState.
void JPEG_JIFReader::release()
{
    releaseDecompressor();
    for (auto*& table : m_quantizeTables) {
        delete[] table;
        table = nullptr;
    }
    for (auto*& table : m_huffmanTables) {
        delete[] table;
        table = nullptr;
    }
    m_frameWidth = 0;
    m_frameHeight = 0;
}

// Takes the id as DHT writes it, such as 0x10 for AC table 0; null means the table is not defined.
const std::uint8_t* JPEG_JIFReader::huffmanTable(std::uint16_t id) const { return m_huffmanTables[huffmanIndex(id)]; }

const std::uint16_t* JPEG_JIFReader::quantizeTable(std::uint16_t id) const { return m_quantizeTables[id & 3]; }
