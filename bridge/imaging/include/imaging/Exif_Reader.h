#pragma once
// The common base of the Exif readers: the chain of Exif directories read from a TIFF storage, and the
// thumbnail queries over IFD1. Decoding a thumbnail into pixels is not part of this reader.
#include <cstdint>
#include <memory>

#include "imaging/IO_Stream.h"
#include "imaging/Image_Buffers.h"
#include "imaging/TIFF_Storage.h"
#include "imaging/TIFF_Subfile.h"

class Image_ColorConverter;

class Exif_Reader {
public:
    explicit Exif_Reader(IO_Stream& stream);
    ~Exif_Reader();
    Exif_Reader(const Exif_Reader&) = delete;
    Exif_Reader& operator=(const Exif_Reader&) = delete;

    void releaseSubfiles();
    short initializeSubfiles(TIFF_Storage& storage, bool tiffOnly);

    // The stream the reader was made on (copyists read the source's data through it).
    IO_Stream& stream() const { return *m_stream; }

    TIFF_Subfile* ifd0() const { return m_ifd0; }
    TIFF_Subfile* ifd1() const { return m_ifd1; }
    TIFF_Subfile* exifIFD() const { return m_exif; }
    TIFF_Subfile* gpsIFD() const { return m_gps; }
    TIFF_Subfile* ifd1ExifIFD() const { return m_ifd1Exif; }
    TIFF_Subfile* ifd1GpsIFD() const { return m_ifd1Gps; }
    TIFF_Subfile* interoperabilityIFD() const { return m_interop; }

    // Thumbnail queries (IFD1 describes the thumbnail).
    short thumbnailOrientation() const;
    short thumbnailWidth() const;
    short thumbnailHeight() const;
    // Copies the JPEG thumbnail (its offset counts from the TIFF header) into buffer.
    short getCompThumbnail(void* buffer, std::uint32_t size) const;

    // Thumbnail decoding. The caller deletes the image; out is null on failure and without IFD1.
    short readCompThumbnail(Image_YCC*& out) const;
    short readThumbnail(Image_RGB*& out) const;
    short readThumbnail(Image_YCC*& out, short v) const;
    // A bottom-up 24-bit device-independent bitmap, 40-byte header first.
    short readThumbnail(void* dib, std::uint32_t size) const;
    // Into the caller's 64-byte pixel-map record.
    short readThumbnail(void* pixMap) const;

    // The single SHORT or LONG value of tag in dir; false when absent, of another type or count.
    static bool integerValue(const TIFF_Subfile& dir, std::uint16_t tag, std::uint32_t& value);

protected:
    short imageOrientationOf(const TIFF_Subfile* dir) const;

    IO_Stream* m_stream;
    TIFF_Subfile* m_ifd0;
    TIFF_Subfile* m_ifd1;
    TIFF_Subfile* m_exif;
    TIFF_Subfile* m_gps;
    TIFF_Subfile* m_ifd1Exif;
    TIFF_Subfile* m_ifd1Gps;
    TIFF_Subfile* m_interop;

private:
    short thumbnailFrameSize(bool width) const;
    // The kind from IFD1: 2 RGB, 6 YCbCr, 7 JPEG (no PhotometricInterpretation, a JPEGInterchangeFormat),
    // another photometric value as it stands, or 0 when neither tag is there.
    int thumbnailKind() const;
    // An uncompressed (RGB or YCbCr strip) thumbnail; needs the TIFF image readers.
    short readUncompThumbnail(Image_RGB*& out) const;
    short readUncompThumbnail(Image_YCC*& out) const;
    short convertThumbnail(Image_RGB& raster, Image_ColorConverter* converter) const;
    short uncompressedRaster(std::unique_ptr<Image_RGB>& raster) const;
};
