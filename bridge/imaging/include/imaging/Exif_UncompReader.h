#pragma once
// Reads an Exif TIFF file, or any TIFF stream (such as a re-headed maker note), held in a stream.
#include <cstdint>

#include "imaging/Exif_Reader.h"
#include "imaging/Image_Buffers.h"

class TIFF_RGBReader;
class TIFF_YCCReader;

class Exif_UncompReader : public Exif_Reader {
public:
    explicit Exif_UncompReader(IO_Stream& stream);
    ~Exif_UncompReader();

    short open();      // an Exif TIFF file: IFD0 must point at an Exif IFD
    short openTiff();  // any TIFF stream: IFD0 and its chain, no Exif IFD
    void close();

    // The TIFF header is at the start of the stream.
    std::uint32_t tiffHeaderPosition() const { return 0; }
    // "II" or "MM"; 0 while not open.
    std::uint16_t byteOrder() const { return m_storage.fileByteOrder(); }

    bool hasRGB() const;
    bool hasYCC() const;
    short imageWidth() const;
    short imageHeight() const;
    short imageOrientation() const;

    // The primary image (IFD0), uncompressed RGB or YCbCr. The line forms keep their reader from the first band
    // to the band that completes the image (or a failure).
    short readRGB(Image_RGB*& out);
    short readRGBLines(Image_RGB*& out, std::uint32_t maxLines);
    short readYCCLines(Image_YCC*& out, std::uint32_t maxLines);
    short readYCC(Image_YCC*& out);
    // Into a caller's 24-bit DIB of size bytes (header written after the pixels), or a caller's 32-bit PixMap.
    short readImageDIB(void* dib, std::uint32_t size);
    short readImagePixMap(void* pixMap);

    // IFD0, Exif IFD and so on of a primary YCbCr image: the tags that must be present.
    static const std::uint16_t thePrimaryYCCTags[];

private:
    short openAs(bool tiffOnly);
    bool photometricIs(std::uint32_t value) const;
    short dimension(std::uint16_t tag) const;
    void releaseLineReaders();
    short analyzeYCC(TIFF_YCCReader& reader) const;
    // Converts the whole image into raster (type 1 or 2) with the matching YCbCr converter, or copies RGB bands.
    short readIntoRaster(Image_RGB& raster);

    TIFF_Storage m_storage;
    TIFF_RGBReader* m_rgbLines;
    TIFF_YCCReader* m_yccLines;
};
