#pragma once
// Internal to the colour converters: the three raster layouts and the per-pixel arithmetic of both directions.
#include <algorithm>
#include <cstdint>

#include "imaging/Exif_MakeTable.h"
#include "imaging/Image_Buffers.h"

namespace imaging::colour {

struct RGBLayout {
    static constexpr int kBytes = 3;
    static std::uint8_t* row(const Image_RGB& r, int y) { return r.row(y); }
    static void put(std::uint8_t* p, int red, int green, int blue)
    {
        p[0] = std::uint8_t(red);
        p[1] = std::uint8_t(green);
        p[2] = std::uint8_t(blue);
    }
    static void get(const std::uint8_t* p, int& red, int& green, int& blue)
    {
        red = p[0];
        green = p[1];
        blue = p[2];
    }
};

struct DIBLayout {
    static constexpr int kBytes = 3;
    // Bottom row first: image row y is memory row height - 1 - y.
    static std::uint8_t* row(const Image_RGB& r, int y) { return r.row(r.height() - 1 - y); }
    static void put(std::uint8_t* p, int red, int green, int blue)
    {
        p[0] = std::uint8_t(blue);
        p[1] = std::uint8_t(green);
        p[2] = std::uint8_t(red);
    }
    static void get(const std::uint8_t* p, int& red, int& green, int& blue)
    {
        blue = p[0];
        green = p[1];
        red = p[2];
    }
};

struct PixLayout {
    static constexpr int kBytes = 4;
    static std::uint8_t* row(const Image_RGB& r, int y) { return r.row(y); }
    static void put(std::uint8_t* p, int red, int green, int blue)
    {
        p[0] = 0;
        p[1] = std::uint8_t(red);
        p[2] = std::uint8_t(green);
        p[3] = std::uint8_t(blue);
    }
    static void get(const std::uint8_t* p, int& red, int& green, int& blue)
    {
        red = p[1];
        green = p[2];
        blue = p[3];
    }
};

// 16.16 KR, KG, KB from the image's LumaRed, LumaGreen, LumaBlue, and in k[3] a reciprocal of KG that divides
// exactly by a multiplication and a shift of 42 (0 where KG is too small for it). The arithmetic is 64-bit, so
// that coefficients out of range give meaningless colours, never an overflow.
inline void fixedCoefficients(const Image_YCC* strip, std::int64_t* k)
{
    if (!strip)
        return;
    for (int i = 0; i < 3; ++i)
        k[i] = std::int64_t(strip->coefficients()[i].fixed());
    k[3] = k[1] >= 4096 && k[1] <= 65536 ? ((std::int64_t(1) << 42) + k[1] - 1) / k[1] : 0;
}

struct CalcToRGB {
    // A 16.16 value rounded half to even into a byte, clamped.
    static int toByte(std::int64_t v)
    {
        if (v < 0)
            return 0;
        if (v >= 255 * 65536)
            return 255;
        return int((v + 0x7FFF + ((v >> 16) & 1)) >> 16);
    }
    // What a chroma pair contributes, worked out once for the pixels that share it.
    struct Chroma {
        std::int64_t red, blue;
    };
    static Chroma chroma(const std::int64_t* k, int cb, int cr)
    {
        return {(131072 - 2 * k[0]) * (cr - 128), (131072 - 2 * k[2]) * (cb - 128)};
    }
    static void pixel(const std::int64_t* k, int y, int cb, int cr, int& red, int& green, int& blue)
    {
        pixel(k, y, chroma(k, cb, cr), red, green, blue);
    }
    static void pixel(const std::int64_t* k, int y, Chroma c, int& red, int& green, int& blue)
    {
        const std::int64_t y16 = std::int64_t(y) * 65536;
        red = toByte(y16 + c.red);
        blue = toByte(y16 + c.blue);
        // G solved from the luma equation, the division truncating toward zero; a negative numerator clamps
        // to 0 whichever way it is rounded, so the reciprocal serves the rest.
        const std::int64_t n = (k[1] >> 1) + y16 - (k[0] * red + k[2] * blue);
        std::int64_t g;
        if (n <= 0)
            g = 0;
        else if (k[3] && n < (std::int64_t(1) << 25))
            g = (n * k[3]) >> 42;
        else
            g = k[1] ? n / k[1] : 255;  // a LumaGreen of 0 has no answer: the brightest
        green = int(std::clamp<std::int64_t>(g, 0, 255));
    }
};

struct TableToRGB {
    struct Chroma {
        const std::uint8_t* red;    // the row of TR_RGB_TABLE for Cr, indexed by Y
        const std::uint8_t* blue;   // the row of TB_RGB_TABLE for Cb
        const std::uint8_t* green;  // the row of TG_RGB_TABLE for t
        int cb, cr;
    };
    static Chroma chroma(const std::int64_t*, int cb, int cr)
    {
        return {TR_RGB_TABLE + cr, TB_RGB_TABLE + cb, TG_RGB_TABLE + TRB_RGB_TABLE[cr * 256 + cb] * 256, cb, cr};
    }
    static void pixel(const std::int64_t* k, int y, int cb, int cr, int& red, int& green, int& blue)
    {
        pixel(k, y, chroma(k, cb, cr), red, green, blue);
    }
    static void pixel(const std::int64_t*, int y, const Chroma& c, int& red, int& green, int& blue)
    {
        red = c.red[y * 256];
        blue = c.blue[y * 256];
        green = c.green[y];
    }
};

// Rounds s / 2^d half to even (arithmetic shifts).
inline int roundHalfEven(int s, int d)
{
    if (d == 0)
        return s;
    return (s + (1 << (d - 1)) - 1 + ((s >> d) & 1)) >> d;
}

struct CalcToYCC {
    static void pixel(const std::int64_t* k, int red, int green, int blue, int& y, int& cb, int& cr)
    {
        const std::int64_t s = k[0] * red + k[1] * green + k[2] * blue;
        y = s >= 255 * 65536 + 32768 ? 255 : int((s + 32768) >> 16);
        // LumaBlue or LumaRed of 1 would divide by zero: such coefficients give a flat chroma term.
        const std::int64_t db = 65536 - k[2], dr = 65536 - k[0];
        cb = std::int16_t(db ? (std::int64_t(blue) * 65536 - s) / db : 0);
        cr = std::int16_t(dr ? (std::int64_t(red) * 65536 - s) / dr : 0);
    }
    // A chroma sample from the weighted sum of the terms, the weights adding up to 2^log2Weight.
    static std::uint8_t chroma(int sum, int log2Weight)
    {
        return std::uint8_t(std::clamp(128 + roundHalfEven(std::int16_t(sum), log2Weight + 1), 0, 255));
    }
};

struct TableToYCC {
    static const std::uint16_t* yr;
    static const std::uint16_t* yg;
    static const std::uint16_t* yb;
    static const std::uint8_t* cbTable;
    static const std::uint8_t* crTable;

    static void pixel(const std::int64_t*, int red, int green, int blue, int& y, int& cb, int& cr)
    {
        y = (yr[red] + yg[green] + yb[blue]) >> 8;
        cb = cbTable[blue - y + 255];
        cr = crTable[red - y + 255];
    }
    static std::uint8_t chroma(int sum, int log2Weight)
    {
        return std::uint8_t(std::clamp(roundHalfEven(std::int16_t(sum), log2Weight), 0, 255));
    }
};

// The vectorised terms of the computed arithmetic (processors with AVX2) of n pixels of 3 bytes R, G, B: the
// values CalcToYCC::pixel gives, for coefficients that computedTermsInRange accepts (LumaRed and LumaBlue below
// 1/2, LumaGreen below 1, their sum at most 1 + 1/256).
bool computedTermsInRange(const std::int64_t* k);
void computedTermsAVX2(const std::int64_t* k, const std::uint8_t* rgb, int n, std::uint8_t* y, std::int16_t* cb,
                       std::int16_t* cr);

// The table variants serve only the BT.601 coefficients.
inline bool isBT601(const Image_Rational* c)
{
    return c && c[0] == kImageBT601Coefficients[0] && c[1] == kImageBT601Coefficients[1] &&
           c[2] == kImageBT601Coefficients[2];
}

}  // namespace imaging::colour
