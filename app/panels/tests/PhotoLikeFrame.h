#pragma once
// A picture that looks like a photograph to a histogram, made the same way for the same seed: a sky gradient, a
// horizon with a hard edge, textured ground, a few hard-edged objects (one pure white, one pure black) and sensor
// noise, so that levels repeat in runs as well as scatter. Given in any of the histogram's pixel layouts with row
// padding; the premultiplied layouts get an alpha that varies across the picture.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "panels/aids/KVTCtrlHistogram.h"

namespace histogramtest {

class NoiseSource {
public:
    explicit NoiseSource(std::uint32_t seed) : m_state(seed * 2654435761u + 1u) {}
    std::uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // From -spread to spread.
    int Around(int spread) { return static_cast<int>(Next() % (2u * spread + 1u)) - spread; }

private:
    std::uint32_t m_state;
};

// Width x height pixels R, G, B, rows of width x 3 bytes.
inline std::vector<std::uint8_t> PhotoLikeRgb(unsigned width, unsigned height, std::uint32_t seed)
{
    NoiseSource noise(seed);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    const unsigned horizon = height * 2 / 5;
    auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            int r, g, b;
            if (y < horizon) {
                // The sky: deep blue at the top to a pale haze at the horizon, with little noise.
                const int t = static_cast<int>(y * 255 / std::max(horizon, 1u));
                r = 60 + t * 150 / 255;
                g = 110 + t * 110 / 255;
                b = 200 + t * 40 / 255;
            } else {
                // The ground: coarse texture in browns and greens.
                const unsigned cell = ((x / 7) * 73856093u) ^ ((y / 5) * 19349663u) ^ seed;
                const int grain = static_cast<int>(cell % 90);
                r = 70 + grain;
                g = 60 + grain + static_cast<int>((x + y) % 23);
                b = 30 + grain / 2;
            }
            // Objects with hard edges, among them a blown-out and a crushed one.
            if (x > width / 8 && x < width / 4 && y > height / 2 && y < height * 3 / 4)
                r = g = b = 255;
            else if (x > width * 5 / 8 && x < width * 3 / 4 && y > height / 3 && y < height * 2 / 3)
                r = g = b = 0;
            else if (x > width * 3 / 8 && x < width / 2 && y > height * 3 / 5)
                r = 200, g = 40, b = 35;
            const int spread = y < horizon ? 2 : 6;
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = clamp(r + noise.Around(spread));
            p[1] = clamp(g + noise.Around(spread));
            p[2] = clamp(b + noise.Around(spread));
        }
    }
    return rgb;
}

// The same pixels in a layout, rows stride bytes apart (at least a row's bytes); padding bytes and ignored bytes
// hold noise too, so that a reader that strays into them counts wrong.
inline std::vector<std::uint8_t> InLayout(const std::vector<std::uint8_t>& rgb, unsigned width, unsigned height,
                                          std::uint32_t format, std::uint64_t stride, std::uint32_t seed)
{
    NoiseSource noise(seed ^ 0x5A5A5A5Au);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(stride * height));
    for (std::uint8_t& byte : out)
        byte = static_cast<std::uint8_t>(noise.Next());
    const unsigned bytes = HistogramBytesPerPixel(format);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const std::uint8_t* s = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            std::uint8_t* p = &out[static_cast<std::size_t>(y * stride + x * bytes)];
            const std::uint8_t r = s[0], g = s[1], b = s[2];
            // Premultiplied: an alpha from 0 to 255 across the picture, each colour scaled by it.
            const std::uint8_t a = static_cast<std::uint8_t>((x * 255u) / std::max(width - 1, 1u));
            auto times = [a](std::uint8_t c) { return static_cast<std::uint8_t>(c * a / 255); };
            switch (format) {
            case kHistogramRGB: p[0] = r, p[1] = g, p[2] = b; break;
            case kHistogramXRGB: p[1] = r, p[2] = g, p[3] = b; break;
            case kHistogramRGBX: p[0] = r, p[1] = g, p[2] = b; break;
            case kHistogramBGR: p[0] = b, p[1] = g, p[2] = r; break;
            case kHistogramBGRX: p[0] = b, p[1] = g, p[2] = r; break;
            case kHistogramXBGR: p[1] = b, p[2] = g, p[3] = r; break;
            case kHistogramARGBPremultiplied: p[0] = a, p[1] = times(r), p[2] = times(g), p[3] = times(b); break;
            case kHistogramBGRAPremultiplied: p[0] = times(b), p[1] = times(g), p[2] = times(r), p[3] = a; break;
            default: break;
            }
        }
    }
    return out;
}

}  // namespace histogramtest
