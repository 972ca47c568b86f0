#pragma once
// libjpeg as a test oracle for the JPEG codec: files made by cjpeg, the quantised coefficients and raw planes
// that libjpeg reads from a file, and whether it decodes a file without a warning.
#include <cstdint>
#include <string>
#include <vector>

namespace oracle {

using Bytes = std::vector<std::uint8_t>;

// An interleaved 8-bit RGB picture (3 bytes a pixel, rows of width x 3).
struct Picture {
    int width = 0;
    int height = 0;
    Bytes rgb;
};

// A picture with gradients, edges and noise, so that every coefficient position is exercised.
Picture testPicture(int width, int height, unsigned seed = 1);

// Runs cjpeg with the options (for example "-sample 2x2 -restart 3") on the picture; empty when cjpeg is
// missing or fails.
Bytes cjpeg(const Picture& picture, const std::string& options);
bool haveCjpeg();

struct Component {
    int id = 0;
    int h = 1, v = 1;
    int blocksWide = 0, blocksHigh = 0;  // the block grid that libjpeg keeps (padded to whole MCUs)
    std::vector<short> coefficients;     // dequantised, 64 per block in natural order, row-major blocks
    int width = 0, height = 0;           // sample plane size of the component
    Bytes plane;                         // raw samples (integer IDCT), width x height
};

struct Decoded {
    bool ok = false;
    std::string error;
    int warnings = 0;
    int width = 0, height = 0;
    std::vector<Component> components;
};

// The coefficients and, with planes, the raw samples of the integer inverse DCT, as libjpeg reads them.
Decoded readWithLibjpeg(const Bytes& jpeg, bool planes);

}  // namespace oracle
