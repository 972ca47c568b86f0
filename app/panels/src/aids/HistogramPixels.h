#pragma once
// The eight pixel layouts of the histogram's bitmaps as types: where red, green and blue sit, whether they are
// premultiplied by an alpha byte, and which byte a warning colour makes opaque. A measurement picks the layout once
// per bitmap (WithHistogramLayout) and then reads and paints its pixels without asking again.
#include <cstdint>

#include "panels/aids/KVTCtrlHistogram.h"

namespace histogram {

struct Rgb {
    std::uint32_t r = 0, g = 0, b = 0;
};

// A premultiplied channel restored, in single precision and kept to its low 8 bits; nothing is left of a pixel
// without coverage.
inline std::uint32_t Unpremultiply(std::uint8_t channel, std::uint8_t alpha)
{
    if (alpha == 0)
        return 0;
    const float scale = static_cast<float>(alpha) / 255.0f;
    return static_cast<std::uint32_t>(static_cast<float>(channel) / scale) & 0xFFu;
}

// The luminance (2989 R + 5866 G + 1145 B) / 10000, rounded down, without the division, which would cost the
// pixel loop a fourth multiplication: each weight is scaled by 2^45 / 10000 rounded up, and the scaled sum shifted
// back by 45 bits. The scale's excess over 2^45 / 10000 adds less than 10^-7 to the quotient of any weighted sum up
// to 2,550,000, while the quotient of one just below a multiple of 10000 is 10^-4 short of the next whole number, so
// the shift gives the division's result for every colour.
constexpr std::uint64_t kLuminanceScale = 3518437209;  // 2^45 / 10000, rounded up
constexpr unsigned kLuminanceShift = 45;

// The shift against the division where it could first go wrong: just below each multiple of 10000, and at the top.
constexpr bool ShiftIsTheDivision()
{
    for (std::uint64_t q = 1; q < kHistogramLevels; ++q)
        if (((10000 * q - 1) * kLuminanceScale) >> kLuminanceShift != q - 1)
            return false;
    return ((2550000 * kLuminanceScale) >> kLuminanceShift) == 255;
}
static_assert(ShiftIsTheDivision());

inline std::uint32_t Luminance(const Rgb& c)
{
    constexpr std::uint64_t r = 2989 * kLuminanceScale, g = 5866 * kLuminanceScale, b = 1145 * kLuminanceScale;
    return static_cast<std::uint32_t>((c.r * r + c.g * g + c.b * b) >> kLuminanceShift);
}

// Bytes per pixel; the offsets of red, green and blue; the alpha byte they are premultiplied by (-1: none); the byte
// a painted pixel sets to 255 (-1: none).
template <unsigned Bytes, unsigned R, unsigned G, unsigned B, int Alpha, int Opaque>
struct Layout {
    static constexpr unsigned kBytes = Bytes;

    static Rgb Read(const std::uint8_t* p)
    {
        if constexpr (Alpha < 0)
            return {p[R], p[G], p[B]};
        else
            return {Unpremultiply(p[R], p[Alpha]), Unpremultiply(p[G], p[Alpha]), Unpremultiply(p[B], p[Alpha])};
    }
    // colour: red, green, blue.
    static void Paint(std::uint8_t* p, const std::uint8_t* colour)
    {
        p[R] = colour[0];
        p[G] = colour[1];
        p[B] = colour[2];
        if constexpr (Opaque >= 0)
            p[Opaque] = 255;
    }
};

// Calls f with the layout of a format code (a default-constructed value of its type); false, calling nothing, for a
// code that is none.
template <typename F>
bool WithHistogramLayout(std::uint32_t format, F&& f)
{
    switch (format) {
    case kHistogramRGB: f(Layout<3, 0, 1, 2, -1, -1>{}); return true;
    case kHistogramXRGB: f(Layout<4, 1, 2, 3, -1, 0>{}); return true;
    case kHistogramRGBX: f(Layout<4, 0, 1, 2, -1, 3>{}); return true;
    case kHistogramBGR: f(Layout<3, 2, 1, 0, -1, -1>{}); return true;
    case kHistogramBGRX: f(Layout<4, 2, 1, 0, -1, 3>{}); return true;
    case kHistogramXBGR: f(Layout<4, 3, 2, 1, -1, 0>{}); return true;
    case kHistogramARGBPremultiplied: f(Layout<4, 1, 2, 3, 0, 0>{}); return true;
    case kHistogramBGRAPremultiplied: f(Layout<4, 2, 1, 0, 3, 3>{}); return true;
    default: return false;
    }
}

}  // namespace histogram
