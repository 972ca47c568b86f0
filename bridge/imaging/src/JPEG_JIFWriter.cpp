// The compressors, which run the MCU loop of one interleaved Y, Cb, Cr scan and emit its restart markers, and
// JPEG_JIFWriter, which writes the marker segments around the scan and offers the whole-image entry points.
#include "imaging/JPEG_Encoder.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "CpuFeatures.h"
#include "JpegEntropyWriter.h"
#include "JpegTables.h"
#include "JpegTransforms.h"
#include "imaging/ImagingResult.h"

using namespace imaging;
using namespace imaging::jpeg;

namespace {

// A plane of samples, width x height, rows stride bytes apart.
struct Plane {
    const std::uint8_t* samples;
    int stride, width, height;
};

// Where the 8 x 8 block of a plane at (x, y) is read: in the plane itself, or for a block that passes the
// plane's right or bottom edge (a partial MCU) in scratch, with the last column and row repeated.
struct Block {
    const std::uint8_t* samples;
    int stride;
};

// A block inside the plane is returned in place, without a copy. Otherwise the 64 bytes of scratch
// are filled and must live as long as the result. In a plane 20 wide, the block at x = 16 gets
// samples 16 to 19 and then 19 four more times; a block wholly outside gets only 19.
Block blockAt(const Plane& p, int x, int y, std::uint8_t* scratch)
{
    if (x + 8 <= p.width && y + 8 <= p.height)
        return {p.samples + std::size_t(y) * std::size_t(p.stride) + std::size_t(x), p.stride};
    for (int r = 0; r < 8; ++r) {
        // The row is clamped like the column, so a block below the plane repeats its last row.
        const std::uint8_t* s = p.samples + std::size_t(std::min(y + r, p.height - 1)) * std::size_t(p.stride);
        for (int c = 0; c < 8; ++c)
            scratch[8 * r + c] = s[std::min(x + c, p.width - 1)];
    }
    return {scratch, 8};
}

// With factors 2 x 2 both sides must be multiples of 16, with 1 x 1 multiples of 8.
bool wholeMCUs(const Image_YCC& image)
{
    return image.width() % (8 * image.h()) == 0 && image.height() % (8 * image.v()) == 0;
}

constexpr int kMaxBlocks = 6;  // an MCU of 2 x 2 luma blocks, Cb and Cr

// Calls visit(blocks, count, lumaBlocks) for every MCU of the image in raster order, the partial MCUs at the
// right and bottom edges included; the blocks are in coding order (H x V luma blocks, Cb, Cr).
template <class Visit>
short forEachMCU(const Image_YCC& image, Visit visit)
{
    // An MCU has h * v + 2 blocks, which must not exceed kMaxBlocks, so h * v may be 4 at most.
    const int h = image.h(), v = image.v(), luma = h * v;
    const int cols = (image.width() + 8 * h - 1) / (8 * h), rows = (image.height() + 8 * v - 1) / (8 * v);
    const Plane y{image.y(), image.width(), image.width(), image.height()};
    const Plane cb{image.cb(), image.chromaWidth(), image.chromaWidth(), image.chromaHeight()};
    const Plane cr{image.cr(), image.chromaWidth(), image.chromaWidth(), image.chromaHeight()};
    // One buffer per block, because the visitor sees all blocks of an MCU together. They are
    // reused for the next MCU, so a visitor must not keep the pointers.
    std::uint8_t scratch[kMaxBlocks][64];
    Block blocks[kMaxBlocks];
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // With factors 2 x 2, the second MCU of the top row (c = 1) has luma blocks at x = 16
            // and 24, while its chroma blocks are at x = 8.
            for (int i = 0; i < v; ++i)
                for (int j = 0; j < h; ++j)
                    blocks[i * h + j] = blockAt(y, 8 * (c * h + j), 8 * (r * v + i), scratch[i * h + j]);
            blocks[luma] = blockAt(cb, 8 * c, 8 * r, scratch[luma]);
            blocks[luma + 1] = blockAt(cr, 8 * c, 8 * r, scratch[luma + 1]);
            // The first error from the visitor ends the walk and becomes its result.
            if (short rc = visit(blocks, luma + 2, luma))
                return rc;
        }
    return kOK;
}

// The 8 x 8 samples of a block, 8 bytes a row.
const std::uint8_t* contiguous(const Block& b, std::uint8_t* copy)
{
    // Rows already lie together in a scratch block or a plane 8 wide, and no copy is made.
    // Otherwise the result points into copy and lives only as long as it does.
    if (b.stride == 8)
        return b.samples;
    for (int r = 0; r < 8; ++r)
        std::memcpy(copy + 8 * r, b.samples + std::ptrdiff_t(r) * b.stride, 8);
    return copy;
}

// The forward DCT of every block of an MCU, two at a time, for processors with AVX2.
void transformMCU(const Block* blocks, int count, short (*out)[64])
{
    alignas(32) short unused[64];
    // For an odd count the last block is passed twice and its second result goes to unused, so
    // nothing is written past out[count - 1]. Three blocks take two rounds: 0 with 1, then 2 with
    // itself.
    for (int i = 0; i < count; i += 2) {
        const Block& b = i + 1 < count ? blocks[i + 1] : blocks[i];
        forwardDCTPairAVX2(blocks[i].samples, blocks[i].stride, b.samples, b.stride, out[i],
                           i + 1 < count ? out[i + 1] : unused);
    }
}

}  // namespace

// Returns a new array that the caller must free with delete[], or null for an unsuitable image or
// a lack of memory. The blocks lie in coding order, 64 values each, which is the layout the
// coefficient overload of compress() reads.
short* JPEG_Encoder::forwardDCT(const Image_YCC* image)
{
    // The coefficient layout holds whole MCUs only.
    if (!image || !image->hasPlanes() || !wholeMCUs(*image))
        return nullptr;
    const int h = image->h(), v = image->v();
    const std::size_t mcus = std::size_t(image->width() / (8 * h)) * std::size_t(image->height() / (8 * v));
    // A 32 x 16 image with factors 2 x 2 has 2 MCUs of 6 blocks, so 768 values.
    auto* out = new (std::nothrow) short[std::max<std::size_t>(1, mcus * std::size_t(h * v + 2) * 64)];
    if (!out)
        return nullptr;
    short(*next)[64] = reinterpret_cast<short(*)[64]>(out);
    const bool vector = haveAVX2();
    forEachMCU(*image, [&](const Block* blocks, int count, int) {
        if (vector) {
            transformMCU(blocks, count, next);
        } else {
            for (int i = 0; i < count; ++i) {
                std::uint8_t copy[64];
                JPEGforwardDCT(contiguous(blocks[i], copy), next[i]);
            }
        }
        // Moves on by a whole MCU, so the next one follows without a gap.
        next += count;
        return kOK;
    });
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Compressors

JPEG_InterleavedCompressor::JPEG_InterleavedCompressor(IO_Stream& stream)
    : m_count(0), m_encoders(nullptr), m_stream(&stream)
{
}

JPEG_InterleavedCompressor::~JPEG_InterleavedCompressor() { delete[] m_encoders; }

short JPEG_InterleavedCompressor::initialize(std::uint16_t n)
{
    if (n == 0)
        return kBadArgument;
    // Allocated before the old encoders are deleted, so a failure keeps them usable. On success
    // all encoders are new and need their tables set again.
    auto* encoders = new (std::nothrow) JPEG_Encoder[n];
    if (!encoders)
        return kNoRoom;
    delete[] m_encoders;
    m_encoders = encoders;
    m_count = n;
    return kOK;
}

JPEG_YCCInterleavedCompressor::JPEG_YCCInterleavedCompressor(IO_Stream& stream)
    : JPEG_InterleavedCompressor(stream), m_bits(stream), m_linesDone(0), m_totalLines(0), m_restartInterval(0),
      m_nextRestart(0), m_mcusSinceRestart(0)
{
}

// Starts a new count of lines; compress() adds the height of each strip it has coded.
void JPEG_YCCInterleavedCompressor::setTotal(std::uint32_t lines)
{
    m_totalLines = lines;
    m_linesDone = 0;
}

// Restart markers follow every interval of MCUs counted over the whole scan, so that the stream stays a valid
// one also when the interval does not divide an MCU row.
short JPEG_YCCInterleavedCompressor::restartAfterMCU()
{
    // The count rises inside the condition: with an interval of 4, three calls return here and the
    // fourth writes a marker. The marker comes straight after the MCU that completes the interval,
    // so the last MCU of a scan can be followed by one too, which JPEG_JIFWriter::close() takes
    // away.
    if (!m_restartInterval || ++m_mcusSinceRestart < m_restartInterval)
        return kOK;
    m_mcusSinceRestart = 0;
    // A marker must start on a byte boundary, so a partly filled byte is completed first.
    if (m_bits.pending())
        if (short rc = m_bits.skipToBoundary())
            return rc;
    if (short rc = m_bits.writeBits(8, 0xFF))
        return rc;
    m_bits.dropLastByte();  // a marker's 0xFF carries no stuffed zero
    if (short rc = m_bits.writeBits(8, std::uint16_t(markerCode(kRST0) + m_nextRestart)))
        return rc;
    // A decoder resets its DC predictors at the marker, so the encoders must do the same or all
    // later DC values would be off.
    for (int i = 0; i < m_count; ++i)
        m_encoders[i].resetPredictor();
    // The markers run from RST0 to RST7 and then begin again.
    m_nextRestart = (m_nextRestart + 1) & 7;
    return kOK;
}

// Codes one image or strip into the scan. Predictors, pending bits and restart counts stay as they
// are afterwards, so the next strip continues the same scan; the last bits reach the stream only
// with flush(). Three encoders with their tables must be set up before.
short JPEG_YCCInterleavedCompressor::compress(const Image_YCC* image)
{
    if (!image || !image->hasPlanes() || m_count < 3)
        return kBadArgument;
    short rc;
    if (haveAVX2()) {
        // The block coder's writer holds the bits over the whole strip; the restart markers go through the
        // stream itself.
        EntropyWriter out(m_bits);
        // Pairs may join blocks of different components, so the paired path needs the vector coder
        // in all three encoders.
        const bool paired = m_encoders[0].vectorCoder() && m_encoders[1].vectorCoder() && m_encoders[2].vectorCoder();
        rc = forEachMCU(*image, [&](const Block* blocks, int count, int luma) -> short {
            // Luma blocks share encoder 0, and the two after them take 1 for Cb and 2 for Cr: with
            // 4 luma blocks, block 4 maps to 1 and block 5 to 2.
            auto encoder = [&](int i) -> JPEG_Encoder& { return m_encoders[i < luma ? 0 : i - luma + 1]; };
            if (paired) {
                for (int i = 0; i < count; i += 2) {
                    const bool two = i + 1 < count;
                    const Block& b = two ? blocks[i + 1] : blocks[i];
                    // The luma or chroma choice is made for each block of a pair, since with one
                    // luma block the first pair is Y with Cb. A null second encoder marks the
                    // single block left over by an odd count.
                    if (short rc = JPEG_Encoder::encodePair(encoder(i), blocks[i].samples, blocks[i].stride, i >= luma,
                                                            two ? &encoder(i + 1) : nullptr, b.samples, b.stride,
                                                            i + 1 >= luma, out))
                        return rc;
                }
            } else {
                alignas(32) short coefficients[kMaxBlocks][64];
                transformMCU(blocks, count, coefficients);
                for (int i = 0; i < count; ++i)
                    if (short rc = encoder(i).encodeTransformed(coefficients[i], i >= luma, out))
                        return rc;
            }
            if (!m_restartInterval)
                return kOK;
            // The writer must give its bits back first, because restartAfterMCU() pads and writes
            // through m_bits; otherwise the marker would land ahead of bits still held.
            if (short rc = out.release())
                return rc;
            const short restarted = restartAfterMCU();
            // Taken back even if the marker failed, so that the release after the walk has an
            // acquire to match.
            out.acquire();
            return restarted;
        });
        // Runs after an error as well, to hand the bits back; the earlier error is the one
        // reported.
        const short released = out.release();
        rc = rc ? rc : released;
    } else {
        rc = forEachMCU(*image, [&](const Block* blocks, int count, int luma) -> short {
            for (int i = 0; i < count; ++i) {
                std::uint8_t copy[64];
                const std::uint8_t* samples = contiguous(blocks[i], copy);
                // The same mapping of blocks to encoders as in the vector path.
                JPEG_Encoder& e = m_encoders[i < luma ? 0 : i - luma + 1];
                if (short rc = i < luma ? e.encodeTo(samples, m_bits) : e.encode62To(samples, m_bits))
                    return rc;
            }
            return restartAfterMCU();
        });
    }
    if (!rc)
        m_linesDone += std::uint32_t(image->height());
    return rc;
}

// Codes coefficients laid out as JPEG_Encoder::forwardDCT() returns them. The image supplies only
// the size and factors, from which the walk gets the number and order of the blocks; its samples
// are not coded. The predictors start from their reset state, so a call stands for a whole scan
// and not for a strip.
short JPEG_YCCInterleavedCompressor::compress(const Image_YCC* image, const short* coefficients)
{
    if (!image || !image->hasPlanes() || !coefficients || m_count < 3 || !wholeMCUs(*image))
        return kBadArgument;
    for (int i = 0; i < 3; ++i)
        m_encoders[i].resetPredictor();
    const short* next = coefficients;
    return forEachMCU(*image, [&](const Block*, int count, int luma) -> short {
        // next moves on for each coded block and is kept across MCUs, so it steps through the
        // whole array once.
        for (int i = 0; i < count; ++i, next += 64) {
            JPEG_Encoder& e = m_encoders[i < luma ? 0 : i - luma + 1];
            if (short rc = i < luma ? e.encodeTo(next, m_bits) : e.encode62To(next, m_bits))
                return rc;
        }
        return kOK;
    });
}

// ---------------------------------------------------------------------------------------------------------------
// JPEG_JIFWriter

const short (&JPEG_JIFWriter::defaultQuantizeTableForLuma)[64] = jpeg::kLumaQuantize;
const short (&JPEG_JIFWriter::defaultQuantizeTableForChroma)[64] = jpeg::kChromaQuantize;
// A Huffman table is 16 counts by code length followed by its symbols: 28 bytes hold 12 symbols
// and 178 bytes hold 162.
const std::uint8_t (&JPEG_JIFWriter::defaultHuffmanTableForLumaDC)[28] = jpeg::kLumaDCHuffman;
const std::uint8_t (&JPEG_JIFWriter::defaultHuffmanTableForLumaAC)[178] = jpeg::kLumaACHuffman;
const std::uint8_t (&JPEG_JIFWriter::defaultHuffmanTableForChromaDC)[28] = jpeg::kChromaDCHuffman;
const std::uint8_t (&JPEG_JIFWriter::defaultHuffmanTableForChromaAC)[178] = jpeg::kChromaACHuffman;

JPEG_JIFWriter::JPEG_JIFWriter(IO_Stream& stream) : m_stream(&stream), m_codedSize{0, 0, 0} { cleanup(); }

// Forgets the tables without freeing them and sets each component back to its defaults.
// m_codedSize is left alone, so the sizes can still be read after close().
void JPEG_JIFWriter::cleanup()
{
    for (Component& c : m_components)
        c = {0x11, 0, 0x00};
    std::fill(std::begin(m_quantize), std::end(m_quantize), nullptr);
    std::fill(std::begin(m_huffman), std::end(m_huffman), nullptr);
    m_restartInterval = 0;
}

short JPEG_JIFWriter::write1Byte(std::uint8_t value) { return m_stream->writeByte(1, &value); }

short JPEG_JIFWriter::write2Bytes(std::uint16_t value)
{
    // High byte first, as JPEG requires: 258 is written as 0x01 0x02.
    const std::uint8_t b[2] = {std::uint8_t(value >> 8), std::uint8_t(value)};
    return m_stream->writeByte(2, b);
}

short JPEG_JIFWriter::writeMarker(std::uint16_t code)
{
    // Only the low byte of code is used, because the 0xFF is written here.
    const std::uint8_t b[2] = {0xFF, std::uint8_t(code)};
    return m_stream->writeByte(2, b);
}

// length must count its own two bytes and the payload, but not the marker.
short JPEG_JIFWriter::writeMarker(std::uint16_t code, std::uint16_t length)
{
    const std::uint8_t b[4] = {0xFF, std::uint8_t(code), std::uint8_t(length >> 8), std::uint8_t(length)};
    return m_stream->writeByte(4, b);
}

short JPEG_JIFWriter::open() { return writeMarker(kSOI); }

void JPEG_JIFWriter::selectQuantizeTable(std::uint16_t y, std::uint16_t cb, std::uint16_t cr)
{
    // The mask keeps the number within the four table slots, so it can be used as an index
    // unchecked.
    m_components[0].tq = std::uint8_t(y & 3);
    m_components[1].tq = std::uint8_t(cb & 3);
    m_components[2].tq = std::uint8_t(cr & 3);
}

void JPEG_JIFWriter::selectHuffmanTable(std::uint16_t y, std::uint16_t cb, std::uint16_t cr)
{
    // Bit 4 selects the DC table and bit 0 the AC table, the form in which writeScan() puts the
    // byte into the header: 0x11 stands for DC 1 and AC 1.
    m_components[0].huffman = std::uint8_t(y & 0x11);
    m_components[1].huffman = std::uint8_t(cb & 0x11);
    m_components[2].huffman = std::uint8_t(cr & 0x11);
}

short JPEG_JIFWriter::writeQuantizeTable()
{
    int n = 0;
    for (const short* t : m_quantize)
        n += t != nullptr;
    if (!n)
        return kWrongState;
    // All tables share one segment, each with a number byte and 64 entries: two tables give a
    // length of 2 + 130 = 132.
    if (short rc = writeMarker(kDQT, std::uint16_t(2 + 65 * n)))
        return rc;
    for (int slot = 0; slot < 4; ++slot) {
        if (!m_quantize[slot])
            continue;
        std::uint8_t payload[65];
        // The high four bits stay 0, which declares 8-bit entries, so a table must not hold values
        // above 255. The entries go out in the order in which the table holds them.
        payload[0] = std::uint8_t(slot);
        for (int k = 0; k < 64; ++k)
            payload[1 + k] = std::uint8_t(m_quantize[slot][k]);
        if (short rc = m_stream->writeByte(65, payload))
            return rc;
    }
    return kOK;
}

namespace {

// The first 16 bytes give the number of codes of each length, and their sum is the number of
// symbols that follow.
int symbolCount(const std::uint8_t* spec)
{
    int n = 0;
    for (int l = 0; l < 16; ++l)
        n += spec[l];
    return n;
}

}  // namespace

short JPEG_JIFWriter::writeHuffmanTable()
{
    int total = 0;
    for (const std::uint8_t* t : m_huffman)
        if (t)
            total += 17 + symbolCount(t);
    if (!total)
        return kWrongState;
    // Each table adds 17 bytes, its id and 16 counts, plus its symbols. The four default tables
    // come to 29 + 179 + 29 + 179 = 416, so the length is 418.
    if (short rc = writeMarker(kDHT, std::uint16_t(total + 2)))
        return rc;
    // Slots: DC 0, AC 0, DC 1, AC 1.
    static const std::uint8_t ids[4] = {0x00, 0x10, 0x01, 0x11};
    for (int slot = 0; slot < 4; ++slot) {
        const std::uint8_t* t = m_huffman[slot];
        if (!t)
            continue;
        if (short rc = write1Byte(ids[slot]))
            return rc;
        // Counts and symbols lie together in memory just as the segment wants them, so one write
        // covers both.
        if (short rc = m_stream->writeByte(std::uint32_t(16 + symbolCount(t)), t))
            return rc;
    }
    return kOK;
}

short JPEG_JIFWriter::writeInterval()
{
    // Without a DRI segment a decoder expects no restart markers, so an interval of 0 writes
    // nothing.
    if (!m_restartInterval)
        return kOK;
    if (short rc = writeMarker(kDRI, 4))
        return rc;
    return write2Bytes(m_restartInterval);
}

short JPEG_JIFWriter::writeFrame(std::uint16_t width, std::uint16_t height, short h, short v)
{
    if (!width || !height || h < 1 || h > 2 || v < 1 || v > 2)
        return kBadArgument;
    // h = 2 and v = 1 give 0x21. Only the luma entry is set here; the chroma components keep the
    // sampling from cleanup().
    m_components[0].sampling = std::uint8_t((h << 4) | v);
    // The segment length is 8 + 3 * 3 = 17, and with the two marker bytes the payload is 19.
    std::uint8_t payload[19] = {0xFF,
                                markerCode(kSOF0),
                                0,
                                17,
                                8,
                                std::uint8_t(height >> 8),
                                std::uint8_t(height),
                                std::uint8_t(width >> 8),
                                std::uint8_t(width),
                                3};
    for (int c = 0; c < 3; ++c) {
        // The ids are 1, 2 and 3; writeScan() has to use the same ones, as a decoder matches scan
        // components to frame components by id.
        payload[10 + 3 * c] = std::uint8_t(c + 1);
        payload[11 + 3 * c] = m_components[c].sampling;
        payload[12 + 3 * c] = m_components[c].tq;
    }
    return m_stream->writeByte(sizeof payload, payload);
}

short JPEG_JIFWriter::writeFrame(const Image_YCC* image)
{
    if (!image)
        return kBadArgument;
    // Writes the size of the image as it is stored. Where planes are padded beyond the picture,
    // the overload with an explicit size must be used.
    return writeFrame(std::uint16_t(image->width()), std::uint16_t(image->height()), image->h(), image->v());
}

short JPEG_JIFWriter::writeScan()
{
    // The length 12 is made up of the length itself (2), the count (1), three components of 2
    // bytes and three closing bytes.
    std::uint8_t payload[14] = {0xFF, markerCode(kSOS), 0, 12, 3};
    for (int c = 0; c < 3; ++c) {
        payload[5 + 2 * c] = std::uint8_t(c + 1);
        payload[6 + 2 * c] = m_components[c].huffman;
    }
    // A baseline scan covers all coefficients, 0 to 63, without successive approximation.
    payload[11] = 0;
    payload[12] = 63;
    payload[13] = 0;
    return m_stream->writeByte(sizeof payload, payload);
}

// Gives each encoder the tables its component has selected. The selections are the same ones that
// writeFrame() and writeScan() put into the headers, so they must not change between those calls
// and the coding of the image. A selected table that is not set gives kWrongState before any scan
// data is written.
short JPEG_JIFWriter::initializeCompressor(JPEG_YCCInterleavedCompressor& compressor)
{
    if (short rc = compressor.initialize(3))
        return rc;
    for (int c = 0; c < 3; ++c) {
        const short* q = m_quantize[m_components[c].tq];
        const std::uint8_t* dc = huffmanTable(std::uint16_t((m_components[c].huffman >> 4) & 1));
        const std::uint8_t* ac = huffmanTable(std::uint16_t(0x10 | (m_components[c].huffman & 1)));
        if (!q || !dc || !ac)
            return kWrongState;
        // A quantisation entry of 0 or below would divide by zero.
        for (int k = 0; k < 64; ++k)
            if (q[k] <= 0)
                return kBadArgument;
        JPEG_Encoder* e = compressor.encoder(std::uint16_t(c));
        e->setQuantizeTable(q);
        if (short rc = e->setHuffmanTables(dc, ac))
            return rc;
        e->resetPredictor();
    }
    return kOK;
}

// Writes only the entropy-coded data; the marker segments up to the scan header must already be in
// the stream. The sides need to be multiples of 8, not of a whole MCU: at h = 2 a width of 24 is
// one and a half MCUs, and the missing luma blocks repeat the last column.
short JPEG_JIFWriter::writeYCCImage(const Image_YCC* image)
{
    if (!image || !image->hasPlanes() || image->width() % 8 || image->height() % 8)
        return kBadArgument;
    JPEG_YCCInterleavedCompressor compressor(*m_stream);
    compressor.setTotal(std::uint32_t(image->height()));
    compressor.setRestartInterval(m_restartInterval);
    if (short rc = initializeCompressor(compressor))
        return rc;
    if (short rc = compressor.compress(image))
        return rc;
    // Pushes out the bits still pending; without it the end of the scan would be missing.
    return compressor.flush();
}

short JPEG_JIFWriter::writeYCCImageWithDCT(const Image_YCC* image, const short* coefficients)
{
    // Coefficient arrays hold whole MCUs: a partial one at an edge has no coefficients to code.
    if (!image || !coefficients || !image->hasPlanes() || !wholeMCUs(*image))
        return kBadArgument;
    JPEG_YCCInterleavedCompressor compressor(*m_stream);
    compressor.setTotal(std::uint32_t(image->height()));
    if (short rc = initializeCompressor(compressor))
        return rc;
    if (short rc = compressor.compress(image, coefficients))
        return rc;
    if (short rc = compressor.flush())
        return rc;
    // Bits are rounded up to whole bytes for each component: 13 bits count as 2.
    for (int c = 0; c < 3; ++c)
        m_codedSize[c] = (compressor.encoder(std::uint16_t(c))->bitCount() + 7) >> 3;
    return kOK;
}

// Ends the image and forgets tables, selections and interval, so all of them must be set again for
// another image.
short JPEG_JIFWriter::close()
{
    cleanup();
    // A restart marker that ended the data is replaced by EOI. Only a restart marker: SOI or a segment's last
    // bytes before the cursor stay.
    const std::uint32_t position = m_stream->position();
    // With fewer than two bytes before the cursor there is nothing to look back at.
    if (position >= 2) {
        std::uint8_t last[2] = {0, 0};
        const bool read = m_stream->movePosition(position - 2) == kOK && m_stream->readByte(2, last) == kOK;
        // The cursor is put back in either case. With 8 MCUs and an interval of 4 the data ends in
        // RST1; if that marker lies at 498 and the cursor is at 500, the cursor goes to 498 and
        // EOI overwrites it. If the bytes cannot be read, EOI is written at 500.
        m_stream->movePosition(read && last[0] == 0xFF && last[1] >= markerCode(kRST0) && last[1] <= markerCode(kRST7)
                                   ? position - 2
                                   : position);
    }
    return writeMarker(kEOI);
}
