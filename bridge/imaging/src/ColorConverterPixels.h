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

// 16.16 KR, KG, KB from the image's LumaRed, LumaGreen, LumaBlue.
inline void fixedCoefficients(const Image_YCC* strip, std::int32_t* k)
{
    if (!strip)
        return;
    for (int i = 0; i < 3; ++i)
        k[i] = std::int32_t(strip->coefficients()[i].fixed());
}

struct CalcToRGB {
    // A 16.16 value rounded half to even into a byte, clamped.
    static int toByte(std::int32_t v)
    {
        if (v < 0)
            return 0;
        if (v >= 255 * 65536)
            return 255;
        return (v + 0x7FFF + ((v >> 16) & 1)) >> 16;
    }
    static void pixel(const std::int32_t* k, int y, int cb, int cr, int& red, int& green, int& blue)
    {
        const std::int32_t y16 = y * 65536;
        red = toByte(y16 + (131072 - 2 * k[0]) * (cr - 128));
        blue = toByte(y16 + (131072 - 2 * k[2]) * (cb - 128));
        green = std::clamp(((k[1] >> 1) + y16 - (k[0] * red + k[2] * blue)) / k[1], 0, 255);
    }
};

struct TableToRGB {
    static void pixel(const std::int32_t*, int y, int cb, int cr, int& red, int& green, int& blue)
    {
        red = TR_RGB_TABLE[y * 256 + cr];
        blue = TB_RGB_TABLE[y * 256 + cb];
        green = TG_RGB_TABLE[TRB_RGB_TABLE[cr * 256 + cb] * 256 + y];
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
    static void pixel(const std::int32_t* k, int red, int green, int blue, int& y, int& cb, int& cr)
    {
        const std::int32_t s = k[0] * red + k[1] * green + k[2] * blue;
        y = s >= 255 * 65536 + 32768 ? 255 : (s + 32768) >> 16;
        cb = std::int16_t((blue * 65536 - s) / (65536 - k[2]));
        cr = std::int16_t((red * 65536 - s) / (65536 - k[0]));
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

    static void pixel(const std::int32_t*, int red, int green, int blue, int& y, int& cb, int& cr)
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

// The table variants serve only the BT.601 coefficients.
inline bool isBT601(const Image_Rational* c)
{
    return c && c[0] == kImageBT601Coefficients[0] && c[1] == kImageBT601Coefficients[1] &&
           c[2] == kImageBT601Coefficients[2];
}

} // namespace imaging::colour
