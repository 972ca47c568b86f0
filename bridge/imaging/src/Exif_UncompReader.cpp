#include "imaging/Exif_UncompReader.h"

#include "imaging/ExifEntries.h"
#include "imaging/ImagingResult.h"

using namespace imaging;

Exif_UncompReader::Exif_UncompReader(IO_Stream& stream) : Exif_Reader(stream), m_storage(stream) {}

short Exif_UncompReader::openAs(bool tiffOnly)
{
    close();
    const short rc = initializeSubfiles(m_storage, tiffOnly);
    if (rc)
        close();
    return rc;
}

short Exif_UncompReader::open() { return openAs(false); }

short Exif_UncompReader::openTiff() { return openAs(true); }

void Exif_UncompReader::close()
{
    releaseSubfiles();
    // A fresh storage on the same stream: the next open reads the header again instead of finding it open.
    m_storage = TIFF_Storage(*m_stream);
}

bool Exif_UncompReader::photometricIs(std::uint32_t wanted) const
{
    std::uint32_t value = 0;
    return m_ifd0 && integerValue(*m_ifd0, ExifTag::PhotometricInterpretation, value) && value == wanted;
}

bool Exif_UncompReader::hasRGB() const { return photometricIs(2); }

bool Exif_UncompReader::hasYCC() const { return photometricIs(6); }

short Exif_UncompReader::dimension(std::uint16_t tag) const
{
    if (!m_ifd0)
        return kWrongState;
    std::uint32_t value = 0;
    return integerValue(*m_ifd0, tag, value) ? short(value) : 0;
}

short Exif_UncompReader::imageWidth() const { return dimension(ExifTag::ImageWidth); }

short Exif_UncompReader::imageHeight() const { return dimension(ExifTag::ImageLength); }

short Exif_UncompReader::imageOrientation() const { return m_ifd0 ? imageOrientationOf(m_ifd0) : kWrongState; }
