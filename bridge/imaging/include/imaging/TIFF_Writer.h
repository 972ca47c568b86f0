#pragma once
// Strip writers: each fills one image file directory with the basic tags of an uncompressed 8-bit image and
// writes the pixels in strips behind it. TIFF_RGBWriter writes chunky RGB, TIFF_PlanarRGBWriter three planes,
// TIFF_YCCWriter subsampled YCbCr data units. The TIFF header and the link to the directory are the caller's,
// except in writeGPSInfo. Calling order: writeInformation (places the directory), then writeRGB or writeYCC
// (which rewrites it with the strip tables).
#include <cstdint>

#include "imaging/Image_Buffers.h"
#include "imaging/TIFF_Entry.h"
#include "imaging/TIFF_Storage.h"
#include "imaging/TIFF_Subfile.h"

class TIFF_Writer {
public:
    explicit TIFF_Writer(TIFF_Subfile& subfile);
    ~TIFF_Writer();
    TIFF_Writer(const TIFF_Writer&) = delete;
    TIFF_Writer& operator=(const TIFF_Writer&) = delete;

    short initializeSegments();
    short writeSegments(std::uint32_t width, std::uint32_t height, std::uint32_t rowsPerStrip);
    void releaseSegments();

    std::uint32_t stripCount() const { return m_stripCount; }
    TIFF_Subfile& subfile() const { return *m_subfile; }

    static const TIFF_Entry theRequiredTags[];
    static const TIFF_Entry theGPSRequired[];

protected:
    // Strips of a new directory: the computed count, unless the directory already holds strip tags.
    std::uint32_t stripCountFor(std::uint32_t computed) const;
    // Algorithm steps shared by every writer: the strip tags, placing the directory with the required tags
    // (and the extra template and the GPS pointer), and the photometric interpretation.
    short addStripTags(std::uint32_t strips);
    short placeDirectory(const TIFF_Entry* extra, bool gpsPointer);
    short putPhotometric(std::uint16_t value);
    // The GPS directory of writeGPSInfo, linked from this directory, which becomes the first directory.
    short writeGPSDirectory(const TIFF_Entry* gpsTemplates, TIFF_Storage& storage);
    short writeStrip(std::uint32_t index, const std::uint8_t* bytes, std::uint32_t count);

    TIFF_Subfile* m_subfile;
    std::uint32_t* m_stripOffsets;
    std::uint32_t* m_stripByteCounts;
    std::uint32_t m_stripCount;
};

class TIFF_RGBWriter : public TIFF_Writer {
public:
    explicit TIFF_RGBWriter(TIFF_Subfile& subfile) : TIFF_Writer(subfile), m_gps(nullptr) {}

    short writeInformation(const Image_RGB* image);
    short writeInformation(int width, int height);
    short writeRGB(const Image_RGB* image);
    short writeGPSInfo(const Image_RGB* image, const TIFF_Entry* gpsTemplates, TIFF_Storage storage);

private:
    short layout(int width, int height, bool gps);

    TIFF_Subfile* m_gps;
};

class TIFF_PlanarRGBWriter : public TIFF_Writer {
public:
    explicit TIFF_PlanarRGBWriter(TIFF_Subfile& subfile) : TIFF_Writer(subfile), m_gps(nullptr) {}

    short writeInformation(const Image_RGB* image);
    short writeInformation(int width, int height);
    short writeRGB(const Image_RGB* image);
    short writeGPSInfo(const Image_RGB* image, const TIFF_Entry* gpsTemplates, TIFF_Storage storage);

private:
    short layout(int width, int height, bool gps);

    TIFF_Subfile* m_gps;
};

class TIFF_YCCWriter : public TIFF_Writer {
public:
    explicit TIFF_YCCWriter(TIFF_Subfile& subfile);

    short setYCCParams(short h, short v, short positioning, const Image_Rational* coefficients);
    short getYCCParams(short& h, short& v, short& positioning, const Image_Rational*& coefficients) const;
    short writeInformation(const Image_YCC* image);
    short writeInformation(const Image_YCC* image, const TIFF_Entry* extra);
    short writeInformation(std::uint32_t width, std::uint32_t height, const TIFF_Entry* extra);
    short writeRGB(const Image_RGB* image);
    short writeYCC(const Image_YCC* image);
    short writeGPSInfo(const Image_YCC* image, const TIFF_Entry* gpsTemplates, TIFF_Storage storage);

    // The checks and the copy of setYCCParams, shared with the JPEG Exif writer: h and v 1 or 2 with h >= v,
    // positioning 1 or 2, coefficients (null: BT.601) copied from the last while their denominators are not 0.
    static short storeYCCParams(short h, short v, short positioning, const Image_Rational* coefficients, short& outH,
                                short& outV, short& outPositioning, Image_Rational* outCoefficients);

    // The four-row YCbCr template used by default (coefficients, subsampling, positioning, reference).
    static const TIFF_Entry theYCCTemplate[];

private:
    short layout(std::uint32_t width, std::uint32_t height, const TIFF_Entry* extra, bool gps);
    short takeParams(const Image_YCC* image);
    // Builds the data units of one unit row (V lines from y, cy) into out.
    static void packUnitRow(const Image_YCC& image, int y, std::uint8_t* out);

    TIFF_Subfile* m_gps;
    short m_h;
    short m_v;
    short m_positioning;
    Image_Rational m_coefficients[3];
};
