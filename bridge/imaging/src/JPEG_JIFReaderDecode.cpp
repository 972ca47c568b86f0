// The decompressors that walk the MCUs of the interleaved scan, and the decoding members of JPEG_JIFReader: the
// scan into YCbCr images, whole or in bands, and into RGB, DIB and pixel-map rasters.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "CpuFeatures.h"
#include "JpegTables.h"
#include "JpegTransforms.h"
#include "imaging/Image_ColorConverter.h"
#include "imaging/Image_Layouts.h"
#include "imaging/ImagingResult.h"
#include "imaging/JPEG_Decoder.h"
#include "imaging/JPEG_JIFReader.h"

using namespace imaging;

// ---------------------------------------------------------------------------------------------------------------
// The decompressors: the MCU walk of the interleaved scan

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
    // The new decoders are allocated before the old ones are deleted, so a shortage of memory
    // leaves the object as it was.
    auto* decoders = new (std::nothrow) JPEG_Decoder[count];
    if (!decoders)
        return kNoRoom;
    delete[] m_decoders;
    m_decoders = decoders;
    m_count = count;
    m_componentCount = count;
    return kOK;
}

// n is the number of the next marker expected. RST7 is followed by RST0, hence the mask. DC values
// are coded as differences that start afresh after a marker, so the predictors are reset with it.
void JPEG_InterleavedDecompressor::resetRestart(std::uint16_t n)
{
    m_sinceRestart = 0;
    m_expectedRestart = n & 7;
    for (int i = 0; i < m_count; ++i)
        m_decoders[i].resetPredictor();
}

// Called before each MCU, with m_sinceRestart counting the MCUs begun since the last marker. With
// an interval of 2 the first two calls raise it to 1 and 2, and the third finds it equal to the
// interval and reads the marker. A marker after the last MCU of the scan is therefore never asked
// for.
short JPEG_InterleavedDecompressor::checkInterval(JPEG_ReadBitStream& bits)
{
    if (!m_restartInterval)
        return kOK;
    if (m_sinceRestart != m_restartInterval) {
        ++m_sinceRestart;
        return kOK;
    }
    // The bits that pad the last byte before a marker carry no data.
    bits.dropPartialByte();
    std::uint16_t byte = 0;
    do {
        if (bits.readBits(8, byte))
            return kBadHuffmanCode;
    } while (byte != 0xFF);
    // Any number of fill bytes 0xFF may precede the marker code.
    do {
        if (bits.readBits(8, byte))
            return kBadHuffmanCode;
    } while (byte == 0xFF);
    if (byte != jpeg::markerCode(jpeg::kRST0) + m_expectedRestart)
        return kRestartOrder;
    resetRestart(std::uint16_t(m_expectedRestart + 1));
    // The MCU about to be decoded is already the first of the new interval.
    m_sinceRestart = 1;
    return kOK;
}

JPEG_YCCInterleavedDecompressor::JPEG_YCCInterleavedDecompressor(IO_Stream& stream, std::uint16_t restartInterval)
    : JPEG_InterleavedDecompressor(stream, restartInterval), m_bits(stream), m_planeMap{0, 1, 2}, m_decoded(0),
      m_total(0)
{
}

// assign[i] is the plane that component i fills, and m_planeMap holds the inverse, plane to
// component: {1, 2, 0} gives {2, 0, 1}. A null assign keeps the present map.
short JPEG_YCCInterleavedDecompressor::setAssign(const std::uint8_t* assign)
{
    if (!assign)
        return kOK;
    // The whole assignment is checked for range and repeats before the map is touched, so a
    // refused one changes nothing.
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

// Decodes as many MCU rows as the image's height needs, going on from where the bit reader stands.
// Predictors, restart count and bit position carry over between calls, so a scan can be taken in
// bands, provided every band but the last is a whole number of MCU rows high.
short JPEG_YCCInterleavedDecompressor::decompress(Image_YCC* image, const std::uint8_t* assign)
{
    if (!image || !image->hasPlanes() || !m_count)
        return kBadArgument;
    if (short rc = setAssign(assign))
        return rc;
    if (!m_bits.allocated())
        return kNoRoom;
    // A single component is coded as plain 8 x 8 blocks, whatever factors the image has, so 1 x 1
    // stays in force for it.
    int h = 1, v = 1;
    if (m_count == 3) {
        h = image->h();
        v = image->v();
    } else {
        // 128 is neutral chroma, which makes the image grey. One call fills both planes and so
        // relies on Cr lying directly after Cb with the same size.
        std::memset(image->cb(), 128, std::size_t(image->cr() - image->cb()) * 2);
    }
    const int width = image->width(), height = image->height();
    const int chromaWidth = image->chromaWidth(), chromaHeight = image->chromaHeight();
    // Rounded up to whole MCUs: a width of 100 with h = 2 gives (100 + 15) / 16 = 7 columns, which
    // cover 112 samples.
    const int columns = (width + 8 * h - 1) / (8 * h), rows = (height + 8 * v - 1) / (8 * v);
    std::uint8_t* planes[3] = {image->y(), image->cb(), image->cr()};
    // Turns the plane map round again, since the loop below runs over the components in scan
    // order.
    int planeOf[3] = {0, 1, 2};
    for (int p = 0; p < m_count; ++p)
        planeOf[m_planeMap[p]] = p;
    // Each MCU's blocks are decoded first and then transformed, two at a time where the vectorised transform
    // runs; a block that lies beyond the image is decoded but not written.
    struct Target {
        std::uint8_t* out;
        // width and height are the samples left between the block's corner and the plane's edges.
        // They may be 0 or less: in a plane 100 wide, the block at x = 96 has 4 and the one at 104
        // has -4.
        int stride, width, height;
        const short* table;
        bool ac;
    };
    const bool vector = haveAVX2();
    static constexpr short kZeros[8] = {};
    Target targets[kMaxBlocks];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (short rc = checkInterval(m_bits))
                return rc;
            int n = 0;
            short rc = kOK;
            for (int i = 0; !rc && i < m_count; ++i) {
                JPEG_Decoder& d = m_decoders[i];
                const int plane = planeOf[i];
                const int across = plane == 0 ? h : 1, down = plane == 0 ? v : 1;
                const int stride = plane == 0 ? width : chromaWidth, rowsOf = plane == 0 ? height : chromaHeight;
                for (int bi = 0; !rc && bi < down; ++bi)
                    for (int bj = 0; !rc && bj < across; ++bj, ++n) {
                        // With h = 2, the second luma block (bj = 1) of column 3 starts at x = 8 *
                        // (2 * 3 + 1) = 56, while a chroma block of that column starts at 24.
                        const int x = 8 * (across * c + bj), y = 8 * (down * r + bi);
                        Target& t = targets[n];
                        t = {planes[plane] + std::size_t(y) * std::size_t(stride) + std::size_t(x),
                             stride,
                             stride - x,
                             rowsOf - y,
                             d.dequantizeTable(),
                             false};
                        // The loop still steps n after a failure, so the block that broke off is
                        // counted and gets cleared below with the others.
                        rc = d.decodeQuantized(m_bits, m_blocks[n], t.ac);
                    }
            }
            if (!rc) {
                int pending = -1;  // a whole block waiting for a second one
                for (int b = 0; b < n; ++b) {
                    const Target& t = targets[b];
                    // The paired transform takes no width or height, so only blocks that lie
                    // wholly inside the plane may go to it. Clipped blocks and those with nothing
                    // but a DC value are transformed singly.
                    if (!vector || !t.ac || t.width < 8 || t.height < 8) {
                        JPEG_Decoder::transform(m_blocks[b], t.table, t.ac, t.out, t.stride, t.width, t.height);
                    } else if (pending < 0) {
                        pending = b;
                    } else {
                        const Target& p = targets[pending];
                        jpeg::inverseDCTPairAVX2(m_blocks[pending], p.table, p.out, p.stride, m_blocks[b], t.table,
                                                 t.out, t.stride);
                        pending = -1;
                    }
                }
                // With an odd number of whole blocks the last one has found no partner.
                if (pending >= 0) {
                    const Target& p = targets[pending];
                    JPEG_Decoder::transform(m_blocks[pending], p.table, true, p.out, p.stride, 8, 8);
                }
            }
            // The blocks are left zero for the next MCU (the whole block only where AC coefficients were
            // decoded), in 16-byte stores.
            for (int b = 0; b < n; ++b) {
                // After an error the ac flags may not tell what was written, so every block is
                // cleared in full.
                if (targets[b].ac || rc) {
                    for (int i = 0; i < 64; i += 8)
                        std::memcpy(m_blocks[b] + i, kZeros, sizeof kZeros);
                } else {
                    m_blocks[b][0] = 0;
                }
            }
            if (rc)
                return rc;
        }
        ++m_decoded;
    }
    return kOK;
}

// ---------------------------------------------------------------------------------------------------------------
// JPEG_JIFReader

void JPEG_JIFReader::releaseDecompressor()
{
    // A null m_decompressor means that no decoding is under way. The next readYCCLines() then
    // starts at the top of the scan, so the line count has to go back to 0 with it.
    delete m_decompressor;
    m_decompressor = nullptr;
    m_linesDone = 0;
}

// Goes back to the scan header, parses it and sets up one decoder per scan component. It can run
// again for the same file, since m_scanPosition and the tables outlive the decompressor.
short JPEG_JIFReader::initialDecompressor()
{
    releaseDecompressor();
    if (short rc = moveTo(m_scanPosition))
        return rc;
    if (short rc = startOfScan())
        return rc;
    auto* d = new (std::nothrow) JPEG_YCCInterleavedDecompressor(*m_stream, m_restartInterval);
    if (!d)
        return kNoRoom;
    // Handed to the member at once, so that releaseDecompressor() frees it on any failure below.
    m_decompressor = d;
    short rc = d->initialize(m_scanComponentCount);
    std::uint8_t assign[3] = {0, 1, 2};
    for (int i = 0; !rc && i < m_scanComponentCount; ++i) {
        const FrameComponent& frame = m_frame[m_scan[i].frameIndex];
        JPEG_Decoder& decoder = d->decoder(std::uint16_t(i));
        const std::uint16_t* quantize = quantizeTable(frame.quantizeTable);
        if (!quantize) {
            rc = kBadJpegSegment;
            break;
        }
        decoder.setQuantizeTable(quantize);
        rc = decoder.setHuffmanTable(huffmanTable(m_scan[i].dcTable),
                                     huffmanTable(std::uint16_t(0x10 | m_scan[i].acTable)));
        // The MCU walk takes one block from each chroma component. Factors 2 x 2, 1 x 1, 1 x 1
        // pass here, while 2 x 2, 1 x 2, 1 x 1 are refused.
        assign[i] = m_scan[i].assign;
        // Only the luma may be subsampled against the others.
        if (!rc && assign[i] != 0 && (frame.h != 1 || frame.v != 1))
            rc = kUnsupported;
    }
    if (!rc && !d->ready())
        rc = kNoRoom;
    if (!rc)
        rc = d->setAssign(assign);
    if (!rc)
        d->resetRestart(0);
    if (rc)
        releaseDecompressor();
    return rc;
}

// The image the scan decodes into: the largest sampling factors for 3 components, 2 x 2 for one.
Image_YCC* JPEG_JIFReader::newImage() const
{
    // decompress() walks a single component in 8 x 8 blocks whatever these factors are, so the 2 x
    // 2 does not alter how its scan is read.
    const short h = m_frameComponentCount == 3 ? short(m_maxH) : 2, v = m_frameComponentCount == 3 ? short(m_maxV) : 2;
    return new (std::nothrow) Image_YCC(h, v);
}

namespace {

// The rounded-up column and row of a decoded image repeat the last real ones.
void replicateEdges(Image_YCC& image, int width, int height)
{
    std::uint8_t* y = image.y();
    const int w = image.width();
    if (w > width)
        for (int r = 0; r < height; ++r)
            y[std::size_t(r) * w + width] = y[std::size_t(r) * w + width - 1];
    // Copied after the column has been extended, so that the new row brings the corner with it:
    // for 5 x 5 samples in a 6 x 6 plane, row 5 repeats row 4 with its sixth sample.
    if (image.height() > height)
        std::memcpy(y + std::size_t(height) * w, y + std::size_t(height - 1) * w, std::size_t(w));
}

}  // namespace

// Returns the next band of at most maxLines lines, which the caller then owns. Progress is kept in
// m_decompressor and m_linesDone. After an error or the last band the decompressor is gone, so a
// further call begins the image again.
short JPEG_JIFReader::readYCCLines(Image_YCC*& out, std::uint32_t maxLines)
{
    out = nullptr;
    if (!m_frameWidth || !m_frameHeight)
        return kWrongState;
    if (!m_decompressor) {
        if (short rc = initialDecompressor())
            return rc;
        const int mcuRows = (m_frameHeight + 8 * mcuV() - 1) / (8 * mcuV());
        m_decompressor->setTotal(std::uint32_t(mcuRows));
        m_linesDone = 0;
    }
    std::uint32_t n = m_frameHeight - m_linesDone;
    // A band before the last must end on an MCU row: with mcuV() = 2, a limit of 40 gives 32
    // lines. A limit below one MCU row gives 0 and is refused.
    if (n > maxLines)
        n = maxLines / (8 * mcuV()) * (8 * mcuV());
    short rc = n == 0 ? kBadArgument : kOK;
    std::unique_ptr<Image_YCC> band(rc ? nullptr : newImage());
    if (!rc && !band)
        rc = kNoRoom;
    if (!rc) {
        const int h = band->h(), v = band->v();
        // The size is rounded up to multiples of the factors: a width of 101 with h = 2 becomes
        // 102.
        rc = band->create((m_frameWidth + h - 1) / h * h, (int(n) + v - 1) / v * v);
    }
    // The null keeps the plane map that initialDecompressor() has set.
    if (!rc)
        rc = m_decompressor->decompress(band.get(), nullptr);
    if (rc) {
        releaseDecompressor();
        return rc;
    }
    replicateEdges(*band, m_frameWidth, int(n));
    m_linesDone += n;
    if (m_linesDone >= m_frameHeight)
        releaseDecompressor();
    out = band.release();
    return kOK;
}

short JPEG_JIFReader::readYCC(Image_YCC*& out)
{
    out = nullptr;
    if (!m_frameWidth || !m_frameHeight)
        return kWrongState;
    // Drops a band read in progress, so that the whole image is read from its top.
    releaseDecompressor();
    short rc = readYCCLines(out, UINT32_MAX);
    releaseDecompressor();
    return rc;
}

// Decodes and converts in turn, so only one band is held at a time. Sixteen lines are two MCU rows
// at a vertical factor of 1 and one row at 2. The converter must already be initialised for its
// raster.
short JPEG_JIFReader::convertBands(Image_ColorConverter& converter, short positioning,
                                   const Image_Rational* coefficients)
{
    releaseDecompressor();
    while (converter.rowsRemaining() > 0) {
        Image_YCC* band = nullptr;
        short rc = readYCCLines(band, 16);
        if (!rc) {
            band->setPositioning(positioning);
            if (coefficients)
                rc = band->setCoefficients(coefficients);
        }
        if (!rc)
            rc = converter.copy(band, 0, 0);
        // After a failed read band is still null, and deleting null does nothing.
        delete band;
        if (rc) {
            releaseDecompressor();
            return rc;
        }
        // readYCCLines() has released the decompressor with the last band; another call would
        // decode the image from the top again.
        if (!m_decompressor)
            break;  // the frame is done
    }
    releaseDecompressor();
    return kOK;
}

// Takes ownership of the converter on every path. A null one counts as a failed allocation, so
// callers can pass the result of a factory call straight in.
short JPEG_JIFReader::decodeIntoRaster(Image_RGB& raster, Image_ColorConverter* converter)
{
    std::unique_ptr<Image_ColorConverter> owned(converter);
    if (!converter)
        return kNoRoom;
    if (short rc = converter->initialize(&raster, 0, 0, m_frameWidth, m_frameHeight))
        return rc;
    return convertBands(*converter, 1, nullptr);
}

short JPEG_JIFReader::readRGB(Image_RGB*& out)
{
    out = nullptr;
    if (!m_frameWidth || !m_frameHeight)
        return kWrongState;
    std::unique_ptr<Image_RGB> raster(new (std::nothrow) Image_RGB);
    if (!raster)
        return kNoRoom;
    if (short rc = raster->create(m_frameWidth, m_frameHeight, Image_RGB::kRGB))
        return rc;
    if (short rc = decodeIntoRaster(*raster, Image_ColorConverter::ycc2rgb(kImageBT601Coefficients)))
        return rc;
    // The raster is handed over only when complete; on any error out stays null and the raster is
    // freed.
    out = raster.release();
    return kOK;
}

short JPEG_JIFReader::readDIB(void* dib, std::uint32_t size)
{
    if (!m_frameWidth || !m_frameHeight)
        return kWrongState;
    // fillDIB() gets the decoding as a callback, which runs on the raster passed to it.
    return fillDIB(dib, size, m_frameWidth, m_frameHeight, [this](Image_RGB& raster) {
        return decodeIntoRaster(raster, Image_ColorConverter::ycc2dib(kImageBT601Coefficients));
    });
}

short JPEG_JIFReader::readPixMap(void* pixMap)
{
    if (!m_frameWidth || !m_frameHeight)
        return kWrongState;
    return fillPixMap(pixMap, m_frameWidth, m_frameHeight, [this](Image_RGB& raster) {
        return decodeIntoRaster(raster, Image_ColorConverter::ycc2pix(kImageBT601Coefficients));
    });
}
