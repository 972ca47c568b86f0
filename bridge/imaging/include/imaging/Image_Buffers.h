#pragma once
// The library's two in-memory pixel forms: Image_RGB, an interleaved 8-bit RGB raster in one of three memory
// layouts, and Image_YCC, a planar YCbCr image with subsampled chroma as JPEG and Exif store it; and
// Image_Rational, the TIFF rational that describes the YCbCr luma coefficients. Plain values without virtual
// functions; fallible operations return the library's result codes.
#include <cstdint>

class Image_YCC;

struct Image_Rational {
    std::uint32_t numerator;
    std::uint32_t denominator;

    // The fraction in lowest terms; unchanged when a term is 0.
    Image_Rational reduce() const;
    // Unsigned 16.16 fixed point, rounded; 0 for a zero denominator.
    std::uint32_t fixed() const;
    // Equal reduced forms (so 2/4 == 1/2, and 0/5 != 0/7).
    friend bool operator==(const Image_Rational& a, const Image_Rational& b);
};

// The ITU-R BT.601 luma weights 299/1000, 587/1000, 114/1000 (LumaRed, LumaGreen, LumaBlue).
extern const Image_Rational kImageBT601Coefficients[3];

class Image_RGB {
public:
    // Pixel types: the byte order in a pixel, the row padding and the row order.
    enum Type : int {
        kRGB = 0,  // R, G, B; rows of width x 3; top row first
        kDIB = 1,  // B, G, R; rows padded to 4 bytes; bottom row first
        kPix = 2,  // unused byte, R, G, B; rows padded to 8 bytes; top row first
    };

    Image_RGB();
    ~Image_RGB();
    Image_RGB(const Image_RGB&) = delete;
    Image_RGB& operator=(const Image_RGB&) = delete;

    short create(int width, int height, int type);
    short attach(std::uint8_t* data, int width, int height, int type);
    void detach();
    short padding();
    int pixelType() const { return m_type; }
    void setPixMapRowBytes(std::uint32_t rowBytes);

    Image_RGB* decimatedWith(int width, int height) const;
    Image_RGB* decimatedBy(int n) const;
    Image_RGB* rotatedBy(short quarterTurns) const;

    // Whole-raster conversions into a new YCbCr image, reading this raster as type 0, 1 or 2.
    Image_YCC* asYCC(short h, short v) const;
    Image_YCC* asYCCDIB(short h, short v) const;
    Image_YCC* asYCCPix(short h, short v) const;

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::uint8_t* data() const { return m_data; }
    std::uint32_t rowBytes() const { return m_rowBytes; }
    bool attached() const { return m_attached != 0; }
    // The start of memory row y (no row flip).
    std::uint8_t* row(int y) const { return m_data + std::uint64_t(m_rowBytes) * std::uint32_t(y); }

    // Row bytes of a new buffer of this width and type; 0 for an unknown type.
    static std::uint32_t rowBytesFor(int width, int type);

private:
    void clear();

    std::int32_t m_width;
    std::int32_t m_height;
    std::uint8_t* m_data;
    std::uint32_t m_rowBytes;
    std::int32_t m_type;
    std::int32_t m_attached;
};

class Image_YCC {
public:
    // h and v: luma samples per chroma sample in each direction (a 0 is taken as 1).
    Image_YCC(short h, short v);
    ~Image_YCC();
    Image_YCC(const Image_YCC&) = delete;
    Image_YCC& operator=(const Image_YCC&) = delete;

    short create(int width, int height);
    short setCoefficients(const Image_Rational* coefficients);
    short copyFromYCC(const Image_YCC* source, int startLine);
    Image_YCC* copy(short h, short v) const;
    Image_YCC* copy422to420() const;
    Image_YCC* copy420to422() const;

    // Whole-image conversions into a new raster of type 1, 2 or 0.
    Image_RGB* asDIB() const;
    Image_RGB* asPix() const;
    Image_RGB* asRGB() const;
    // Converts a raster of type 0, 1 or 2 into this image, centred.
    short copyFromRGB(const Image_RGB* raster);
    short copyFromDIB(const Image_RGB* raster);
    short copyFromPix(const Image_RGB* raster);

    int width() const { return m_width; }
    int height() const { return m_height; }
    short h() const { return m_h; }
    short v() const { return m_v; }
    int chromaWidth() const { return m_chromaWidth; }
    int chromaHeight() const { return m_v > 0 ? (m_height + m_v - 1) / m_v : 0; }
    // 1 centred, 2 co-sited (the meaning of the TIFF tag YCbCrPositioning).
    short positioning() const { return m_positioning; }
    void setPositioning(short positioning) { m_positioning = positioning; }
    const Image_Rational* coefficients() const { return m_coefficients; }
    std::uint8_t* y() const { return m_y; }
    std::uint8_t* cb() const { return m_cb; }
    std::uint8_t* cr() const { return m_cr; }
    bool hasPlanes() const { return m_y != nullptr; }

private:
    std::int32_t m_width;
    std::int32_t m_height;
    std::int16_t m_h;
    std::int16_t m_v;
    std::int32_t m_chromaWidth;
    std::int16_t m_positioning;
    Image_Rational m_coefficients[3];
    std::uint8_t* m_y;
    std::uint8_t* m_cb;
    std::uint8_t* m_cr;
};
