#pragma once
// Readers of the uncompressed 8-bit images of one TIFF directory: TIFF_RGBReader (chunky or planar RGB) and
// TIFF_YCCReader (YCbCr data units). Both share TIFF_Reader, which reads the basic tags and the strip table.
// Call analyze first; after a failed analyze every read answers 1001.
#include <cstdint>

#include "imaging/Image_Buffers.h"
#include "imaging/TIFF_Entry.h"
#include "imaging/TIFF_Subfile.h"

class TIFF_Reader {
public:
    explicit TIFF_Reader(TIFF_Subfile& subfile);
    ~TIFF_Reader();
    TIFF_Reader(const TIFF_Reader&) = delete;
    TIFF_Reader& operator=(const TIFF_Reader&) = delete;

    short photometricInterpretation(int expected) const;
    short readBasicParams(std::uint16_t& compression, std::uint16_t& planar);
    short readBitsPerSample(int samples, std::uint16_t* bits) const;
    short initializeSegments();
    void releaseSegments();
    bool isCompleted() const { return m_rowsDelivered == m_height; }

    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }
    std::uint32_t rowsPerStrip() const { return m_rowsPerStrip; }
    std::uint32_t stripCount() const { return m_stripCount; }
    std::uint32_t rowsDelivered() const { return m_rowsDelivered; }

    static const TIFF_Entry theBaseTemplate[];
    // BitsPerSample, Compression, SamplesPerPixel, RowsPerStrip, ResolutionUnit.
    static const std::uint16_t theDefaultRequiredTags[];

protected:
    bool requiredPresent(const std::uint16_t* tags) const;
    // The first steps of every analysis: photometric interpretation, required tags, basic tags, three samples.
    short analyzeBasics(int photometric, const std::uint16_t* requiredTags, std::uint16_t& compression,
                        std::uint16_t& planar, std::uint16_t* bits);
    // Reads strip `index` into the strip buffer at `at` (its byte count checked by the caller).
    short readStrip(std::uint32_t index, std::uint8_t* at);
    // Rows of the strip that starts at row `first`.
    std::uint32_t rowsInStrip(std::uint32_t first) const;
    short allocateStripBuffer(std::uint64_t bytes);
    void forget();

    TIFF_Subfile* m_subfile;
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_rowWidth;
    std::uint32_t m_rowsPerStrip;
    std::uint32_t m_stripCount;
    std::uint32_t* m_stripOffsets;
    std::uint32_t* m_stripByteCounts;
    std::uint8_t* m_stripBuffer;
    std::uint32_t m_stripBufferSize;
    std::uint32_t m_rowsDelivered;
};

class TIFF_RGBReader : public TIFF_Reader {
public:
    explicit TIFF_RGBReader(TIFF_Subfile& subfile) : TIFF_Reader(subfile), m_planar(1) {}

    short analyze();
    short analyze(const std::uint16_t* requiredTags);
    short readRGB(Image_RGB*& out);
    short readRGBLines(Image_RGB*& out, std::uint32_t maxLines);
    short readChunkyRGB(Image_RGB& image);
    short readPlanarRGB(Image_RGB& image);

    std::uint16_t planarConfiguration() const { return m_planar; }

private:
    short fill(Image_RGB& image);

    std::uint16_t m_planar;
};

class TIFF_YCCReader : public TIFF_Reader {
public:
    explicit TIFF_YCCReader(TIFF_Subfile& subfile);

    short analyze();
    short analyze(const std::uint16_t* requiredTags, const TIFF_Entry* ycbcrTemplate);
    short readYCCParams(const TIFF_Entry* ycbcrTemplate);
    short readYCC(Image_YCC*& out);
    short readYCCLines(Image_YCC*& out, std::uint32_t maxLines);
    short readRGB(Image_RGB*& out);
    short readChunkyYCC(Image_YCC& image);

    short h() const { return short(m_h); }
    short v() const { return short(m_v); }
    short positioning() const { return short(m_positioning); }
    const Image_Rational* coefficients() const { return m_coefficients; }

    // A luma weight must lie strictly between 0 and 1 and the three must add up to 1 (within rounding): the
    // colour converters divide by the green weight and by 1 less the red and the blue weights.
    static bool usableCoefficients(const Image_Rational* coefficients);

    // YCbCrCoefficients, YCbCrSubSampling, YCbCrPositioning with the TIFF defaults, ReferenceBlackWhite.
    static const TIFF_Entry theDefaultYCCTemplate[];

private:
    short newImage(Image_YCC*& out, std::uint32_t lines) const;
    // The next `lines` rows into a new image, which the caller owns; nothing on failure.
    short readNewImage(Image_YCC*& out, std::uint32_t lines);

    Image_Rational m_coefficients[3];
    std::uint16_t m_positioning;
    std::uint16_t m_h;
    std::uint16_t m_v;
};
