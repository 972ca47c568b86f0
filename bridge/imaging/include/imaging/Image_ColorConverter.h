#pragma once
// Colour converters between the planar YCbCr of an Image_YCC and the interleaved RGB of an Image_RGB. A
// converter is bound to one rectangle of one raster (initialize) and then fed the YCbCr image strip by strip, top
// to bottom (copy); each strip is converted into, or out of, the next rows of the rectangle. The factories choose
// the table variant for the BT.601 coefficients once the lookup tables exist, the computed variant otherwise.
// Line routines are virtual per row; the per-pixel work is inline.
#include <cstdint>
#include <memory>

#include "imaging/Image_Buffers.h"

class Image_ColorConverter {
public:
    virtual void centered(int lines);
    virtual void squareLinePad() = 0;
    virtual void cosited(int lines) = 0;
    virtual short setup(const Image_YCC* strip, int x, int y, int& lines);
    virtual void copyLine() = 0;
    virtual void centeredSingleLine() = 0;
    virtual void centeredMultiLine() = 0;
    virtual void centeredSquareLine() = 0;
    virtual ~Image_ColorConverter();
    virtual short initialize(const Image_RGB* raster, int x, int y, int width, int height);

    Image_ColorConverter(const Image_ColorConverter&) = delete;
    Image_ColorConverter& operator=(const Image_ColorConverter&) = delete;

    // Converts the rows of strip from position (x, y) of the strip on.
    short copy(const Image_YCC* strip, int x, int y);
    // After a copy into an encoder strip: fills the part of the strip that the raster does not cover.
    short padImage(const Image_YCC* strip);

    static Image_ColorConverter* ycc2dib(const Image_Rational* coefficients);
    static Image_ColorConverter* ycc2pix(const Image_Rational* coefficients);
    static Image_ColorConverter* ycc2rgb(const Image_Rational* coefficients);
    static Image_ColorConverter* dib2ycc(const Image_Rational* coefficients);
    static Image_ColorConverter* rgb2ycc(const Image_Rational* coefficients);
    static Image_ColorConverter* pix2ycc(const Image_Rational* coefficients);

    int currentRow() const { return m_row; }
    int rowsRemaining() const { return m_rowsRemaining; }

protected:
    Image_ColorConverter();

    int stripWidth() const { return m_strip->width(); }
    int chromaStride() const { return m_strip->chromaWidth(); }

    Image_RGB* m_raster;
    std::int32_t m_x;
    std::int32_t m_row;
    std::int32_t m_width;
    std::int32_t m_rowsRemaining;
    std::int16_t m_hShift;
    std::int16_t m_vShift;
    const Image_YCC* m_strip;
    std::uint8_t* m_yPos;
    std::uint8_t* m_cbPos;
    std::uint8_t* m_crPos;
};

// What the three YCbCr-to-RGB families share: the co-sited scheduling with its held-back row.
class Image_YCCToRGBConverter : public Image_ColorConverter {
public:
    void squareLinePad() override {}
    void cosited(int lines) override;
    short setup(const Image_YCC* strip, int x, int y, int& lines) override;
    ~Image_YCCToRGBConverter() override;

    virtual void convertLine(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr) = 0;
    virtual void cositedSingleLine(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr) = 0;
    // The given chroma is the upper row; the current positions are the lower one.
    virtual void cositedMultiLine(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr) = 0;
    virtual void cositedSquareLine(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr) = 0;

    // Holds the row at the current positions back for the next strip.
    void cache();
    bool holdsRow() const { return m_held != nullptr; }

protected:
    Image_YCCToRGBConverter() = default;

    std::uint8_t* m_held = nullptr;
    std::uint8_t* m_heldCb = nullptr;
    std::uint8_t* m_heldCr = nullptr;
};

class Image_YCC2DIBConverter : public Image_YCCToRGBConverter {};
class Image_YCC2PixConverter : public Image_YCCToRGBConverter {};
class Image_YCC2RGBConverter : public Image_YCCToRGBConverter {};

// What the three RGB-to-YCbCr families share: the co-sited scheduling and the first-strip flag.
class Image_RGBToYCCConverter : public Image_ColorConverter {
public:
    short initialize(const Image_RGB* raster, int x, int y, int width, int height) override;
    void squareLinePad() override;
    void cosited(int lines) override;

    virtual void cositedYLine() = 0;
    virtual void cositedSingleLine() = 0;
    virtual void cositedMultiLine() = 0;
    virtual void cositedSquareLine() = 0;

protected:
    Image_RGBToYCCConverter() = default;

    std::int32_t m_firstStrip = 0;
};

class Image_DIB2YCCConverter : public Image_RGBToYCCConverter {};
class Image_RGB2YCCConverter : public Image_RGBToYCCConverter {};
class Image_Pix2YCCConverter : public Image_RGBToYCCConverter {};

namespace imaging::colour {

// Where a pixel of image row y lies in each raster layout, and its byte order.
struct RGBLayout;
struct DIBLayout;
struct PixLayout;
// The per-pixel arithmetic: 16.16 fixed point from the image's coefficients, or the BT.601 tables.
struct CalcToRGB;
struct TableToRGB;
struct CalcToYCC;
struct TableToYCC;

template <class Family, class Layout, class Pixel>
class ToRGBLines : public Family {
public:
    short setup(const Image_YCC* strip, int x, int y, int& lines) override;
    void copyLine() override;
    void centeredSingleLine() override;
    void centeredMultiLine() override;
    void centeredSquareLine() override;
    void convertLine(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr) override;
    void cositedSingleLine(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr) override;
    void cositedMultiLine(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr) override;
    void cositedSquareLine(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr) override;

private:
    template <class ChromaAt>
    void emitRow(int row, const std::uint8_t* y, ChromaAt chromaAt);

    // KR, KG, KB of the computed variant (16.16), and the reciprocal of KG for its division.
    std::int64_t m_k[4] = {0, 0, 0, 0};
};

template <class Family, class Layout, class Pixel>
class ToYCCLines : public Family {
public:
    short setup(const Image_YCC* strip, int x, int y, int& lines) override;
    void copyLine() override;
    void centeredSingleLine() override;
    void centeredMultiLine() override;
    void centeredSquareLine() override;
    void cositedYLine() override;
    void cositedSingleLine() override;
    void cositedMultiLine() override;
    void cositedSquareLine() override;

private:
    struct Terms {
        int y, cb, cr;
    };
    // The luma and chroma terms of one raster row, worked out by the vectorised rows.
    struct TermRow {
        int row;
        std::uint8_t* y;
        std::int16_t* cb;
        std::int16_t* cr;
    };
    Terms at(int row, int x) const;
    std::uint8_t chroma(int sum, int log2Weight) const;
    void padLuma(std::uint8_t* y, std::uint8_t value) const;
    // Whether the vectorised rows convert the current strip: the computed arithmetic with coefficients its
    // 32-bit form holds, on a processor with AVX2; they give the samples of the pixel-by-pixel routines.
    bool vectorRows();
    const TermRow& terms(int row);
    const TermRow& cositedColumns();

    std::int64_t m_k[4] = {0, 0, 0, 0};  // KR, KG, KB of the computed variant (16.16)
    // Up to three rows of terms (raster row y in slot y mod 3) and the co-sited filters' column sums (slot 3),
    // in one block made at the first strip that uses them.
    TermRow m_termRows[4] = {};
    std::unique_ptr<std::uint8_t[]> m_termBlock;
};

}  // namespace imaging::colour

#define IMAGING_CALC_CONVERTER(name, lines, family, layout, pixel)                                                     \
    class name final : public imaging::colour::lines<family, imaging::colour::layout, imaging::colour::pixel> {};
// A table variant answers isAvail: its tables are built and the coefficients are the BT.601 ones.
#define IMAGING_TABLE_CONVERTER(name, lines, family, layout, pixel)                                                    \
    class name final : public imaging::colour::lines<family, imaging::colour::layout, imaging::colour::pixel> {        \
    public:                                                                                                            \
        static bool isAvail(const Image_Rational* coefficients);                                                       \
    };

IMAGING_CALC_CONVERTER(Image_CalcYCC2DIB, ToRGBLines, Image_YCC2DIBConverter, DIBLayout, CalcToRGB)
IMAGING_TABLE_CONVERTER(Image_TableYCC2DIB, ToRGBLines, Image_YCC2DIBConverter, DIBLayout, TableToRGB)
IMAGING_CALC_CONVERTER(Image_CalcYCC2Pix, ToRGBLines, Image_YCC2PixConverter, PixLayout, CalcToRGB)
IMAGING_TABLE_CONVERTER(Image_TableYCC2Pix, ToRGBLines, Image_YCC2PixConverter, PixLayout, TableToRGB)
IMAGING_CALC_CONVERTER(Image_CalcYCC2RGB, ToRGBLines, Image_YCC2RGBConverter, RGBLayout, CalcToRGB)
IMAGING_TABLE_CONVERTER(Image_TableYCC2RGB, ToRGBLines, Image_YCC2RGBConverter, RGBLayout, TableToRGB)
IMAGING_CALC_CONVERTER(Image_CalcDIB2YCC, ToYCCLines, Image_DIB2YCCConverter, DIBLayout, CalcToYCC)
IMAGING_TABLE_CONVERTER(Image_TableDIB2YCC, ToYCCLines, Image_DIB2YCCConverter, DIBLayout, TableToYCC)
IMAGING_CALC_CONVERTER(Image_CalcRGB2YCC, ToYCCLines, Image_RGB2YCCConverter, RGBLayout, CalcToYCC)
IMAGING_TABLE_CONVERTER(Image_TableRGB2YCC, ToYCCLines, Image_RGB2YCCConverter, RGBLayout, TableToYCC)
IMAGING_CALC_CONVERTER(Image_CalcPix2YCC, ToYCCLines, Image_Pix2YCCConverter, PixLayout, CalcToYCC)
IMAGING_TABLE_CONVERTER(Image_TablePix2YCC, ToYCCLines, Image_Pix2YCCConverter, PixLayout, TableToYCC)

#undef IMAGING_CALC_CONVERTER
#undef IMAGING_TABLE_CONVERTER
