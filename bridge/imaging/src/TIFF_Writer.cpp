/*
 * Writes an uncompressed 8-bit, three-channel TIFF image in two phases that share one subfile. A
 * layout pass adds the tags, settles the strip count and writes the directory. A later pixel pass
 * appends the strips to the storage, notes where each one landed, and puts those offsets and byte
 * counts into the directory before writing it again. The layout must come first, because the pixel
 * pass takes its strip count from the strip tags in the directory. Pixels go out as interleaved
 * RGB, as three separate planes, or as subsampled YCC units, and a GPS directory can be hung on
 * the main one after its layout.
 */
#include "imaging/TIFF_Writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/Image_ColorConverter.h"
#include "imaging/ImagingResult.h"
#include "imaging/TIFF_Reader.h"

using namespace imaging;

namespace {

constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5;
constexpr std::uint16_t kStripOffsets = 273, kStripByteCounts = 279, kPhotometric = 262, kPlanar = 284;
constexpr std::uint16_t kGPSPointer = 34853;
constexpr std::uint16_t kCoefficients = 529, kSubSampling = 530, kPositioning = 531;
// Least number of bytes wanted in a full strip. Layouts round the rows up to reach it: RGB at
// width 640 has 1920 bytes a row, so (1920 + 8191) / 1920 gives 5 rows, or 9600 bytes.
constexpr std::uint32_t kStripTarget = 8192;

const std::uint16_t kBits[3] = {8, 8, 8};
const std::uint16_t kOne = 1, kThree = 3, kInch = 2;
// 720000 / 10000 is 72 dots, per inch because the unit tag 296 is set to kInch.
const TIFF_Rational kResolution = {720000, 10000};
// Black and white pairs for Y, Cb and Cr: luma spans 0 to 255, while chroma is centred on 128.
const TIFF_Rational kReference[6] = {{0, 1}, {255, 1}, {128, 1}, {255, 1}, {128, 1}, {255, 1}};
const TIFF_Entry kPlanarTemplate = {kPlanar, kShort, 1, nullptr};
const TIFF_Entry kStripTemplates[2] = {{kStripOffsets, kLong, 1, nullptr}, {kStripByteCounts, kLong, 1, nullptr}};

// Rounds up, so ceilDiv(10, 4) is 13 / 4 = 3. b must not be zero, and a + b - 1 must fit in 32
// bits.
std::uint32_t ceilDiv(std::uint32_t a, std::uint32_t b) { return (a + b - 1) / b; }

}  // namespace

// Entries with a null value depend on the image: writeSegments puts width (256), height (257) and
// rows per strip (278), and putPhotometric puts 262. The all-zero entry ends the table, since
// addAll and putAll get no length.
const TIFF_Entry TIFF_Writer::theRequiredTags[] = {
    {256, kLong, 1, nullptr},
    {257, kLong, 1, nullptr},
    {258, kShort, 3, kBits},
    {259, kShort, 1, &kOne},
    {262, kShort, 1, nullptr},
    {278, kLong, 1, nullptr},
    {277, kShort, 1, &kThree},
    {282, kRational, 1, &kResolution},
    {283, kRational, 1, &kResolution},
    {296, kShort, 1, &kInch},
    {0, 0, 0, nullptr},
};

// Kept apart from the required tags so that the pointer is reserved only when a GPS directory will
// follow.
const TIFF_Entry TIFF_Writer::theGPSRequired[] = {{kGPSPointer, kLong, 1, nullptr}, {0, 0, 0, nullptr}};

// The three null values come from the writer's current parameters and are put by layout; only the
// reference range is constant.
const TIFF_Entry TIFF_YCCWriter::theYCCTemplate[] = {
    {kCoefficients, kRational, 3, nullptr},
    {kSubSampling, kShort, 2, nullptr},
    {kPositioning, kShort, 1, nullptr},
    {532, kRational, 6, kReference},
    {0, 0, 0, nullptr},
};

// ---- TIFF_Writer

TIFF_Writer::TIFF_Writer(TIFF_Subfile& subfile)
    : m_subfile(&subfile), m_stripOffsets(nullptr), m_stripByteCounts(nullptr), m_stripCount(0)
{
}

// Frees the strip arrays only; the subfile belongs to the caller and must outlive the writer.
TIFF_Writer::~TIFF_Writer() { releaseSegments(); }

// Nulls both pointers after freeing, so a second call, such as the destructor's after a finished
// write, does nothing.
void TIFF_Writer::releaseSegments()
{
    delete[] m_stripOffsets;
    m_stripOffsets = nullptr;
    delete[] m_stripByteCounts;
    m_stripByteCounts = nullptr;
}

// Prepares the two arrays that a pixel pass fills. The directory's count replaces m_stripCount, so
// whatever the tags reserve decides how many strips there are.
short TIFF_Writer::initializeSegments()
{
    releaseSegments();
    const TIFF_DirectoryEntry* offsets = m_subfile->search(kStripOffsets);
    const TIFF_DirectoryEntry* counts = m_subfile->search(kStripByteCounts);
    if (!offsets || !counts)
        return kTagAbsent;
    // The arrays hold 32-bit values and are handed to atPut as raw memory, so SHORT entries would
    // be misread.
    if (offsets->type != kLong || counts->type != kLong)
        return kTagType;
    if (offsets->count != counts->count)
        return kTagCount;
    m_stripCount = offsets->count;
    // The trailing parentheses zero the array: strips that the pixel loop never reaches keep
    // offset 0 and count 0.
    m_stripOffsets = new (std::nothrow) std::uint32_t[m_stripCount]();
    m_stripByteCounts = new (std::nothrow) std::uint32_t[m_stripCount]();
    // One allocation may succeed while the other fails; releasing both covers either case, as
    // deleting null is harmless.
    if (!m_stripOffsets || !m_stripByteCounts) {
        releaseSegments();
        return kNoRoom;
    }
    return kOK;
}

// Runs after the last strip, when all offsets are known. Width, height and rows per strip are put
// again because the pixel pass may have used other values than the layout. The first error skips
// the rest, including the write.
short TIFF_Writer::writeSegments(std::uint32_t width, std::uint32_t height, std::uint32_t rowsPerStrip)
{
    short rc = theRequiredTags->put(256, &width, *m_subfile);
    if (!rc)
        rc = theRequiredTags->put(257, &height, *m_subfile);
    if (!rc)
        rc = theRequiredTags->put(278, &rowsPerStrip, *m_subfile);
    if (!rc)
        rc = m_subfile->atPut(kStripOffsets, m_stripOffsets);
    if (!rc)
        rc = m_subfile->atPut(kStripByteCounts, m_stripByteCounts);
    if (!rc)
        rc = m_subfile->write();
    return rc;
}

// A count already in the directory wins over the computed one, because addStripTags leaves
// existing entries as they are and the arrays must match them.
std::uint32_t TIFF_Writer::stripCountFor(std::uint32_t computed) const
{
    if (const TIFF_DirectoryEntry* offsets = m_subfile->search(kStripOffsets))
        return offsets->count;
    if (const TIFF_DirectoryEntry* counts = m_subfile->search(kStripByteCounts))
        return counts->count;
    return computed;
}

// The templates carry a count of 1, so the real strip count is passed to add instead. Tags already
// present are skipped to avoid duplicates.
short TIFF_Writer::addStripTags(std::uint32_t strips)
{
    m_stripCount = strips;
    for (const TIFF_Entry& t : kStripTemplates)
        if (!m_subfile->search(t.tag))
            if (short rc = m_subfile->add(t.tag, kLong, strips))
                return rc;
    return kOK;
}

// Keeps the order add, write, put: every entry is in the directory before it is written, and
// values are put only afterwards. Strip tags, and the planar tag where used, must be added before
// this call.
short TIFF_Writer::placeDirectory(const TIFF_Entry* extra, bool gpsPointer)
{
    if (gpsPointer)
        if (short rc = m_subfile->addAll(theGPSRequired))
            return rc;
    if (short rc = m_subfile->addAll(theRequiredTags))
        return rc;
    if (extra) {
        if (short rc = m_subfile->addAll(extra))
            return rc;
        if (short rc = m_subfile->write())
            return rc;
        if (short rc = m_subfile->putAll(extra))
            return rc;
    } else if (short rc = m_subfile->write()) {
        return rc;
    }
    return m_subfile->putAll(theRequiredTags);
}

// The entry has to exist already, so layouts call this after placeDirectory.
short TIFF_Writer::putPhotometric(std::uint16_t value)
{
    return theRequiredTags->put(kPhotometric, &value, *m_subfile);
}

// Links the main directory as the first one, then builds the GPS directory and stores its offset
// in the pointer tag that placeDirectory reserved.
short TIFF_Writer::writeGPSDirectory(const TIFF_Entry* gpsTemplates, TIFF_Storage& storage)
{
    if (short rc = m_subfile->storage().setFirstIFDOffset(m_subfile->offset()))
        return rc;
    std::unique_ptr<TIFF_Subfile> gps(new (std::nothrow) TIFF_Subfile(storage));
    if (!gps)
        return kNoRoom;
    short rc = gps->addAll(gpsTemplates);
    if (!rc)
        rc = gps->write();
    // Same order as in placeDirectory: values follow the first write, and the second write below
    // comes after they are put.
    if (!rc)
        rc = gps->putAll(gpsTemplates);
    if (!rc) {
        // Read only after the first write has succeeded, so that the pointer refers to a directory
        // that has been written.
        const std::uint32_t offset = gps->offset();
        rc = m_subfile->atPut(kGPSPointer, &offset);
    }
    if (!rc)
        rc = gps->write();
    return rc;
}

// index must be below m_stripCount, and initializeSegments must have run, since the arrays are
// null before it.
short TIFF_Writer::writeStrip(std::uint32_t index, const std::uint8_t* bytes, std::uint32_t count)
{
    TIFF_Storage& storage = m_subfile->storage();
    // Taken before the bytes go out, because writing moves the position past the strip.
    m_stripOffsets[index] = storage.position();
    m_stripByteCounts[index] = count;
    return storage.writeByte(count, bytes);
}

// ---- TIFF_RGBWriter

short TIFF_RGBWriter::layout(int width, int height, bool gps)
{
    // Checked while still signed: a negative size cast to unsigned would pass as a huge one, and
    // zero would divide by zero below.
    if (width < 1 || height < 1)
        return kBadArgument;
    const std::uint32_t w = std::uint32_t(width), h = std::uint32_t(height);
    // Width 1000 gives 3000 bytes a row and 11191 / 3000 = 3 rows; a height of 100 then needs 34
    // strips. From 8192 bytes a row upwards, a strip is a single row.
    const std::uint32_t rowsPerStrip = (3 * w + kStripTarget - 1) / (3 * w);
    short rc = addStripTags(stripCountFor(ceilDiv(h, rowsPerStrip)));
    if (!rc)
        rc = placeDirectory(nullptr, gps);
    // Photometric 2 is RGB in the TIFF standard.
    if (!rc)
        rc = putPhotometric(2);
    return rc;
}

short TIFF_RGBWriter::writeInformation(const Image_RGB* image)
{
    return image ? writeInformation(image->width(), image->height()) : kBadArgument;
}

short TIFF_RGBWriter::writeInformation(int width, int height) { return layout(width, height, false); }

short TIFF_RGBWriter::writeRGB(const Image_RGB* image)
{
    if (!image || !image->data() || image->width() < 1 || image->height() < 1)
        return kBadArgument;
    // Comes before the first strip, since each strip's offset is read from the storage's current
    // position.
    if (short rc = m_subfile->storage().tail())
        return rc;
    if (short rc = initializeSegments())
        return rc;
    const std::uint32_t w = std::uint32_t(image->width()), h = std::uint32_t(image->height());
    // Derived from the strip count, not taken from the layout, so the strips together always cover
    // the height. Nine rows laid out at 4 a strip make 3 strips, which then hold 3 rows each.
    const std::uint32_t rowsPerStrip = ceilDiv(h, m_stripCount);
    const std::uint32_t rowBytes = 3 * w;
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[std::size_t(rowsPerStrip) * rowBytes]);
    if (!buffer) {
        releaseSegments();
        return kNoRoom;
    }
    std::uint32_t row = 0;
    // Stops when the rows run out, even if strips are left: 10 rows over 6 strips make 2 a strip,
    // so five are filled and the sixth stays zero.
    for (std::uint32_t i = 0; i < m_stripCount && row < h; ++i) {
        // The last strip may be short: 100 rows at 3 a strip leave one row for the 34th.
        const std::uint32_t n = std::min(rowsPerStrip, h - row);
        for (std::uint32_t r = 0; r < n; ++r)
            std::memcpy(buffer.get() + std::size_t(r) * rowBytes, image->row(int(row + r)), rowBytes);
        // A failed strip ends the pass before writeSegments, so the directory does not receive a
        // partial set of offsets.
        if (short rc = writeStrip(i, buffer.get(), n * rowBytes)) {
            releaseSegments();
            return rc;
        }
        row += n;
    }
    const short rc = writeSegments(w, h, rowsPerStrip);
    releaseSegments();
    return rc;
}

// storage is taken by value; the GPS subfile is built on this copy and destroyed before it goes
// out of scope.
short TIFF_RGBWriter::writeGPSInfo(const Image_RGB* image, const TIFF_Entry* gpsTemplates, TIFF_Storage storage)
{
    if (!gpsTemplates || !image)
        return kBadArgument;
    if (short rc = layout(image->width(), image->height(), true))
        return rc;
    return writeGPSDirectory(gpsTemplates, storage);
}

// ---- TIFF_PlanarRGBWriter

short TIFF_PlanarRGBWriter::layout(int width, int height, bool gps)
{
    if (width < 1 || height < 1)
        return kBadArgument;
    const std::uint32_t w = std::uint32_t(width), h = std::uint32_t(height);
    // One plane has one byte a pixel, so width 640 gives 8831 / 640 = 13 rows, or 8320 bytes.
    const std::uint32_t rowsPerStrip = (w + kStripTarget - 1) / w;
    // Each plane gets its own full set of strips: height 480 at 13 rows is 37 strips a plane and
    // 111 in all.
    short rc = addStripTags(stripCountFor(3 * ceilDiv(h, rowsPerStrip)));
    // Has to be in the directory before placeDirectory writes it; the value follows once that is
    // done.
    if (!rc && !m_subfile->search(kPlanar))
        rc = kPlanarTemplate.add(*m_subfile);
    if (!rc)
        rc = placeDirectory(nullptr, gps);
    // 2 means separate planes; 1 would mean interleaved samples.
    const std::uint16_t planar = 2;
    if (!rc)
        rc = m_subfile->atPut(kPlanar, &planar);
    if (!rc)
        rc = putPhotometric(2);
    return rc;
}

short TIFF_PlanarRGBWriter::writeInformation(const Image_RGB* image)
{
    return image ? writeInformation(image->width(), image->height()) : kBadArgument;
}

short TIFF_PlanarRGBWriter::writeInformation(int width, int height) { return layout(width, height, false); }

short TIFF_PlanarRGBWriter::writeRGB(const Image_RGB* image)
{
    if (!image || !image->data() || image->width() < 1 || image->height() < 1)
        return kBadArgument;
    // Tests the count left by the layout before the storage is touched. A fresh writer has 0 and
    // passes, so the directory's own count is tested again after initializeSegments.
    if (m_stripCount % 3 != 0)
        return kTagCount;
    if (short rc = m_subfile->storage().tail())
        return rc;
    if (short rc = initializeSegments())
        return rc;
    if (m_stripCount % 3 != 0) {
        releaseSegments();
        return kTagCount;
    }
    const std::uint32_t w = std::uint32_t(image->width()), h = std::uint32_t(image->height());
    // Strips are grouped by plane, so with 111 strips the first green one has index 1 * 37 + 0 =
    // 37.
    const std::uint32_t perPlane = m_stripCount / 3;
    const std::uint32_t rowsPerStrip = ceilDiv(h, perPlane);
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[std::size_t(rowsPerStrip) * w]);
    if (!buffer) {
        releaseSegments();
        return kNoRoom;
    }
    for (std::uint32_t plane = 0; plane < 3; ++plane) {
        std::uint32_t row = 0;
        for (std::uint32_t i = 0; i < perPlane && row < h; ++i) {
            const std::uint32_t n = std::min(rowsPerStrip, h - row);
            std::uint8_t* out = buffer.get();
            for (std::uint32_t r = 0; r < n; ++r) {
                // Starting at the plane's byte and stepping by 3 picks one channel from the
                // interleaved row.
                const std::uint8_t* in = image->row(int(row + r)) + plane;
                for (std::uint32_t x = 0; x < w; ++x)
                    *out++ = in[3 * x];
            }
            if (short rc = writeStrip(plane * perPlane + i, buffer.get(), n * w)) {
                releaseSegments();
                return rc;
            }
            row += n;
        }
    }
    const short rc = writeSegments(w, h, rowsPerStrip);
    releaseSegments();
    return rc;
}

short TIFF_PlanarRGBWriter::writeGPSInfo(const Image_RGB* image, const TIFF_Entry* gpsTemplates, TIFF_Storage storage)
{
    if (!gpsTemplates || !image)
        return kBadArgument;
    if (short rc = layout(image->width(), image->height(), true))
        return rc;
    return writeGPSDirectory(gpsTemplates, storage);
}

// ---- TIFF_YCCWriter

TIFF_YCCWriter::TIFF_YCCWriter(TIFF_Subfile& subfile)
    : TIFF_Writer(subfile), m_gps(nullptr), m_h(2), m_v(1),
      m_positioning(2), m_coefficients{kImageBT601Coefficients[0], kImageBT601Coefficients[1],
                                       kImageBT601Coefficients[2]}
{
}

short TIFF_YCCWriter::storeYCCParams(short h, short v, short positioning, const Image_Rational* coefficients,
                                     short& outH, short& outV, short& outPositioning, Image_Rational* outCoefficients)
{
    if ((h != 1 && h != 2) || (v != 1 && v != 2) || h < v)
        return kBadArgument;
    outH = h;
    outV = v;
    if (positioning != 1 && positioning != 2)
        return kBadArgument;
    outPositioning = positioning;
    if (!coefficients)
        coefficients = kImageBT601Coefficients;
    // Weights that the colour converters cannot divide by are refused before anything is copied.
    if (coefficients[0].denominator && coefficients[1].denominator && coefficients[2].denominator &&
        !TIFF_YCCReader::usableCoefficients(coefficients))
        return kBadArgument;
    // The test above judges only weights with three nonzero denominators, so a zero one is refused
    // here.
    for (int i = 2; i >= 0; --i) {
        if (coefficients[i].denominator == 0)
            return kBadArgument;
        outCoefficients[i] = coefficients[i];
    }
    return kOK;
}

// Serves callers that lay out by plain width and height or pass RGB pixels; the overloads taking
// an Image_YCC replace these values with the image's own.
short TIFF_YCCWriter::setYCCParams(short h, short v, short positioning, const Image_Rational* coefficients)
{
    return storeYCCParams(h, v, positioning, coefficients, m_h, m_v, m_positioning, m_coefficients);
}

// coefficients points into the writer, so it lasts as long as the writer and shows later changes.
short TIFF_YCCWriter::getYCCParams(short& h, short& v, short& positioning, const Image_Rational*& coefficients) const
{
    h = m_h;
    v = m_v;
    positioning = m_positioning;
    coefficients = m_coefficients;
    return kOK;
}

short TIFF_YCCWriter::takeParams(const Image_YCC* image)
{
    if (!image)
        return kBadArgument;
    m_h = image->h();
    m_v = image->v();
    m_positioning = image->positioning();
    std::memcpy(m_coefficients, image->coefficients(), sizeof m_coefficients);
    return kOK;
}

short TIFF_YCCWriter::layout(std::uint32_t width, std::uint32_t height, const TIFF_Entry* extra, bool gps)
{
    // Cuts down to whole sampling units: width 641 with h = 2 becomes 640. A size below one unit
    // becomes 0 and is refused.
    const std::uint32_t w = width / std::uint32_t(m_h) * std::uint32_t(m_h);
    const std::uint32_t h = height / std::uint32_t(m_v) * std::uint32_t(m_v);
    if (w == 0 || h == 0)
        return kBadArgument;
    // Bytes in one unit row, which is v luma lines plus their chroma. For 2x2 that is (1 + 2) * w:
    // two luma lines and two half-width chroma lines.
    const std::uint32_t unit = (2 / std::uint32_t(m_h) + std::uint32_t(m_v)) * w;
    // Counts unit rows first and then multiplies by v. Width 640 at 2x2 has 1920-byte unit rows,
    // so 5 of them make 10 image rows.
    const std::uint32_t rowsPerStrip = (unit + kStripTarget - 1) / unit * std::uint32_t(m_v);
    short rc = addStripTags(stripCountFor(ceilDiv(h, rowsPerStrip)));
    if (!rc)
        rc = placeDirectory(extra, gps);
    // The caller's table may lack any of these three tags, so each is put only if the directory
    // has it.
    if (!rc && m_subfile->search(kCoefficients))
        rc = m_subfile->atPut(kCoefficients, m_coefficients);
    const std::uint16_t sub[2] = {std::uint16_t(m_h), std::uint16_t(m_v)};
    if (!rc && m_subfile->search(kSubSampling))
        rc = m_subfile->atPut(kSubSampling, sub);
    const std::uint16_t positioning = std::uint16_t(m_positioning);
    if (!rc && m_subfile->search(kPositioning))
        rc = m_subfile->atPut(kPositioning, &positioning);
    // Photometric 6 is YCbCr.
    if (!rc)
        rc = putPhotometric(6);
    return rc;
}

short TIFF_YCCWriter::writeInformation(const Image_YCC* image) { return writeInformation(image, theYCCTemplate); }

short TIFF_YCCWriter::writeInformation(const Image_YCC* image, const TIFF_Entry* extra)
{
    // Also refuses a null image, so it must come before width() and height() are read.
    if (short rc = takeParams(image))
        return rc;
    return writeInformation(std::uint32_t(image->width()), std::uint32_t(image->height()), extra);
}

short TIFF_YCCWriter::writeInformation(std::uint32_t width, std::uint32_t height, const TIFF_Entry* extra)
{
    return layout(width, height, extra, false);
}

// Packs v lines into units of h * v luma bytes followed by one Cb and one Cr. At 2x2 and width 4
// the output is two lumas from the top line, two from the bottom, Cb, Cr, then the same again: 12
// bytes. y must be a multiple of v, the width a multiple of h, and out must hold a whole unit row.
void TIFF_YCCWriter::packUnitRow(const Image_YCC& image, int y, std::uint8_t* out)
{
    const int w = image.width(), h = image.h(), v = image.v();
    const std::uint8_t* y0 = image.y() + std::size_t(y) * std::size_t(w);
    // Read only when v is 2; with v = 1 it may point past the last line.
    const std::uint8_t* y1 = y0 + w;
    const std::size_t chromaRow = std::size_t(y / v) * std::size_t(image.chromaWidth());
    const std::uint8_t* cb = image.cb() + chromaRow;
    const std::uint8_t* cr = image.cr() + chromaRow;
    for (int x = 0; x < w; x += h) {
        for (int i = 0; i < h; ++i)
            *out++ = y0[x + i];
        if (v == 2)
            for (int i = 0; i < h; ++i)
                *out++ = y1[x + i];
        *out++ = cb[x / h];
        *out++ = cr[x / h];
    }
}

short TIFF_YCCWriter::writeYCC(const Image_YCC* image)
{
    if (!image || !image->hasPlanes())
        return kBadArgument;
    const int h = image->h(), v = image->v();
    // Partial units are refused because packUnitRow steps by whole ones. Sampling comes from the
    // image here, so it must equal what the layout put into the directory.
    if (image->width() < 1 || image->height() < 1 || image->width() % h || image->height() % v)
        return kBadArgument;
    if (short rc = m_subfile->storage().tail())
        return rc;
    if (short rc = initializeSegments())
        return rc;
    const std::uint32_t width = std::uint32_t(image->width()), height = std::uint32_t(image->height());
    const std::uint32_t unit = (2 / std::uint32_t(h) + std::uint32_t(v)) * width;
    // Strips hold whole unit rows, so with two lines a unit row the rows of a strip stay even.
    const std::uint32_t rowsPerStrip = ceilDiv(ceilDiv(height, m_stripCount), std::uint32_t(v)) * std::uint32_t(v);
    std::unique_ptr<std::uint8_t[]> line(new (std::nothrow) std::uint8_t[unit]);
    if (!line) {
        releaseSegments();
        return kNoRoom;
    }
    TIFF_Storage& storage = m_subfile->storage();
    std::uint32_t row = 0;
    for (std::uint32_t i = 0; i < m_stripCount && row < height; ++i) {
        const std::uint32_t n = std::min(rowsPerStrip, height - row);
        // The strip is streamed one unit row at a time to keep the buffer small, so its offset and
        // size are noted here and not through writeStrip.
        m_stripOffsets[i] = storage.position();
        // n is a multiple of v, so the division is exact: 10 rows at v = 2 and 1920 bytes a unit
        // row give 9600.
        m_stripByteCounts[i] = n / std::uint32_t(v) * unit;
        for (std::uint32_t r = 0; r < n; r += std::uint32_t(v)) {
            packUnitRow(*image, int(row + r), line.get());
            if (short rc = storage.writeByte(unit, line.get())) {
                releaseSegments();
                return rc;
            }
        }
        row += n;
    }
    const short rc = writeSegments(width, height, rowsPerStrip);
    releaseSegments();
    return rc;
}

// Converts strip by strip with the writer's own sampling and weights, so the whole YCC image is
// never in memory. Errors collect in rc, which leaves one release at the end.
short TIFF_YCCWriter::writeRGB(const Image_RGB* image)
{
    if (!image || !image->data() || image->width() < 1 || image->height() < 1)
        return kBadArgument;
    if (short rc = m_subfile->storage().tail())
        return rc;
    if (short rc = initializeSegments())
        return rc;
    std::unique_ptr<Image_ColorConverter> converter(Image_ColorConverter::rgb2ycc(m_coefficients));
    if (!converter) {
        releaseSegments();
        return kNoRoom;
    }
    short rc = converter->initialize(image, 0, 0, image->width(), image->height());
    const std::uint32_t h = std::uint32_t(m_h), v = std::uint32_t(m_v);
    // Rounds up where layout rounds down, so no source column is lost: 641 becomes 642 at h = 2,
    // and writeSegments records that width.
    const std::uint32_t width = (std::uint32_t(image->width()) + h - 1) / h * h;
    // The strip image holds whole unit rows; an odd last row is completed by the converter's padding, and the
    // directory records the height as coded.
    const std::uint32_t height = (std::uint32_t(image->height()) + v - 1) / v * v;
    const std::uint32_t unit = (2 / h + v) * width;
    // Rounded twice to stay a multiple of v: 482 rows over 48 strips give 11, which becomes 12 at
    // v = 2.
    const std::uint32_t rowsPerStrip = ceilDiv(ceilDiv(height, m_stripCount), v) * v;
    std::unique_ptr<Image_YCC> strip(new (std::nothrow) Image_YCC(m_h, m_v));
    std::unique_ptr<std::uint8_t[]> line(new (std::nothrow) std::uint8_t[unit]);
    if (!rc && (!strip || !line))
        rc = kNoRoom;
    if (!rc) {
        strip->setPositioning(m_positioning);
        rc = strip->setCoefficients(m_coefficients);
    }
    if (!rc)
        rc = strip->create(int(width), int(rowsPerStrip));
    TIFF_Storage& storage = m_subfile->storage();
    std::uint32_t row = 0;
    for (std::uint32_t i = 0; !rc && i < m_stripCount && row < height; ++i) {
        const std::uint32_t n = std::min(rowsPerStrip, height - row);
        // The arguments are the same for each strip, so the converter itself has to keep its place
        // in the source.
        rc = converter->copy(strip.get(), 0, 0);
        if (!rc)
            rc = converter->padImage(strip.get());
        m_stripOffsets[i] = storage.position();
        m_stripByteCounts[i] = n / v * unit;
        for (std::uint32_t r = 0; !rc && r < n; r += v) {
            // r counts from the top of the strip image, which is refilled each time; writeYCC
            // instead adds the image row.
            packUnitRow(*strip, int(r), line.get());
            rc = storage.writeByte(unit, line.get());
        }
        row += n;
    }
    if (!rc)
        rc = writeSegments(width, height, rowsPerStrip);
    releaseSegments();
    return rc;
}

short TIFF_YCCWriter::writeGPSInfo(const Image_YCC* image, const TIFF_Entry* gpsTemplates, TIFF_Storage storage)
{
    if (!gpsTemplates)
        return kBadArgument;
    // Catches a null image before its size is read for the layout.
    if (short rc = takeParams(image))
        return rc;
    if (short rc = layout(std::uint32_t(image->width()), std::uint32_t(image->height()), theYCCTemplate, true))
        return rc;
    return writeGPSDirectory(gpsTemplates, storage);
}
