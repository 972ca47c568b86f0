/*
 * Reads uncompressed 8-bit RGB and YCbCr images from the strips of a TIFF subfile. A reader must
 * first be analysed: that checks the tags against templates, loads the strip tables and allocates
 * a buffer for one strip. The read methods then deliver the whole image or successive bands of
 * lines, with m_rowsDelivered as the shared position and the buffer holding the current strip
 * between calls. A failed analysis clears the reader, and a width of 0 marks it as not ready.
 */
#include "imaging/TIFF_Reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/Image_ColorConverter.h"
#include "imaging/ImagingResult.h"

using namespace imaging;

namespace {

constexpr std::uint16_t kShort = 3, kRational = 5;
constexpr std::uint16_t kSamplesPerPixel = 277, kBitsPerSample = 258, kRowsPerStrip = 278;
constexpr std::uint16_t kStripOffsets = 273, kStripByteCounts = 279, kPhotometric = 262;
constexpr std::uint16_t kCoefficients = 0x211, kSubSampling = 0x212, kPositioning = 0x213, kReference = 0x214;

// The template rows below point at these defaults, so they must live as long as the templates do.
const std::uint16_t kOne = 1, kInch = 2;
// As the default rows per strip this is larger than a usual height; initializeSegments cuts it
// down to the height, which makes the image one strip.
const std::uint32_t kWholeImage = 0xFFFFFFFF;
const TIFF_Rational kBT601[3] = {{299, 1000}, {587, 1000}, {114, 1000}};
const std::uint16_t kTwoByTwo[2] = {2, 2};
// Rows converted at a time (a multiple of every vertical factor).
constexpr std::uint32_t kBandLines = 16;

// The sum is formed in 64 bits so that it can't wrap for large a. For example, 100 rows in strips
// of 16 give 115 / 16 = 7 strips. b must not be 0.
std::uint32_t ceilDiv(std::uint32_t a, std::uint32_t b) { return std::uint32_t((std::uint64_t(a) + b - 1) / b); }

}  // namespace

// Each row holds tag, type, count and default. A null default means that a missing tag is reported
// as kTagAbsent. The zero row ends the search in TIFF_Entry::find and must stay last.
const TIFF_Entry TIFF_Reader::theBaseTemplate[] = {
    {0x0100, 0, 1, nullptr},
    {0x0101, 0, 1, nullptr},
    {0x0115, kShort, 1, &kOne},
    {0x0103, kShort, 1, &kOne},
    {0x0106, kShort, 1, nullptr},
    {0x0111, 0, 1, nullptr},
    {0x0116, 0, 1, &kWholeImage},
    {0x0117, 0, 1, nullptr},
    {0x011A, kRational, 1, nullptr},
    {0x011B, kRational, 1, nullptr},
    {0x011C, kShort, 1, &kOne},
    {0x0128, kShort, 1, &kInch},
    {0, 0, 0, nullptr},
};

// The list ends at 0. Tags 259, 277, 278 and 296 have defaults in the base template, but with this
// list they must stand in the file; their defaults matter only to callers who pass a list without
// them.
const std::uint16_t TIFF_Reader::theDefaultRequiredTags[] = {258, 259, 277, 278, 296, 0};

// The last tag has no default because readYCCParams accepts its absence.
const TIFF_Entry TIFF_YCCReader::theDefaultYCCTemplate[] = {
    {kCoefficients, kRational, 3, kBT601},
    {kSubSampling, kShort, 2, kTwoByTwo},
    {kPositioning, kShort, 1, &kOne},
    {kReference, kRational, 6, nullptr},
    {0, 0, 0, nullptr},
};

// ---- TIFF_Reader

TIFF_Reader::TIFF_Reader(TIFF_Subfile& subfile)
    : m_subfile(&subfile), m_width(0), m_height(0), m_rowWidth(0), m_rowsPerStrip(0), m_stripCount(0),
      m_stripOffsets(nullptr), m_stripByteCounts(nullptr), m_stripBuffer(nullptr), m_stripBufferSize(0),
      m_rowsDelivered(0)
{
}

TIFF_Reader::~TIFF_Reader()
{
    delete[] m_stripBuffer;
    releaseSegments();
}

// Also sets the delivery position back to the first row. The pointers are nulled because forget,
// initializeSegments and the destructor may each come here again.
void TIFF_Reader::releaseSegments()
{
    delete[] m_stripOffsets;
    m_stripOffsets = nullptr;
    delete[] m_stripByteCounts;
    m_stripByteCounts = nullptr;
    m_rowsDelivered = 0;
}

void TIFF_Reader::forget()
{
    releaseSegments();
    delete[] m_stripBuffer;
    m_stripBuffer = nullptr;
    m_stripBufferSize = 0;
    // The read methods test m_width for 0 and answer kWrongState, so this is what stops them from
    // using the freed tables.
    m_width = m_height = 0;
}

// Only a missing tag is reported as such; a wrong type or count comes back as kWrongPhotometric,
// like a different value.
short TIFF_Reader::photometricInterpretation(int expected) const
{
    std::uint32_t value = 0;
    const TIFF_Entry row = {kPhotometric, 0, 1, nullptr};
    if (short rc = row.get(&value, *m_subfile))
        return rc == kTagAbsent ? kTagAbsent : kWrongPhotometric;
    return value == std::uint32_t(expected) ? kOK : kWrongPhotometric;
}

// A null list requires nothing.
bool TIFF_Reader::requiredPresent(const std::uint16_t* tags) const
{
    for (; tags && *tags; ++tags)
        if (!m_subfile->search(*tags))
            return false;
    return true;
}

// The values go into locals first, and the members change only after all of them have been read
// and found in range.
short TIFF_Reader::readBasicParams(std::uint16_t& compression, std::uint16_t& planar)
{
    std::uint32_t width = 0, height = 0;
    std::uint16_t unit = 0;
    short rc = theBaseTemplate->get(0x0100, &width, *m_subfile);
    if (!rc)
        rc = theBaseTemplate->get(0x0101, &height, *m_subfile);
    if (!rc)
        rc = theBaseTemplate->get(0x0103, &compression, *m_subfile);
    // The two resolution tags are read with a null destination: they must be present with the
    // right type and count, but their values aren't used.
    if (!rc)
        rc = theBaseTemplate->get(0x011A, nullptr, *m_subfile);
    if (!rc)
        rc = theBaseTemplate->get(0x011B, nullptr, *m_subfile);
    if (!rc)
        rc = theBaseTemplate->get(0x011C, &planar, *m_subfile);
    if (!rc)
        rc = theBaseTemplate->get(0x0128, &unit, *m_subfile);
    if (rc)
        return rc;
    if (width == 0 || height == 0 || planar < 1 || planar > 2 || unit < 1 || unit > 3)
        return kTiffParameter;
    m_width = width;
    m_height = height;
    m_rowWidth = width;
    return kOK;
}

// The file must state exactly the number of samples asked for; bits needs room for that many
// values.
short TIFF_Reader::readBitsPerSample(int samples, std::uint16_t* bits) const
{
    std::uint16_t present = 0;
    if (short rc = theBaseTemplate->get(kSamplesPerPixel, &present, *m_subfile))
        return rc;
    if (present != samples)
        return kUnsupported;
    if (m_subfile->search(kBitsPerSample)) {
        const TIFF_Entry row = {kBitsPerSample, kShort, std::uint32_t(samples), nullptr};
        return row.get(bits, *m_subfile);
    }
    // Without the tag a sample has 1 bit, a default that is applied only to single-sample images.
    // With three samples a missing tag is therefore an error.
    if (samples != 1)
        return kTagCount;
    bits[0] = 1;
    return kOK;
}

// Needs m_height from readBasicParams. On failure both tables are freed again, so they are either
// both filled or both null.
short TIFF_Reader::initializeSegments()
{
    releaseSegments();
    const TIFF_DirectoryEntry* offsets = m_subfile->search(kStripOffsets);
    const TIFF_DirectoryEntry* counts = m_subfile->search(kStripByteCounts);
    if (!offsets || !counts)
        return kTagAbsent;
    // One strip index is used for both tables, so they must be equally long.
    if (offsets->count != counts->count)
        return kTagCount;
    std::uint32_t rows = 0;
    if (short rc = theBaseTemplate->get(kRowsPerStrip, &rows, *m_subfile))
        return rc;
    if (rows == 0)
        return kTiffParameter;
    // A strip can't have more rows than the image. With 100 rows and 16 per strip there are 7
    // strips to a plane, and the test below refuses tables of more than 21 entries.
    const std::uint32_t rowsPerStrip = std::min(rows, m_height);
    // No image has more strips than three planes of its rows: a larger table is refused before it is made.
    if (offsets->count == 0 || offsets->count > 3ull * ceilDiv(m_height, rowsPerStrip))
        return kTiffParameter;
    const std::uint32_t n = offsets->count;
    m_stripOffsets = new (std::nothrow) std::uint32_t[n];
    m_stripByteCounts = new (std::nothrow) std::uint32_t[n];
    short rc = (m_stripOffsets && m_stripByteCounts) ? kOK : kNoRoom;
    if (!rc)
        rc = m_subfile->intValueAt(kStripOffsets, m_stripOffsets);
    if (!rc)
        rc = m_subfile->intValueAt(kStripByteCounts, m_stripByteCounts);
    if (rc) {
        releaseSegments();
        return rc;
    }
    m_stripCount = n;
    m_rowsPerStrip = rowsPerStrip;
    return kOK;
}

// Starts by clearing the results of an earlier analysis. A failure after readBasicParams leaves
// m_width set, so the analyze methods must call forget themselves when this or a later step fails.
short TIFF_Reader::analyzeBasics(int photometric, const std::uint16_t* requiredTags, std::uint16_t& compression,
                                 std::uint16_t& planar, std::uint16_t* bits)
{
    forget();
    short rc = photometricInterpretation(photometric);
    if (!rc && !requiredPresent(requiredTags))
        rc = kTagAbsent;
    if (!rc)
        rc = readBasicParams(compression, planar);
    if (!rc)
        rc = readBitsPerSample(3, bits);
    return rc;
}

// The last strip may be short: with 100 rows in strips of 16, the one starting at row 96 has 4.
// first must be below m_height, or the subtraction wraps.
std::uint32_t TIFF_Reader::rowsInStrip(std::uint32_t first) const { return std::min(m_rowsPerStrip, m_height - first); }

short TIFF_Reader::allocateStripBuffer(std::uint64_t bytes)
{
    // A strip is read whole from the stream, so a buffer larger than the stream can never be filled.
    if (bytes == 0 || bytes > m_subfile->storage().size())
        return kTiffParameter;
    // The old buffer goes before the new one is requested, so the two never exist together; the
    // trailing parentheses zero the new one.
    delete[] m_stripBuffer;
    m_stripBuffer = new (std::nothrow) std::uint8_t[std::size_t(bytes)]();
    m_stripBufferSize = m_stripBuffer ? std::uint32_t(bytes) : 0;
    return m_stripBuffer ? kOK : kNoRoom;
}

// Checks neither the index nor the room at the destination. Callers compare the strip's byte count
// with what they expect before they call.
short TIFF_Reader::readStrip(std::uint32_t index, std::uint8_t* at)
{
    TIFF_Storage& storage = m_subfile->storage();
    if (short rc = storage.movePosition(m_stripOffsets[index]))
        return rc;
    return storage.readByte(m_stripByteCounts[index], at);
}

// ---- TIFF_RGBReader

short TIFF_RGBReader::analyze() { return analyze(theDefaultRequiredTags); }

short TIFF_RGBReader::analyze(const std::uint16_t* requiredTags)
{
    std::uint16_t compression = 0, planar = 0, bits[3] = {};
    short rc = analyzeBasics(2, requiredTags, compression, planar, bits);
    // Only uncompressed data (compression 1) with 8 bits in each sample is accepted.
    if (!rc && (compression != 1 || bits[0] != 8 || bits[1] != 8 || bits[2] != 8))
        rc = kUnsupported;
    if (!rc)
        rc = initializeSegments();
    if (!rc) {
        const std::uint32_t perPlane = ceilDiv(m_height, m_rowsPerStrip);
        // In planar files (planar 2) each colour has its own run of strips: 100 rows in strips of
        // 16 need 21 strips, against 7 when the samples are interleaved.
        if (m_stripCount != (planar == 2 ? 3 * perPlane : perPlane))
            rc = kTiffParameter;
    }
    // The size serves both layouts: one interleaved strip, or one strip of each of the three
    // planes.
    if (!rc)
        rc = allocateStripBuffer(std::uint64_t(m_rowsPerStrip) * m_width * 3);
    if (rc) {
        forget();
        return rc;
    }
    m_planar = planar;
    return kOK;
}

// Copies rows into the image from the current position on. A strip is read only when its first row
// comes up, so a band that starts in the middle of a strip takes its rows from the buffer as the
// previous call left it.
short TIFF_RGBReader::readChunkyRGB(Image_RGB& image)
{
    const std::uint32_t rowBytes = m_width * 3;
    for (int y = 0; y < image.height(); ++y, ++m_rowsDelivered) {
        const std::uint32_t row = m_rowsDelivered;
        if (row >= m_height)
            return kWrongState;
        const std::uint32_t inStrip = row % m_rowsPerStrip;
        if (inStrip == 0) {
            const std::uint32_t strip = row / m_rowsPerStrip;
            // The size must match exactly, with the short last strip counted by its real rows: 4
            // rows of 50 pixels are 600 bytes.
            if (m_stripByteCounts[strip] != std::uint64_t(rowsInStrip(row)) * rowBytes)
                return kTiffParameter;
            if (short rc = readStrip(strip, m_stripBuffer))
                return rc;
        }
        std::memcpy(image.row(y), m_stripBuffer + std::size_t(inStrip) * rowBytes, rowBytes);
    }
    return kOK;
}

// Works as readChunkyRGB does, but loads the matching strip of all three planes together, each at
// a fixed distance of planeBytes in the buffer, even when the last strip is short.
short TIFF_RGBReader::readPlanarRGB(Image_RGB& image)
{
    const std::uint32_t perPlane = m_stripCount / 3;
    const std::size_t planeBytes = std::size_t(m_rowsPerStrip) * m_width;
    for (int y = 0; y < image.height(); ++y, ++m_rowsDelivered) {
        const std::uint32_t row = m_rowsDelivered;
        if (row >= m_height)
            return kWrongState;
        const std::uint32_t inStrip = row % m_rowsPerStrip;
        if (inStrip == 0) {
            const std::uint32_t strip = row / m_rowsPerStrip;
            for (std::uint32_t p = 0; p < 3; ++p) {
                // The strips of plane 0 come first, then those of planes 1 and 2. With 7 strips to
                // a plane, strip 2 of plane 1 is entry 9.
                const std::uint32_t index = p * perPlane + strip;
                if (m_stripByteCounts[index] != std::uint64_t(rowsInStrip(row)) * m_width)
                    return kTiffParameter;
                if (short rc = readStrip(index, m_stripBuffer + p * planeBytes))
                    return rc;
            }
        }
        std::uint8_t* out = image.row(y);
        const std::size_t at = std::size_t(inStrip) * m_width;
        // Interleaves the planes, taking one byte from each for every pixel.
        for (std::uint32_t x = 0; x < m_width; ++x)
            for (std::uint32_t p = 0; p < 3; ++p)
                *out++ = m_stripBuffer[p * planeBytes + at + x];
    }
    return kOK;
}

short TIFF_RGBReader::fill(Image_RGB& image) { return m_planar == 2 ? readPlanarRGB(image) : readChunkyRGB(image); }

// Starts again from the first row, whatever bands were read before. On success the caller owns the
// image, and on failure out stays null. Afterwards no rows remain for readRGBLines.
short TIFF_RGBReader::readRGB(Image_RGB*& out)
{
    out = nullptr;
    if (m_width == 0)
        return kWrongState;
    std::unique_ptr<Image_RGB> image(new (std::nothrow) Image_RGB);
    if (!image)
        return kNoRoom;
    if (short rc = image->create(int(m_width), int(m_height), Image_RGB::kRGB))
        return rc;
    m_rowsDelivered = 0;
    if (short rc = fill(*image))
        return rc;
    out = image.release();
    return kOK;
}

short TIFF_RGBReader::readRGBLines(Image_RGB*& out, std::uint32_t maxLines)
{
    out = nullptr;
    if (m_width == 0)
        return kWrongState;
    if (maxLines == 0)
        return kBadArgument;
    // The position never passes m_height, so the subtraction can't wrap. With 100 rows and
    // maxLines 30 the calls give 30, 30, 30 and 10 rows, and the next one returns kWrongState.
    const std::uint32_t n = std::min(m_height - m_rowsDelivered, maxLines);
    if (n == 0)
        return kWrongState;
    std::unique_ptr<Image_RGB> image(new (std::nothrow) Image_RGB);
    if (!image)
        return kNoRoom;
    if (short rc = image->create(int(m_width), int(n), Image_RGB::kRGB))
        return rc;
    if (short rc = fill(*image))
        return rc;
    out = image.release();
    return kOK;
}

// ---- TIFF_YCCReader

TIFF_YCCReader::TIFF_YCCReader(TIFF_Subfile& subfile)
    : TIFF_Reader(subfile), m_coefficients{kImageBT601Coefficients[0], kImageBT601Coefficients[1],
                                           kImageBT601Coefficients[2]},
      m_positioning(1), m_h(2), m_v(2)
{
}

short TIFF_YCCReader::analyze() { return analyze(theDefaultRequiredTags, theDefaultYCCTemplate); }

// The order matters: readYCCParams needs the width and height that analyzeBasics stores, and the
// strip checks and buffer size need the m_h and m_v that it sets in turn.
short TIFF_YCCReader::analyze(const std::uint16_t* requiredTags, const TIFF_Entry* ycbcrTemplate)
{
    std::uint16_t compression = 0, planar = 0, bits[3] = {};
    short rc = analyzeBasics(6, requiredTags, compression, planar, bits);
    if (!rc)
        rc = readYCCParams(ycbcrTemplate);
    if (!rc && (compression != 1 || planar != 1 || bits[0] != 8 || bits[1] != 8 || bits[2] != 8))
        rc = kUnsupported;
    // Data units of four luma samples a row are not among the layouts this reader unpacks.
    if (!rc && (m_h == 4 || m_v == 4))
        rc = kUnsupported;
    if (!rc)
        rc = initializeSegments();
    // A strip holds whole unit rows.
    if (!rc && m_rowsPerStrip % m_v != 0)
        rc = kTiffParameter;
    if (!rc && m_stripCount != ceilDiv(m_height, m_rowsPerStrip))
        rc = kTiffParameter;
    // This is the luma bytes plus both chroma planes. With 2 x 2 sampling, width 100 and 16 rows
    // it gives (1 x 8 + 16) x 100 = 2400, which is 8 rows of 50 units of 6 bytes. The division 2 /
    // m_h is exact only because a factor of 4 has been refused above.
    if (!rc)
        rc = allocateStripBuffer((2 / m_h * std::uint64_t(m_rowsPerStrip / m_v) + m_rowsPerStrip) * m_width);
    if (rc) {
        forget();
        return rc;
    }
    return kOK;
}

// Each coefficient must lie strictly between 0 and 1, and their sum within about one percent of 1.
// A zero denominator fails the comparison, since no numerator is below it, so the division is
// never reached with one.
bool TIFF_YCCReader::usableCoefficients(const Image_Rational* c)
{
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        if (c[i].numerator == 0 || c[i].numerator >= c[i].denominator)
            return false;
        sum += double(c[i].numerator) / c[i].denominator;
    }
    return sum > 0.99 && sum < 1.01;
}

short TIFF_YCCReader::readYCCParams(const TIFF_Entry* ycbcrTemplate)
{
    TIFF_Rational coefficients[3] = {};
    std::uint16_t sub[2] = {};
    std::uint16_t positioning = 0;
    // The denominators start non-zero so that the check further down passes when the tag is absent
    // and nothing is copied here.
    TIFF_Rational reference[6] = {{0, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};
    short rc = ycbcrTemplate->get(kCoefficients, coefficients, *m_subfile);
    if (!rc)
        rc = ycbcrTemplate->get(kSubSampling, sub, *m_subfile);
    if (!rc)
        rc = ycbcrTemplate->get(kPositioning, &positioning, *m_subfile);
    if (!rc) {
        // ReferenceBlackWhite only needs checking when the file gives it.
        rc = ycbcrTemplate->get(kReference, reference, *m_subfile);
        if (rc == kTagAbsent)
            rc = kOK;
    }
    if (rc)
        return rc;
    Image_Rational c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = {coefficients[i].numerator, coefficients[i].denominator};
    const std::uint16_t h = sub[0], v = sub[1];
    const auto factor = [](std::uint16_t f) { return f == 1 || f == 2 || f == 4; };
    // Horizontal subsampling may not be weaker than vertical, so 2 x 1 passes and 1 x 2 doesn't.
    // Width and height must be multiples of the factors, so that no data unit reaches over the
    // edge of the image; readChunkyYCC relies on this.
    if (!factor(h) || !factor(v) || h < v || m_width % h || m_height % v || (positioning != 1 && positioning != 2))
        return kTiffParameter;
    for (const TIFF_Rational& r : reference)
        if (r.denominator == 0)
            return kTiffParameter;
    if (c[0].denominator == 0 || c[1].denominator == 0 || c[2].denominator == 0 || !usableCoefficients(c))
        return kTiffParameter;
    // Members are set only here, after every check has passed.
    std::memcpy(m_coefficients, c, sizeof c);
    m_h = h;
    m_v = v;
    m_positioning = positioning;
    return kOK;
}

// Unpacks data units, each holding h x v luma samples row by row, then one Cb and one Cr. With 2 x
// 2 sampling a unit has 6 bytes, and a width of 100 makes a unit row of 300. The image's height
// must be a multiple of v, because each turn writes v luma rows.
short TIFF_YCCReader::readChunkyYCC(Image_YCC& image)
{
    const std::uint32_t h = m_h, v = m_v;
    const std::uint32_t unitBytes = h * v + 2;
    const std::uint32_t unitRowBytes = unitBytes * (m_width / h);
    const std::uint32_t chromaWidth = std::uint32_t(image.chromaWidth());
    for (int line = 0; line < image.height(); line += int(v), m_rowsDelivered += v) {
        const std::uint32_t row = m_rowsDelivered;
        if (row >= m_height)
            return kWrongState;
        const std::uint32_t inStrip = row % m_rowsPerStrip;
        if (inStrip == 0) {
            const std::uint32_t strip = row / m_rowsPerStrip;
            // Only the upper limit is tested, which keeps readStrip within the buffer.
            if (m_stripByteCounts[strip] > m_stripBufferSize)
                return kTiffParameter;
            if (short rc = readStrip(strip, m_stripBuffer))
                return rc;
        }
        // With 2 x 2 sampling and strips of 16 rows, row 20 is row 4 of its strip and so lies in
        // unit row 2, 600 bytes in when the width is 100.
        const std::uint8_t* unit = m_stripBuffer + std::size_t(inStrip / v) * unitRowBytes;
        std::uint8_t* y0 = image.y() + std::size_t(line) * m_width;
        std::uint8_t* cb = image.cb() + std::size_t(line / int(v)) * chromaWidth;
        std::uint8_t* cr = image.cr() + std::size_t(line / int(v)) * chromaWidth;
        for (std::uint32_t x = 0; x < m_width; x += h, unit += unitBytes) {
            // The luma samples spread over v rows of the image, while the unit's two chroma
            // samples go to a single place in each chroma plane.
            for (std::uint32_t j = 0; j < v; ++j)
                for (std::uint32_t i = 0; i < h; ++i)
                    y0[j * m_width + x + i] = unit[j * h + i];
            cb[x / h] = unit[h * v];
            cr[x / h] = unit[h * v + 1];
        }
    }
    return kOK;
}

// Makes an empty image with the file's sampling, positioning and coefficients. out is set only
// when everything succeeded, and the caller then owns the image.
short TIFF_YCCReader::newImage(Image_YCC*& out, std::uint32_t lines) const
{
    out = nullptr;
    std::unique_ptr<Image_YCC> image(new (std::nothrow) Image_YCC(short(m_h), short(m_v)));
    if (!image)
        return kNoRoom;
    image->setPositioning(short(m_positioning));
    short rc = image->setCoefficients(m_coefficients);
    if (!rc)
        rc = image->create(int(m_width), int(lines));
    if (!rc)
        out = image.release();
    return rc;
}

short TIFF_YCCReader::readYCC(Image_YCC*& out)
{
    out = nullptr;
    if (m_width == 0)
        return kWrongState;
    // Reading the whole image starts from the first row, even after bands have been taken.
    m_rowsDelivered = 0;
    return readNewImage(out, m_height);
}

short TIFF_YCCReader::readYCCLines(Image_YCC*& out, std::uint32_t maxLines)
{
    out = nullptr;
    if (m_width == 0)
        return kWrongState;
    // Fewer lines than one unit row can't be delivered.
    if (maxLines < m_v)
        return kBadArgument;
    // Rounds the request down to whole unit rows: 17 lines with a vertical factor of 2 become 16.
    // Height and position are multiples of m_v too, so the result always is.
    const std::uint32_t n = std::min(m_height - m_rowsDelivered, maxLines / m_v * m_v);
    if (n == 0)
        return kWrongState;
    return readNewImage(out, n);
}

short TIFF_YCCReader::readNewImage(Image_YCC*& out, std::uint32_t lines)
{
    Image_YCC* made = nullptr;
    if (short rc = newImage(made, lines))
        return rc;
    std::unique_ptr<Image_YCC> image(made);
    if (short rc = readChunkyYCC(*image))
        return rc;
    out = image.release();
    return kOK;
}

// Converts band by band, so that only a few lines of YCbCr exist at a time beside the full RGB
// raster.
short TIFF_YCCReader::readRGB(Image_RGB*& out)
{
    out = nullptr;
    if (m_width == 0)
        return kWrongState;
    std::unique_ptr<Image_RGB> raster(new (std::nothrow) Image_RGB);
    if (!raster)
        return kNoRoom;
    if (short rc = raster->create(int(m_width), int(m_height), Image_RGB::kRGB))
        return rc;
    // Declared after the raster it writes to, so it is destroyed first.
    std::unique_ptr<Image_ColorConverter> converter(Image_ColorConverter::ycc2rgb(m_coefficients));
    if (!converter)
        return kNoRoom;
    if (short rc = converter->initialize(raster.get(), 0, 0, int(m_width), int(m_height)))
        return rc;
    // The loop below goes on from the shared position, which must therefore be set back first.
    m_rowsDelivered = 0;
    while (!isCompleted()) {
        Image_YCC* lines = nullptr;
        // The band height is a multiple of the vertical factors 1 and 2 that analyze lets through,
        // so readYCCLines doesn't have to shorten a band except at the end of the image.
        if (short rc = readYCCLines(lines, kBandLines))
            return rc;
        // Owned inside the loop, so each band is freed before the next is read, and also when the
        // conversion fails.
        const std::unique_ptr<Image_YCC> band(lines);
        if (short rc = converter->copy(band.get(), 0, 0))
            return rc;
    }
    out = raster.release();
    return kOK;
}
