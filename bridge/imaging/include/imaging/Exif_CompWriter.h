#pragma once
// Writes a JPEG file that carries Exif metadata: SOI, an APP1 segment with the Exif TIFF structure (IFD0, the
// Exif, interoperability and GPS directories and the thumbnail in IFD1), the caller's APP2 segments, then a
// baseline JPEG image compressed from an RGB or YCbCr image, a DIB or PixMap, or DCT coefficients. The TIFF
// header sits at stream offset 12, so a writer produces one file from the start of its stream.
// Calling order: open; optional setYCCParams, setPaddingType, scale factors, setAPP2 and tags; writeSubfiles;
// optionally one thumbnail; one main-image write (it closes the APP1 segment); close.
#include <cstdint>

#include "imaging/Exif_Writer.h"
#include "imaging/JPEG_Encoder.h"

class Exif_CompWriter : public Exif_Writer {
public:
    static constexpr int kMaxAPP2 = 512;

    Exif_CompWriter(IO_Stream& stream, std::uint16_t byteOrder = 0, const TIFF_Entry* imageTemplate = nullptr,
                    const TIFF_Entry* exifTemplate = nullptr);

    short open();
    short openAPP1();
    short close();
    short setYCCParams(short h, short v, short positioning, const Image_Rational* coefficients);
    short setPaddingType(short type);
    short setImageScaleFactor(int scale);
    short setAPP2(void* data, std::uint32_t size);
    short writeAPP2();
    short closeAPP1();
    short prepareTables();
    short writeSubfiles();
    short writeSubfiles(const Image_YCC* image);
    short writeSubfiles(const Image_RGB*) { return writeSubfiles(); }
    short writeSubfiles(void*) { return writeSubfiles(); }
    short writeGPSSubfiles();
    short writeRGB(const Image_RGB* image);
    short writeYCC(const Image_YCC* image);
    short writeImage(void* dibOrPixMap);
    short writeYCCWithDCT(const Image_YCC* image, const short* coefficients, std::uint32_t* sizes);
    short writeAll(const Image_RGB* image, const Image_RGB* thumbnail);
    short writeAll(const Image_YCC* image, const Image_RGB* thumbnail);

    JPEG_JIFWriter& jifWriter() { return m_jif; }
    TIFF_Storage& storage() { return m_storage; }
    std::uint32_t imageScaleFactor() const { return m_imageScale; }

private:
    // The coded width, the width SOF0 carries and the padded height for an image of w0 x h0 (padding types).
    void codedSize(int w0, int h0, int& width, int& frameWidth, int& height);
    // The main image from a raster through the converter for its layout.
    short writeRaster(const Image_RGB& raster);
    // closeAPP1, APP2, tables, DRI, SOF0 and SOS of the main image.
    short writeHeaders(int frameWidth, int h0);
    short setPixelDimensions(int w0, int h0);
    // codedSize, the pixel dimensions in the Exif IFD, and the checks of the coded size.
    short imageSize(int w0, int h0, int& width, int& frameWidth, int& height);
    // Codes the image in strips of one MCU row (8V lines) of width x 8V, each filled by fill(strip, firstLine).
    template <typename Fill>
    short compressStrips(int width, int height, Fill fill);

    JPEG_JIFWriter m_jif;
    IO_Substream m_window;
    TIFF_Storage m_storage;
    std::uint16_t m_byteOrder;
    short m_h;
    short m_v;
    short m_positioning;
    Image_Rational m_coefficients[3];
    std::uint16_t m_app2Count;
    struct APP2 {
        const void* data;
        std::uint16_t size;
    } m_app2[kMaxAPP2];
    std::uint32_t m_imageScale;
    short m_paddingType;
    // The scaled tables of the main image (luma, chroma, chroma), kept per writer.
    short m_tables[3][64];
};
