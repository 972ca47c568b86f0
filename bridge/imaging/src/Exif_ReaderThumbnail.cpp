// Thumbnail decoding of the Exif readers: IFD1's JPEG thumbnail into YCbCr and RGB images, DIBs and pixel maps.
#include <cstring>
#include <memory>
#include <new>

#include "imaging/ExifEntries.h"
#include "imaging/Exif_Reader.h"
#include "imaging/Image_ColorConverter.h"
#include "imaging/Image_Layouts.h"
#include "imaging/ImagingResult.h"
#include "imaging/JPEG_JIFReader.h"

using namespace imaging;

namespace {

constexpr std::uint32_t kMaxCompThumbnail = 65535;
constexpr int kJpegKind = 7;

// A LONG, count 1 entry: 1 when it is one, 0 when absent, -1 when of another type or count.
int longEntry(const TIFF_Subfile& dir, std::uint16_t tag, std::uint32_t& value)
{
    // Keeps absent apart from malformed, because readCompThumbnail answers the two with different
    // codes.
    const TIFF_DirectoryEntry* entry = dir.search(tag);
    if (!entry)
        return 0;
    if (entry->type != 4 || entry->count != 1)
        return -1;
    value = entry->value;
    return 1;
}

}  // namespace

// PhotometricInterpretation decides when it is present, even beside a JPEG offset: 2 means RGB
// strips, 6 YCbCr strips, and -1 marks an entry that is not a single SHORT. Without it, an offset
// tag means kJpegKind. The result 0 covers no IFD1, neither tag, or a stored value of 0.
int Exif_Reader::thumbnailKind() const
{
    if (!m_ifd1)
        return 0;
    if (const TIFF_DirectoryEntry* photometric = m_ifd1->search(ExifTag::PhotometricInterpretation))
        return photometric->type == 3 && photometric->count == 1 ? photometric->shorts[0] : -1;
    return m_ifd1->search(ExifTag::JPEGInterchangeFormat) ? kJpegKind : 0;
}

// Decodes the JPEG thumbnail into a new image that the caller owns. The length is judged before a
// missing offset is reported, so a malformed or oversized length decides the code first.
short Exif_Reader::readCompThumbnail(Image_YCC*& out) const
{
    out = nullptr;
    if (!m_ifd1)
        return kWrongState;
    std::uint32_t offset = 0, length = 0;
    const int hasOffset = longEntry(*m_ifd1, ExifTag::JPEGInterchangeFormat, offset);
    if (hasOffset < 0)
        return kTiffParameter;
    const int hasLength = longEntry(*m_ifd1, ExifTag::JPEGInterchangeFormatLength, length);
    if (hasLength == 0)
        return kUnsupported;
    if (hasLength < 0)
        return kTiffParameter;
    if (length > kMaxCompThumbnail)
        return kThumbnailTooLong;
    // getCompThumbnail returns kOK without writing when the offset is absent or 0, so both must be
    // refused here, before the buffer is parsed as a JPEG. A length under 4 is refused as well.
    if (hasOffset == 0 || offset == 0 || length < 4)
        return kUnsupported;
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[length]);
    MemoStream thumbnail;
    if (!bytes || thumbnail.initialize(length))
        return kNoRoom;
    if (short rc = getCompThumbnail(bytes.get(), length))
        return rc;
    thumbnail.from(length, bytes.get());
    thumbnail.movePosition(0);
    JPEG_JIFReader jif(thumbnail);
    if (short rc = jif.analyze())
        return rc;
    return jif.readYCC(out);
}

// No IFD1 gives kOK with out null, so a caller has to test out as well as the code. Otherwise the
// strip kinds come straight from the TIFF readers, and a JPEG is decoded to YCbCr first and then
// converted.
short Exif_Reader::readThumbnail(Image_RGB*& out) const
{
    out = nullptr;
    if (!m_ifd1)
        return kOK;
    const int kind = thumbnailKind();
    if (kind == 2 || kind == 6)
        return readUncompThumbnail(out);
    if (kind != kJpegKind)
        return kind == 0 ? kTiffParameter : kUnsupported;
    Image_YCC* ycc = nullptr;
    if (short rc = readCompThumbnail(ycc))
        return rc;
    std::unique_ptr<Image_YCC> image(ycc);
    out = image->asRGB();
    return out ? kOK : kNoRoom;
}

// The result has a horizontal subsampling of 2 and a vertical one of v, whatever the source. As in
// the RGB form, a missing IFD1 gives kOK and a null out.
short Exif_Reader::readThumbnail(Image_YCC*& out, short v) const
{
    out = nullptr;
    if (v != 1 && v != 2)
        return kBadArgument;
    if (!m_ifd1)
        return kOK;
    const int kind = thumbnailKind();
    std::unique_ptr<Image_YCC> image;
    if (kind == 2) {
        Image_RGB* rgb = nullptr;
        if (short rc = readUncompThumbnail(rgb))
            return rc;
        std::unique_ptr<Image_RGB> raster(rgb);
        image.reset(new (std::nothrow) Image_YCC(2, v));
        if (!image)
            return kNoRoom;
        if (v == 2)
            image->setPositioning(1);
        // Sizes are rounded up to whole chroma blocks: 161 x 121 becomes 162 x 122 with v = 2, but
        // 162 x 121 with v = 1, where each line has its own chroma.
        const int height = v == 2 ? (raster->height() + 1) & ~1 : raster->height();
        if (short rc = image->create((raster->width() + 1) & ~1, height))
            return rc;
        if (short rc = image->copyFromRGB(raster.get()))
            return rc;
    } else if (kind == 6) {
        Image_YCC* ycc = nullptr;
        if (short rc = readUncompThumbnail(ycc))
            return rc;
        image.reset(ycc);
    } else if (kind == kJpegKind) {
        Image_YCC* ycc = nullptr;
        if (short rc = readCompThumbnail(ycc))
            return rc;
        image.reset(ycc);
    } else {
        return kind == 0 ? kTiffParameter : kUnsupported;
    }
    // Strip and JPEG thumbnails keep the subsampling they were stored with, so they are resampled
    // here when it differs from 2 by v. The RGB branch already made its image to fit.
    if (image->h() != 2 || image->v() != v) {
        std::unique_ptr<Image_YCC> copy(image->copy(2, v));
        if (!copy)
            return kNoRoom;
        image = std::move(copy);
    }
    out = image.release();
    return kOK;
}

// Takes ownership of converter, which is freed on every path, including a failed decode. A null
// converter is reported only after decoding, so a decode error takes precedence over kNoRoom.
short Exif_Reader::convertThumbnail(Image_RGB& raster, Image_ColorConverter* converter) const
{
    std::unique_ptr<Image_ColorConverter> owned(converter);
    Image_YCC* ycc = nullptr;
    if (short rc = readCompThumbnail(ycc))
        return rc;
    std::unique_ptr<Image_YCC> image(ycc);
    if (!converter)
        return kNoRoom;
    // These settings must be on the image before copy reads it; the coefficients are the ones the
    // callers built the converter with.
    image->setCoefficients(kImageBT601Coefficients);
    image->setPositioning(2);
    if (short rc = converter->initialize(&raster, 0, 0, raster.width(), raster.height()))
        return rc;
    return converter->copy(image.get(), 0, 0);
}

short Exif_Reader::uncompressedRaster(std::unique_ptr<Image_RGB>& raster) const
{
    const int kind = thumbnailKind();
    Image_RGB* rgb = nullptr;
    const short rc = kind == 2 || kind == 6 ? readUncompThumbnail(rgb) : kind == 0 ? kTiffParameter : kUnsupported;
    // The raster takes over the pointer whatever the code; on failure the caller returns before
    // looking at it.
    raster.reset(rgb);
    return rc;
}

// A missing IFD1 gives kOK and leaves dib untouched. Strip thumbnails are decoded first and take
// their size from the decoded raster, while JPEG ones take it from thumbnailWidth and
// thumbnailHeight and are decoded inside the callback, straight into the DIB's raster.
short Exif_Reader::readThumbnail(void* dib, std::uint32_t size) const
{
    if (!m_ifd1)
        return kOK;
    if (thumbnailKind() != kJpegKind) {
        std::unique_ptr<Image_RGB> source;
        if (short rc = uncompressedRaster(source))
            return rc;
        // RGB rows go in bottom-up with the byte order reversed.
        return fillDIB(dib, size, source->width(), source->height(), [&](Image_RGB& out) {
            for (int y = 0; y < source->height(); ++y) {
                const std::uint8_t* s = source->row(y);
                // In a 120 line image, source row 0 lands in row 119 of the DIB and source row 119
                // in row 0.
                std::uint8_t* d = out.row(source->height() - 1 - y);
                for (int x = 0; x < source->width(); ++x, s += 3, d += 3) {
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                }
            }
            return kOK;
        });
    }
    const int w = thumbnailWidth(), h = thumbnailHeight();
    if (w < 1 || h < 1)
        return kUnsupported;
    return fillDIB(dib, size, w, h, [this](Image_RGB& raster) {
        return convertThumbnail(raster, Image_ColorConverter::ycc2dib(kImageBT601Coefficients));
    });
}

// Follows the same two routes as the DIB form, but rows stay top-down.
short Exif_Reader::readThumbnail(void* pixMap) const
{
    if (!m_ifd1)
        return kOK;
    if (thumbnailKind() != kJpegKind) {
        std::unique_ptr<Image_RGB> source;
        if (short rc = uncompressedRaster(source))
            return rc;
        return fillPixMap(pixMap, source->width(), source->height(), [&](Image_RGB& out) {
            for (int y = 0; y < source->height(); ++y) {
                const std::uint8_t* s = source->row(y);
                std::uint8_t* d = out.row(y);
                for (int x = 0; x < source->width(); ++x, s += 3, d += 4) {
                    // A pixel map pixel is four bytes, a zero followed by red, green and blue, so
                    // the source moves by 3 while the target moves by 4.
                    d[0] = 0;
                    std::memcpy(d + 1, s, 3);
                }
            }
            return kOK;
        });
    }
    const int w = thumbnailWidth(), h = thumbnailHeight();
    if (w < 1 || h < 1)
        return kUnsupported;
    return fillPixMap(pixMap, w, h, [this](Image_RGB& raster) {
        return convertThumbnail(raster, Image_ColorConverter::ycc2pix(kImageBT601Coefficients));
    });
}
