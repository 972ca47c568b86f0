#pragma once
// The reference side of the JPEG benchmark: libjpeg-turbo through its libjpeg API, with the integer DCT, 4:2:0
// and the standard Huffman tables (no optimised coding), so that it does the work ours does.
#include <cstdint>
#include <vector>

class Image_RGB;
class Image_YCC;

namespace bench {

using Bytes = std::vector<std::uint8_t>;

// The quantisation tables libjpeg makes for a quality (luma, then chroma), in zig-zag order as our writer takes
// them.
struct QuantizeTables {
    short luma[64];
    short chroma[64];
};
QuantizeTables libjpegTables(int quality);

// Encodes 4:2:0 at a quality from YCbCr planes (raw data) or from RGB rows (its own colour conversion and
// downsampling).
Bytes libjpegEncode(const Image_YCC* ycc, const Image_RGB* rgb, int quality);

enum class Upsampling {
    Fast,   // chroma replicated, as our decoder does it
    Fancy,  // libjpeg's default: chroma interpolated between sample centres
};
// Decodes to RGB, or to YCbCr planes when raw; returns a sample of the output so that the work cannot vanish.
int libjpegDecode(const Bytes& file, bool raw, Upsampling upsampling = Upsampling::Fast);

// Whether the reference runs its SIMD code (JSIMD_FORCENONE not set), and its version.
bool libjpegSIMD();
const char* libjpegVersion();

}  // namespace bench
