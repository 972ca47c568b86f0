/*
 * Puts one set of getters over two kinds of reader, which is possible because both share the
 * directory chain of Exif_Reader. Call open first: the size and kind getters only return stored
 * fields, while the tag getters go through private helpers that take a directory and a tag. Tag
 * getters hand the value back through a parameter and use the short result for status.
 */
#pragma once
// Answers the common questions about an Exif image without the caller knowing whether the stream holds a JPEG
// or a TIFF file: opens whichever Exif reader fits, classifies the primary image and the thumbnail, and reads
// the usual IFD0 and Exif IFD tags, each checked for type and count.
#include <cstdint>

#include "imaging/IO_Stream.h"

class Exif_CompReader;
class Exif_UncompReader;
class TIFF_Subfile;

class Exif_Information {
public:
    // Image kinds.
    static constexpr short kImageJPEG = 1, kImageRGBChunky = 2, kImageRGBPlanar = 3, kImageYCC = 4;
    // Thumbnail kinds.
    static constexpr short kThumbnailNone = 0, kThumbnailRGBChunky = 1, kThumbnailRGBPlanar = 2, kThumbnailYCC = 3,
                           kThumbnailJPEG = 4;

    // The stream is taken by reference and not copied, so it must outlive this object.
    explicit Exif_Information(IO_Stream& stream);
    ~Exif_Information();
    // A copy would share the raw reader pointers, leaving two objects to delete the same readers.
    Exif_Information(const Exif_Information&) = delete;
    Exif_Information& operator=(const Exif_Information&) = delete;

    short open();
    void close();

    short imageKind() const { return m_imageKind; }
    short imageWidth() const { return m_imageWidth; }
    short imageHeight() const { return m_imageHeight; }
    short horizontalSubsampling() const { return m_subsamplingH; }
    short verticalSubsampling() const { return m_subsamplingV; }
    // Numbered differently from imageKind, so the two must not be compared: JPEG is 4 here but 1
    // there, and chunky RGB is 1 here but 2 there.
    short thumbnailKind() const { return m_thumbnailKind; }
    short thumbnailWidth() const { return m_thumbnailWidth; }
    short thumbnailHeight() const { return m_thumbnailHeight; }
    std::uint32_t thumbnailLength() const { return m_thumbnailLength; }
    Exif_CompReader* compReader() const { return m_compReader; }
    Exif_UncompReader* uncompReader() const { return m_uncompReader; }

    short imageOrientation(short& value) const;
    short getImageMakeCount(int& count) const;
    short imageMake(std::uint8_t* buffer, std::uint32_t size) const;
    short getImageModelCount(int& count) const;
    short imageModel(std::uint8_t* buffer, std::uint32_t size) const;
    // The version is four characters, such as 0230, with no terminator, so the buffer is not a C
    // string.
    short imageExifVersion(std::uint8_t* buffer, std::uint32_t size) const;
    short imageDateTimeOriginal(std::uint8_t* buffer, std::uint32_t size) const;
    short imageDateTimeDigitized(std::uint8_t* buffer, std::uint32_t size) const;
    short imageComponentsConfiguration(std::uint8_t* buffer, std::uint32_t size) const;
    // Rationals: numerator then denominator, both 0 when the read fails.
    short imageCompressedBitsPerPixel(int* value) const;
    // An APEX value, not seconds: 6/1 means 2 to the power -6, or 1/64 s. It is signed because
    // exposures longer than one second give negative values.
    short imageShutterSpeedValue(int* value) const;
    short imageApertureValue(std::uint32_t* value) const;
    short imageBrightnessValue(int* value) const;
    short imageExposureBiasValue(int* value) const;
    short imageMaxApertureValue(int* value) const;
    short imageSubjectDistance(int* value) const;
    short imageMeteringMode(short& value) const;
    short imageLightSource(short& value) const;
    short imageFlash(short& value) const;
    short imageFocalLength(int* value) const;
    short imageExposureTime(int* value) const;
    // Needs room for two ints: f/2.8 may arrive as 28 and 10. Test the denominator for 0 before
    // dividing.
    short imageFNumber(int* value) const;

private:
    void deleteReaders();
    short classifyImage();
    short classifyThumbnail();
    short textValue(const TIFF_Subfile* dir, std::uint16_t tag, std::uint8_t* buffer, std::uint32_t size) const;
    short textCount(const TIFF_Subfile* dir, std::uint16_t tag, int& count) const;
    short fixedValue(const TIFF_Subfile* dir, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                     std::uint8_t* buffer, std::uint32_t size) const;
    short shortValue(const TIFF_Subfile* dir, std::uint16_t tag, short& value) const;
    // The untyped pointer lets signed and unsigned pairs share one helper, with type telling them
    // apart.
    short rationalValue(std::uint16_t tag, std::uint16_t type, void* value) const;

    IO_Stream* m_stream;
    Exif_CompReader* m_compReader;
    Exif_UncompReader* m_uncompReader;
    TIFF_Subfile* m_ifd0;
    TIFF_Subfile* m_ifd1;
    TIFF_Subfile* m_exif;
    short m_imageKind;
    short m_imageWidth;
    short m_imageHeight;
    short m_subsamplingH;
    short m_subsamplingV;
    short m_thumbnailKind;
    short m_thumbnailWidth;
    short m_thumbnailHeight;
    std::uint32_t m_thumbnailLength;
};
