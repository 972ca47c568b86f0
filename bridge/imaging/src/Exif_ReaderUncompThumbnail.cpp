// The strip thumbnails of IFD1, read by the TIFF image readers.
#include "imaging/Exif_Reader.h"

#include "imaging/ExifEntries.h"
#include "imaging/ImagingResult.h"
#include "imaging/TIFF_Reader.h"

using namespace imaging;

namespace {

// A YCbCr thumbnail must give its subsampling.
const std::uint16_t kYCCThumbnailTags[] = {258, 259, 277, 278, 296, 530, 0};

}  // namespace

// Both strip kinds end as RGB, the YCbCr one through its reader's own conversion. analyze has to
// succeed before a read, and the caller owns the image.
short Exif_Reader::readUncompThumbnail(Image_RGB*& out) const
{
    out = nullptr;
    if (!m_ifd1)
        return kWrongState;
    switch (thumbnailKind()) {
    case 2: {
        TIFF_RGBReader reader(*m_ifd1);
        if (short rc = reader.analyze())
            return rc;
        return reader.readRGB(out);
    }
    case 6: {
        TIFF_YCCReader reader(*m_ifd1);
        if (short rc = reader.analyze(kYCCThumbnailTags, Exif_UncompYCCEntries))
            return rc;
        return reader.readRGB(out);
    }
    default: return kUnsupported;
    }
}

short Exif_Reader::readUncompThumbnail(Image_YCC*& out) const
{
    out = nullptr;
    if (!m_ifd1)
        return kWrongState;
    // RGB strips are refused instead of converted, which is why the YCbCr form of readThumbnail
    // reads kind 2 as RGB and converts it itself.
    if (thumbnailKind() != 6)
        return kUnsupported;
    TIFF_YCCReader reader(*m_ifd1);
    if (short rc = reader.analyze(kYCCThumbnailTags, Exif_UncompYCCEntries))
        return rc;
    return reader.readYCC(out);
}
