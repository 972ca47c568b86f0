#pragma once
// Reads the Exif metadata of a JPEG file (the APP1 "Exif" segment) or of a HEIF file's Exif item held in a
// stream: walks the marker segments, opens the TIFF structure inside the segment through a window on the
// stream, and records the APP2 segments.
#include <cstdint>

#include "imaging/Exif_Reader.h"
#include "imaging/JPEG_JIFReader.h"

class Exif_CompReader : public Exif_Reader {
public:
    static constexpr int kMaxAPP2 = 512;

    explicit Exif_CompReader(IO_Stream& stream);
    ~Exif_CompReader();

    short open();
    short openView();
    short openForHeif(std::uint64_t offset, std::uint64_t length);
    short readApp1ExifData(std::uint64_t length);
    short readSegment(std::uint16_t marker);
    short readAPP1();
    short readAPP2();
    short readAPP2(short index, void* buffer, std::uint16_t bufferSize);
    short checkComplete() const;
    void close();

    short imageOrientation() const;
    short imageWidth() const;
    short imageHeight() const;
    std::uint16_t GetSOFWidth() const { return m_jif.frameWidth(); }
    std::uint16_t GetSOFHeight() const { return m_jif.frameHeight(); }
    std::uint32_t GetPixelXDimension() const;
    std::uint32_t GetPixelYDimension() const;
    void SetImageSizeMode(short mode) { m_imageSizeMode = mode; }
    short GetImageSizeMode() const { return m_imageSizeMode; }

    // Decoding of the primary image with the Exif colour parameters: the components follow
    // ComponentsConfiguration, the images get the Exif coefficients and positioning. 1001 unless the reader is
    // open with IFD0 and an Exif IFD. readYCC and the raster forms deliver the Exif image size.
    short readParams(std::uint8_t* assign, TIFF_Rational* coefficients, std::uint16_t& positioning);
    short readYCC(Image_YCC*& out);
    short readYCCLines(Image_YCC*& out, std::uint32_t maxLines);
    short readRGB(Image_RGB*& out);
    short readImageDIB(void* dib, std::uint32_t size);
    short readImagePixMap(void* pixMap);

    std::uint16_t app2Count() const { return m_app2Count; }
    bool hasExifWindow() const { return m_window != nullptr; }
    // Stream position of the TIFF header inside the APP1 segment; 0 without Exif data.
    std::uint32_t tiffHeaderPosition() const { return m_window ? m_window->offset() : 0; }
    // Byte order of the Exif TIFF structure ("II" or "MM"); 0 without Exif data.
    std::uint16_t byteOrder() const { return m_storage ? m_storage->fileByteOrder() : 0; }
    JPEG_JIFReader& jifReader() { return m_jif; }

private:
    struct App2Record {
        std::uint32_t position;
        std::uint16_t length;
    };

    short walkSegments(bool fillBytes);
    // readParams into the reader's coefficient fields and the component assignment of the JPEG reader.
    short prepareDecoding();
    short decodeExifRaster(Image_RGB& raster, Image_ColorConverter* converter);
    std::uint32_t pixelDimension(std::uint16_t tag) const;
    short imageSize(bool width) const;

    JPEG_JIFReader m_jif;
    IO_Substream* m_window;
    TIFF_Storage* m_storage;
    std::uint16_t m_app2Count;
    App2Record m_app2[kMaxAPP2];
    Image_Rational m_coefficients[3];  // YCbCrCoefficients, from readParams
    std::int16_t m_positioning;        // YCbCrPositioning, from readParams
    short m_imageSizeMode;
};
