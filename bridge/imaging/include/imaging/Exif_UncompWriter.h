#pragma once
// Writers of Exif files whose main image is uncompressed: Exif_UncompRGBWriter (chunky RGB strips),
// Exif_UncompPlanarRGBWriter (three planes) and Exif_UncompYCCWriter (YCbCr data units). The TIFF header is at
// offset 0 of the stream. Calling order: open; optional tags in the directories; writeSubfiles; optionally one
// writeThumbnail; the image (writeRGB, writeYCC or writeImage), or writeAll for the three steps; close.
#include <cstdint>

#include "imaging/Exif_Writer.h"
#include "imaging/TIFF_Writer.h"

// What the three writers share, around their strip writer on IFD0.
template <typename StripWriter>
class Exif_UncompWriterCore : public Exif_Writer {
public:
    Exif_UncompWriterCore(IO_Stream& stream, std::uint16_t byteOrder, const TIFF_Entry* imageTemplate,
                          const TIFF_Entry* exifTemplate, const TIFF_Entry* defaultImageTemplate);
    ~Exif_UncompWriterCore();

    short open();
    short close();
    short writeGPSSubfiles();
    short writeRGB(const Image_RGB* image);

    TIFF_Storage& storage() { return m_storage; }
    StripWriter* stripWriter() const { return m_writer; }

protected:
    // addImageEntries, the strip writer's directory (layout), putImageEntries, writeExifSubfile.
    template <typename Layout>
    short writeDirectories(Layout layout);

    std::uint16_t m_byteOrder;
    TIFF_Storage m_storage;
    StripWriter* m_writer;
};

// The RGB and planar RGB writers.
template <typename StripWriter>
class Exif_UncompRGBWriterOf : public Exif_UncompWriterCore<StripWriter> {
public:
    Exif_UncompRGBWriterOf(IO_Stream& stream, std::uint16_t byteOrder = 0, const TIFF_Entry* imageTemplate = nullptr,
                           const TIFF_Entry* exifTemplate = nullptr);

    short writeSubfiles(const Image_RGB* image);
    short writeSubfiles(void* dibOrPixMap);
    short writeYCC(const Image_YCC* image);
    short writeAll(const Image_RGB* image, const Image_RGB* thumbnail);
    short writeImage(void* dibOrPixMap);
};

class Exif_UncompRGBWriter : public Exif_UncompRGBWriterOf<TIFF_RGBWriter> {
public:
    using Exif_UncompRGBWriterOf::Exif_UncompRGBWriterOf;
};

class Exif_UncompPlanarRGBWriter : public Exif_UncompRGBWriterOf<TIFF_PlanarRGBWriter> {
public:
    using Exif_UncompRGBWriterOf::Exif_UncompRGBWriterOf;
};

class Exif_UncompYCCWriter : public Exif_UncompWriterCore<TIFF_YCCWriter> {
public:
    Exif_UncompYCCWriter(IO_Stream& stream, std::uint16_t byteOrder = 0, const TIFF_Entry* imageTemplate = nullptr,
                         const TIFF_Entry* exifTemplate = nullptr);

    short setYCCParams(short h, short v, short positioning, const Image_Rational* coefficients);
    short writeSubfiles(const Image_RGB* image);
    short writeSubfiles(const Image_YCC* image);
    short writeSubfiles(void* dibOrPixMap);
    short writeYCC(const Image_YCC* image);
    short writeAll(const Image_RGB* image, const Image_RGB* thumbnail);
    short writeAll(const Image_YCC* image, const Image_RGB* thumbnail);
    short writeImage(void* dibOrPixMap);

    // YCbCrSubSampling and YCbCrPositioning, filled from the strip writer's parameters.
    static const TIFF_Entry theSubsamplingTemplate[];

private:
    short writeSubfilesSized(int width, int height);
};
